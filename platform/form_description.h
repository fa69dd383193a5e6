// Form descriptions: the stored layout of a form, its components and the
// names of its event handlers, in a small text format of our own:
//
//   # comment
//   object Form1: TForm1
//     Caption = "Form1"
//     ClientWidth = 400
//     OnCreate = FormCreate
//     object Timer1: TTimer
//       Interval = 50
//     end
//     object StatusBar1: TStatusBar
//       item
//         Width = 130
//       end
//     end
//   end
//
// Values are integers, identifiers (true, false, bsNone, FormCreate...) or
// double-quoted strings with \" and \\ escapes. Indentation is free.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

class TForm;

namespace platform {

class FormDescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DescriptionProperty {
  std::string name;
  std::string value;  // unquoted
  bool quoted = false;
  int line = 0;
};

struct DescriptionNode {
  std::string name;       // empty for an item
  std::string className;  // empty for an item
  int line = 0;
  std::vector<DescriptionProperty> properties;
  std::vector<DescriptionNode> children;
};

// Throws FormDescriptionError, naming the line, on malformed text.
DescriptionNode ParseFormDescription(const std::string& text);

// Applies a parsed description to a form of class `className`: sets its
// properties, creates its components into the fields the form publishes and
// binds its events to the handlers it publishes. Throws FormDescriptionError
// for anything the form or the component does not have.
void ApplyFormDescription(TForm& form, const char* className, const DescriptionNode& root);

// Looks up the description embedded for a form class; null if none.
const std::string* FindEmbeddedFormDescription(const std::string& className);
// Registers an embedded description (done by the generated resource file).
void RegisterEmbeddedFormDescription(const std::string& className, const char* text);

}  // namespace platform
