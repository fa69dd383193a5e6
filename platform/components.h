// The components a form holds: the base classes, timers and the status bar's
// model, and the handler types their events are bound to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"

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

  // The backend's side of the bar (or none); it hears the bar's layout at
  // once, and again on every Changed.
  void SetPeer(platform::StatusBarPeer* peer);
  void Changed();

 private:
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
  platform::StatusBarPeer* peer_ = nullptr;
  bool visible_ = true;
  bool simple_ = false;
  int height_ = 19;  // pixels
};
