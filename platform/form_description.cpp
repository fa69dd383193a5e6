/*
 * Builds a form from its text description in two stages. ParseFormDescription turns the text into
 * a tree of nodes and checks only its syntax. ApplyFormDescription then matches that tree against
 * the fields and handlers the form publishes, sets the properties, makes the components and stores
 * them in the form's fields. Errors are thrown as FormDescriptionError, mostly with a line number,
 * and one found while applying leaves the form partly set up. Descriptions built into the program
 * sit in a table keyed by class name.
 */
#include "platform/form_description.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "platform/forms.h"

namespace platform {
namespace {

// Callers rely on this not returning: ToEnum dereferences its iterator right after the check, and
// ToBool ends here without a value.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw FormDescriptionError("line " + std::to_string(line) + ": " + what);
}

std::string Trim(const std::string& s) {
  // getline removes only the line feed, so the carriage return of a CR LF line end is trimmed
  // here.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // A digit may not come first: "Timer1" passes, "1Timer" does not.
    if (!(alpha || (digit && i > 0))) return false;
  }
  return true;
}

DescriptionProperty ParseProperty(const std::string& text, int line) {
  // Only the first '=' separates, so a quoted value may contain more of them: Text = "a = b" has
  // the value a = b.
  const auto eq = text.find('=');
  if (eq == std::string::npos) Fail(line, "expected 'Name = value', found '" + text + "'");
  DescriptionProperty p;
  p.line = line;
  p.name = Trim(text.substr(0, eq));
  if (!IsIdentifier(p.name)) Fail(line, "bad property name '" + p.name + "'");
  const std::string raw = Trim(text.substr(eq + 1));
  if (raw.empty()) Fail(line, "property '" + p.name + "' has no value");
  if (raw[0] == '"') {
    p.quoted = true;
    std::size_t i = 1;
    for (; i < raw.size() && raw[i] != '"'; ++i) {
      if (raw[i] == '\\') {
        // A backslash as the last character leaves i at the end of raw, which the check after the
        // loop reports.
        if (++i == raw.size()) break;
        if (raw[i] != '"' && raw[i] != '\\') Fail(line, "unknown escape in string");
      }
      p.value += raw[i];
    }
    // i must stand on the closing quote and that quote must be the last character. For "a" b the
    // loop stops at index 2 of 5 characters, so the text is refused.
    if (i >= raw.size() || i + 1 != raw.size())
      Fail(line, "unterminated or trailing text after string");
  } else {
    // An unquoted value is a single word; blanks or a quote inside it are refused.
    if (raw.find_first_of(" \t\"") != std::string::npos) Fail(line, "bad value '" + raw + "'");
    p.value = raw;
  }
  return p;
}

// Recursive descent over the lines. All nesting levels share next, the index of the first unread
// line, so when an inner body returns at its "end" the outer one carries on with the line after
// it.
struct Parser {
  std::vector<std::string> lines;
  std::size_t next = 0;

  // Parses the body of an object or item up to its "end".
  void ParseBody(DescriptionNode& node) {
    while (next < lines.size()) {
      // Taken before next moves on; messages count lines from 1.
      const int line = static_cast<int>(next) + 1;
      const std::string text = Trim(lines[next++]);
      if (text.empty() || text[0] == '#') continue;
      if (text == "end") return;
      if (text == "item") {
        // An item keeps an empty className. ParseHeader never accepts an empty one, so the apply
        // functions tell items from objects by it.
        DescriptionNode child;
        child.line = line;
        ParseBody(child);
        node.children.push_back(std::move(child));
      } else if (text.rfind("object ", 0) == 0) {
        node.children.push_back(ParseHeader(text, line));
      } else {
        node.properties.push_back(ParseProperty(text, line));
      }
    }
    // The text ran out, so the message points to the line that opened the node.
    Fail(node.line, "object or item is not closed by 'end'");
  }

  DescriptionNode ParseHeader(const std::string& text, int line) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) Fail(line, "expected 'object Name: Class'");
    DescriptionNode node;
    node.line = line;
    // 7 is the length of "object ", which both callers have already matched. In "object Timer1:
    // TTimer" the colon is at 13, so the name is the 6 characters from 7.
    node.name = Trim(text.substr(7, colon - 7));
    node.className = Trim(text.substr(colon + 1));
    if (!IsIdentifier(node.name) || !IsIdentifier(node.className)) {
      Fail(line, "expected 'object Name: Class'");
    }
    ParseBody(node);
    return node;
  }
};

long long ToInteger(const DescriptionProperty& p, long long low, long long high) {
  if (p.quoted || p.value.empty()) Fail(p.line, "'" + p.name + "' needs a whole number");
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(p.value.c_str(), &end, 10);
  // The end check refuses trailing text such as "12px"; both limits are themselves allowed.
  if (errno != 0 || *end != '\0' || v < low || v > high) {
    Fail(p.line, "'" + p.name + "' needs a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + p.value + "'");
  }
  return v;
}

bool ToBool(const DescriptionProperty& p) {
  if (!p.quoted && p.value == "true") return true;
  if (!p.quoted && p.value == "false") return false;
  Fail(p.line, "'" + p.name + "' needs true or false, not '" + p.value + "'");
}

template <class E>
E ToEnum(const DescriptionProperty& p, const std::map<std::string, E>& names) {
  // A quoted value is treated as not found, so "bsNone" in quotes is refused like an unknown name.
  const auto it = p.quoted ? names.end() : names.find(p.value);
  if (it == names.end()) Fail(p.line, "'" + p.value + "' is not a value of '" + p.name + "'");
  return it->second;
}

std::string ToString(const DescriptionProperty& p) {
  if (!p.quoted) Fail(p.line, "'" + p.name + "' needs a quoted string");
  return p.value;
}

// Binds `event` to the published handler that the property names, checking
// that the handler has the event's signature.
template <class Event>
void Bind(const Published& table, const DescriptionProperty& p, const std::string& owner,
          Event& event) {
  if (p.quoted || !IsIdentifier(p.value)) Fail(p.line, "'" + p.name + "' needs a handler name");
  const Published::Handler* handler = table.FindHandler(p.value);
  if (handler == nullptr) {
    Fail(p.line,
         owner + "." + p.name + " names handler '" + p.value + "', which the form does not have");
  }
  // get_if gives null when the handler is stored under another event type, so naming FormPaint for
  // OnKeyDown fails while the form is being built and not when a key arrives.
  const Event* typed = std::get_if<Event>(handler);
  if (typed == nullptr) {
    Fail(p.line, "handler '" + p.value + "' does not fit event " + owner + "." + p.name);
  }
  // Copies the function, so the event stays bound after the caller's Published table is gone.
  event = *typed;
}

const std::map<std::string, std::uint32_t> kColors = {
    {"clBtnFace", 0xF0F0F0}, {"clBlack", 0x000000}, {"clWhite", 0xFFFFFF}, {"clGray", 0x808080}};

void ApplyTimer(TTimer& timer, const Published& table, const DescriptionNode& node) {
  for (const DescriptionProperty& p : node.properties) {
    if (p.name == "Interval") {
      // The range check comes before the cast, so no value is cut down to 32 bits.
      timer.SetInterval(static_cast<std::uint32_t>(ToInteger(p, 0, UINT32_MAX)));
    } else if (p.name == "Enabled") {
      timer.SetEnabled(ToBool(p));
    } else if (p.name == "OnTimer") {
      Bind(table, p, node.name, timer.OnTimer);
    } else {
      Fail(p.line, "TTimer has no property '" + p.name + "'");
    }
  }
  if (!node.children.empty()) Fail(node.children.front().line, "TTimer has no items");
}

void ApplyStatusBar(TStatusBar& bar, const DescriptionNode& node) {
  for (const DescriptionProperty& p : node.properties) {
    if (p.name == "Align") {
      // The value is only checked and not stored, since a status bar has no other alignment.
      if (p.quoted || p.value != "alBottom")
        Fail(p.line, "a status bar can only be aligned alBottom");
    } else if (p.name == "Height") {
      bar.SetHeight(static_cast<int>(ToInteger(p, 1, 1000)));
    } else if (p.name == "Visible") {
      bar.SetVisible(ToBool(p));
    } else if (p.name == "SimplePanel") {
      bar.SetSimplePanel(ToBool(p));
    } else {
      Fail(p.line, "TStatusBar has no property '" + p.name + "'");
    }
  }
  // Panels are added in the order of the text, so the first item becomes Panel(0). Timer1Timer
  // addresses panels by these indexes, so reordering items moves its texts.
  for (const DescriptionNode& item : node.children) {
    if (!item.className.empty()) Fail(item.line, "a status bar holds only panel items");
    TStatusPanel& panel = bar.AddPanel();
    for (const DescriptionProperty& p : item.properties) {
      if (p.name == "Width") {
        panel.SetWidth(static_cast<int>(ToInteger(p, 0, 100000)));
      } else if (p.name == "Text") {
        panel.SetText(ToString(p));
      } else {
        Fail(p.line, "a status panel has no property '" + p.name + "'");
      }
    }
  }
}

void ApplyForm(TForm& form, const Published& table, const DescriptionNode& root) {
  // Position and size start from the form's present values and are applied together after the
  // loop. A description that gives only Left therefore keeps the present Top, and the order of the
  // properties does not matter.
  int clientWidth = form.ClientWidth();
  int clientHeight = form.ClientHeight();
  int left = form.Left();
  int top = form.Top();
  for (const DescriptionProperty& p : root.properties) {
    const std::string& n = p.name;
    if (n == "BorderStyle") {
      form.SetBorderStyle(ToEnum<TFormBorderStyle>(
          p, {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable}}));
    } else if (n == "WindowState") {
      form.SetWindowState(ToEnum<TWindowState>(
          p, {{"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}}));
    } else if (n == "Cursor") {
      form.SetCursor(ToEnum<TCursor>(p, {{"crDefault", crDefault}, {"crNone", crNone}}));
    } else if (n == "Caption") {
      form.SetCaption(ToString(p));
    } else if (n == "Color") {
      form.SetColor(ToEnum<std::uint32_t>(p, kColors));
    } else if (n == "Left") {
      left = static_cast<int>(ToInteger(p, -100000, 100000));
    } else if (n == "Top") {
      top = static_cast<int>(ToInteger(p, -100000, 100000));
    } else if (n == "ClientWidth") {
      clientWidth = static_cast<int>(ToInteger(p, 1, 100000));
    } else if (n == "ClientHeight") {
      clientHeight = static_cast<int>(ToInteger(p, 1, 100000));
    } else if (n == "OnCreate") {
      Bind(table, p, root.name, form.OnCreate);
    } else if (n == "OnDestroy") {
      Bind(table, p, root.name, form.OnDestroy);
    } else if (n == "OnResize") {
      Bind(table, p, root.name, form.OnResize);
    } else if (n == "OnPaint") {
      Bind(table, p, root.name, form.OnPaint);
    } else if (n == "OnKeyDown") {
      Bind(table, p, root.name, form.OnKeyDown);
    } else if (n == "OnMouseDown") {
      Bind(table, p, root.name, form.OnMouseDown);
    } else if (n == "OnMouseUp") {
      Bind(table, p, root.name, form.OnMouseUp);
    } else if (n == "OnMouseMove") {
      Bind(table, p, root.name, form.OnMouseMove);
    } else if (n == "OnMouseWheelDown") {
      Bind(table, p, root.name, form.OnMouseWheelDown);
    } else if (n == "OnMouseWheelUp") {
      Bind(table, p, root.name, form.OnMouseWheelUp);
    } else {
      Fail(p.line, "a form has no property '" + n + "'");
    }
  }
  form.SetBounds(left, top);
  form.SetClientSize(clientWidth, clientHeight);
}

}  // namespace

DescriptionNode ParseFormDescription(const std::string& text) {
  Parser parser;
  std::istringstream in(text);
  // Blank and comment lines are kept, so that an index plus one is still the line number.
  for (std::string line; std::getline(in, line);) parser.lines.push_back(line);
  while (parser.next < parser.lines.size()) {
    const int line = static_cast<int>(parser.next) + 1;
    const std::string t = Trim(parser.lines[parser.next++]);
    if (t.empty() || t[0] == '#') continue;
    if (t.rfind("object ", 0) != 0) Fail(line, "expected 'object Name: Class'");
    DescriptionNode root = parser.ParseHeader(t, line);
    // Only blank lines and comments may follow the root object; a second object is an error.
    while (parser.next < parser.lines.size()) {
      const std::string rest = Trim(parser.lines[parser.next++]);
      if (!rest.empty() && rest[0] != '#') {
        // next has already moved past the offending line, so it equals that line's number counted
        // from 1.
        Fail(static_cast<int>(parser.next), "text after the form's closing 'end'");
      }
    }
    return root;
  }
  // Reached only when the text holds nothing but blank and comment lines.
  throw FormDescriptionError("the description is empty");
}

void ApplyFormDescription(TForm& form, const char* className, const DescriptionNode& root) {
  if (root.className != className) {
    Fail(root.line, "describes class '" + root.className + "', not '" + className + "'");
  }
  Published table;
  // The table must be filled before ApplyForm and the loop below, which look up handlers and
  // fields in it.
  form.Publish(table);
  form.SetName(root.name);
  ApplyForm(form, table, root);
  std::vector<std::string> described;
  for (const DescriptionNode& node : root.children) {
    if (node.className.empty()) Fail(node.line, "a form holds objects, not items");
    const Published::Field* field = table.FindField(node.name);
    if (field == nullptr) {
      Fail(node.line, "component '" + node.name + "' has no field in the form");
    }
    // Compared before anything is made, so the component built below is of the class the field was
    // published with.
    if (field->className != node.className) {
      Fail(node.line,
           "field '" + node.name + "' holds a " + field->className + ", not a " + node.className);
    }
    std::unique_ptr<TComponent> component;
    if (node.className == TTimer::ClassName) {
      auto timer = std::make_unique<TTimer>();
      // Properties are applied before the form takes the component, so a failure here destroys it
      // with its unique_ptr.
      ApplyTimer(*timer, table, node);
      component = std::move(timer);
    } else if (node.className == TStatusBar::ClassName) {
      auto bar = std::make_unique<TStatusBar>();
      ApplyStatusBar(*bar, node);
      component = std::move(bar);
    } else {
      Fail(node.line, "unknown component class '" + node.className + "'");
    }
    component->SetName(node.name);
    // The form takes over the component; the field receives what AddComponent returns.
    field->store(form.AddComponent(std::move(component)));
    described.push_back(node.name);
  }
  // The check in the other direction: a published field without a description would stay null, and
  // handlers such as Timer1Timer use Timer2 and StatusBar1 without testing them.
  for (const auto& [name, field] : table.Fields()) {
    if (std::find(described.begin(), described.end(), name) == described.end()) {
      Fail(root.line, "the form's field '" + name + "' is not described");
    }
  }
}

namespace {
std::map<std::string, const char*>& EmbeddedDescriptions() {
  // Created on the first call, so a registration that runs during static initialization finds the
  // table ready whatever order the files are initialized in.
  static std::map<std::string, const char*> table;
  return table;
}
}  // namespace

const std::string* FindEmbeddedFormDescription(const std::string& className) {
  static std::map<std::string, std::string> cache;
  const auto it = EmbeddedDescriptions().find(className);
  if (it == EmbeddedDescriptions().end()) return nullptr;
  // The table holds plain character pointers, so a std::string copy is kept here. emplace leaves
  // an existing entry alone, and map entries do not move, so the returned pointer stays valid on
  // later calls. A text registered again after its first lookup is therefore not picked up.
  return &cache.emplace(className, it->second).first->second;
}

void RegisterEmbeddedFormDescription(const std::string& className, const char* text) {
  // Stores the pointer and not a copy, so the text must stay valid for as long as lookups are
  // made. A second registration for the same class replaces the first.
  EmbeddedDescriptions()[className] = text;
}

}  // namespace platform
