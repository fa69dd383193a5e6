// The application object, forms and their components.
//
// A form's layout, its components and the names of the handlers bound to its
// events come from a form description embedded in the executable (see
// form_description.h). The form publishes which fields and handlers those
// names may refer to; a description naming anything else is a start-up error.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/winapi.h"

using Word = std::uint16_t;

// Virtual-key codes: letters and main-row digits are their upper-case ASCII
// codes; the keypad has codes of its own.
constexpr Word VK_BACK = 0x08;
constexpr Word VK_TAB = 0x09;
constexpr Word VK_RETURN = 0x0D;
constexpr Word VK_SHIFT = 0x10;
constexpr Word VK_CONTROL = 0x11;
constexpr Word VK_MENU = 0x12;
constexpr Word VK_PAUSE = 0x13;
constexpr Word VK_CAPITAL = 0x14;
constexpr Word VK_ESCAPE = 0x1B;
constexpr Word VK_SPACE = 0x20;
constexpr Word VK_PRIOR = 0x21;
constexpr Word VK_NEXT = 0x22;
constexpr Word VK_END = 0x23;
constexpr Word VK_HOME = 0x24;
constexpr Word VK_LEFT = 0x25;
constexpr Word VK_UP = 0x26;
constexpr Word VK_RIGHT = 0x27;
constexpr Word VK_DOWN = 0x28;
constexpr Word VK_PRINT = 0x2A;
constexpr Word VK_INSERT = 0x2D;
constexpr Word VK_DELETE = 0x2E;
constexpr Word VK_LWIN = 0x5B;
constexpr Word VK_RWIN = 0x5C;
constexpr Word VK_APPS = 0x5D;
constexpr Word VK_NUMPAD0 = 0x60;  // through VK_NUMPAD9 = 0x69
constexpr Word VK_MULTIPLY = 0x6A;
constexpr Word VK_ADD = 0x6B;
constexpr Word VK_SEPARATOR = 0x6C;
constexpr Word VK_SUBTRACT = 0x6D;
constexpr Word VK_DECIMAL = 0x6E;
constexpr Word VK_DIVIDE = 0x6F;
constexpr Word VK_F1 = 0x70;  // through VK_F24 = 0x87
constexpr Word VK_NUMLOCK = 0x90;
constexpr Word VK_SCROLL = 0x91;
constexpr Word VK_OEM_1 = 0xBA;  // ;:
constexpr Word VK_OEM_PLUS = 0xBB;
constexpr Word VK_OEM_COMMA = 0xBC;
constexpr Word VK_OEM_MINUS = 0xBD;
constexpr Word VK_OEM_PERIOD = 0xBE;
constexpr Word VK_OEM_2 = 0xBF;    // /?
constexpr Word VK_OEM_3 = 0xC0;    // `~
constexpr Word VK_OEM_4 = 0xDB;    // [{
constexpr Word VK_OEM_5 = 0xDC;    // \|
constexpr Word VK_OEM_6 = 0xDD;    // ]}
constexpr Word VK_OEM_7 = 0xDE;    // '"
constexpr Word VK_OEM_102 = 0xE2;  // <> on ISO keyboards
// Keypad Enter: Enter on the main block is VK_RETURN.
constexpr Word VK_NUMPAD_ENTER = 0xE7;

// Modifier keys and mouse buttons held during an event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;
constexpr TShiftState ssLeft = 1u << 3;
constexpr TShiftState ssRight = 1u << 4;
constexpr TShiftState ssMiddle = 1u << 5;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Units of wheel motion in one notch.
constexpr int WHEEL_DELTA = 120;

struct TPoint {
  int X = 0;
  int Y = 0;
};

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum TCursor { crDefault, crNone };

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;

class TComponent : public TObject {
 public:
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

 private:
  std::string name_;
};

namespace platform {
class WindowPeer;
class StatusBarPeer;
}  // namespace platform

// Delivers OnTimer on the UI thread every Interval milliseconds while enabled.
// Interval 0 gives no ticks. Setting a new interval, or switching the timer
// on, starts a fresh interval. A tick that falls due while the thread is
// busy is delivered once, late; missed ticks are not made up.
class TTimer : public TComponent {
 public:
  static constexpr const char* ClassName = "TTimer";
  TTimer();
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);

  TNotifyEvent OnTimer;

 private:
  std::uint32_t interval_ = 1000;  // ms
  bool enabled_ = true;
};

class TStatusBar;

class TStatusPanel {
 public:
  int Width() const { return width_; }
  void SetWidth(int pixels);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);

 private:
  friend class TStatusBar;
  TStatusBar* owner_ = nullptr;
  int width_ = 50;  // pixels; the last panel stretches to the bar's end
  std::string text_;
};

// A bar of text panels docked along the bottom of its form, drawn over the
// form's client area (the client area does not shrink for it).
class TStatusBar : public TComponent {
 public:
  static constexpr const char* ClassName = "TStatusBar";
  TStatusBar() = default;
  ~TStatusBar() override;
  TStatusBar(const TStatusBar&) = delete;
  TStatusBar& operator=(const TStatusBar&) = delete;

  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  int Height() const { return height_; }
  void SetHeight(int pixels);
  bool SimplePanel() const { return simple_; }
  void SetSimplePanel(bool on);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  TStatusPanel& Panel(int index) { return *panels_.at(static_cast<std::size_t>(index)); }
  const TStatusPanel& Panel(int index) const {
    return *panels_.at(static_cast<std::size_t>(index));
  }
  TStatusPanel& AddPanel();

  void SetPeer(platform::StatusBarPeer* peer);
  void Changed();

 private:
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
  platform::StatusBarPeer* peer_ = nullptr;
  bool visible_ = true;
  bool simple_ = false;
  int height_ = 19;  // pixels
};

// What a form offers to its description: fields that components are stored
// into and handlers that events are bound to, each by name.
class Published {
 public:
  using Handler =
      std::variant<TNotifyEvent, TKeyEvent, TMouseEvent, TMouseMoveEvent, TMouseWheelUpDownEvent>;
  struct Field {
    std::string className;
    std::function<void(TComponent*)> store;
  };

  template <class T>
  void AddField(const char* name, T*& slot) {
    fields_[name] = Field{T::ClassName, [&slot](TComponent* c) { slot = static_cast<T*>(c); }};
  }
  // Publishes a member function of `form` as a handler.
  template <class C, class... Args>
  void AddHandler(const char* name, C* form, void (C::*method)(Args...)) {
    handlers_[name] = Handler(std::function<void(Args...)>(
        [form, method](Args... args) { (form->*method)(std::forward<Args>(args)...); }));
  }

  const Field* FindField(const std::string& name) const;
  const Handler* FindHandler(const std::string& name) const;
  const std::map<std::string, Field>& Fields() const { return fields_; }

 private:
  std::map<std::string, Field> fields_;
  std::map<std::string, Handler> handlers_;
};

class TForm : public TComponent {
 public:
  TForm();
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // The native window, created on first use.
  HWND Handle();

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& text);

  int Left() const { return left_; }
  int Top() const { return top_; }
  void SetBounds(int left, int top);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientSize(int width, int height);

  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState state);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor) { cursor_ = cursor; }
  // 0xRRGGBB
  std::uint32_t Color() const { return color_; }
  void SetColor(std::uint32_t rgb) { color_ = rgb; }

  // Asks the form to close: the message loop ends and the form is destroyed.
  void Close();
  bool Closing() const { return closing_; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnResize;
  TNotifyEvent OnPaint;
  TKeyEvent OnKeyDown;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

  // Names the fields and handlers a form description may refer to.
  virtual void Publish(Published& table) = 0;

  // Components created from the description, owned by the form.
  TComponent* AddComponent(std::unique_ptr<TComponent> component);
  TStatusBar* FindStatusBar() const;

  // The form's window in the window system, once Handle() has made it.
  platform::WindowPeer* Peer() { return peer_.get(); }

  // Used by the platform layer.
  void DoCreate();
  void DoDestroy();
  void Show();
  // True while the form's window is mapped on screen.
  bool Showing() const;
  void DestroyHandle();
  void SetClientSizeFromWindow(int width, int height);

 private:
  std::string caption_;
  int left_ = 0, top_ = 0;                      // restored position, pixels
  int clientWidth_ = 320, clientHeight_ = 240;  // pixels
  TWindowState windowState_ = wsNormal;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TCursor cursor_ = crDefault;
  std::uint32_t color_ = 0xF0F0F0;
  bool closing_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::unique_ptr<platform::WindowPeer> peer_;
};

class TApplication {
 public:
  // Connects to the window system; without a display the program ends here
  // with one line on stderr.
  void Initialize();

  // Creates a form of class T, stores it in `ref`, loads its embedded
  // description and raises its OnCreate. The first form created is the main
  // form. A broken description ends the program with one line on stderr.
  template <class T>
  void CreateForm(T*& ref) {
    T* form = new T();
    ref = form;
    AdoptForm(form, T::ClassName);
  }

  // Shows the main form and runs the message loop until it closes; then
  // destroys the forms.
  void Run();

  TForm* MainForm() const { return mainForm_; }
  // The application's title: the executable's name unless set.
  std::string Title() const;
  void SetTitle(const std::string& title) { title_ = title; }

  // Processes pending events without waiting (for tools and tests).
  void ProcessMessages();
  // Destroys all forms (raising OnDestroy once each) and releases the display.
  void Shutdown();

 private:
  void AdoptForm(TForm* form, const char* className);

  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  std::string title_;
};

extern TApplication* Application;

// A modal box with the text and an OK button, titled with the application's
// title. Returns once the user dismisses it; meanwhile the other windows get
// no keyboard or mouse input, but timers keep ticking and paints are done.
void ShowMessage(const std::string& text);

// True when the program is about to be closed and the message loop has not
// yet acted on it: the main form is already closing, or one of these waits
// to be handled:
//   - a termination signal (SIGTERM, SIGINT or SIGHUP);
//   - the window manager's request to close the main form (WM_DELETE_WINDOW);
//   - Esc pressed on the main form while no modal box is open (in this
//     program Esc closes the main form);
//   - in the embedded saver, the host's stop (its window destroyed or a
//     termination signal; see SaverStopPending).
// It only looks: nothing is read off the signal pipe and no event is
// removed or dispatched, so the loop handles the request as usual once
// control returns to it. Other pending input is not considered: only a
// close makes the work at hand pointless. Cheap (a few system calls, no
// round trip to the X server), so long work such as drawing a frame can ask
// every few milliseconds and stop early rather than finish something that
// will never be shown.
bool QuitPending();
