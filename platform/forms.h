// The application object and forms; their components are in components.h,
// the key codes in keys.h.
//
// A form's layout, its components and the names of the handlers bound to its
// events come from a form description embedded in the executable (see
// form_description.h). The form publishes which fields and handlers those
// names may refer to; a description naming anything else is a start-up error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/keys.h"
#include "platform/published.h"
#include "platform/winapi.h"

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum TCursor { crDefault, crNone };

namespace platform {
class WindowPeer;
struct FormInternals;
}  // namespace platform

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

  // Whether pressing `key` closes the form. The layer looks ahead for such a
  // key (see QuitPending); the form's own key handler does the closing.
  virtual bool ClosesOnKey(Word key) const;

  // Components created from the description, owned by the form.
  TComponent* AddComponent(std::unique_ptr<TComponent> component);
  TStatusBar* FindStatusBar() const;

  // The form's window in the window system, once Handle() has made it.
  platform::WindowPeer* Peer() { return peer_.get(); }

  void Show();
  // True while the form's window is mapped on screen.
  bool Showing() const;

 private:
  // The platform layer's own (form_internals.h).
  friend struct platform::FormInternals;
  void DoCreate();
  void DoDestroy();
  void DestroyHandle();
  void SetClientSizeFromWindow(int width, int height);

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
//   - a key that closes the main form (TForm::ClosesOnKey) pressed on it
//     while no modal box is open;
//   - the embedded saver's window gone, where a host made it
//     (saver_window.h).
// It only looks: nothing is read off the signal pipe and no event is
// removed or dispatched, so the loop handles the request as usual once
// control returns to it. Other pending input is not considered: only a
// close makes the work at hand pointless. Cheap (a few system calls, no
// round trip to the X server), so long work such as drawing a frame can ask
// every few milliseconds and stop early rather than finish something that
// will never be shown.
bool QuitPending();
