#include "platform/forms.h"

#include <X11/Xlib.h>
#include <malloc.h>

#include <cerrno>

#include "platform/form_description.h"
#include "platform/sysutils.h"
#include "platform/x11/connection.h"
#include "platform/x11/message_box.h"
#include "platform/x11/native_window.h"

namespace {
TApplication g_application;
// Freed heap memory the process keeps rather than returning it to the
// kernel, bytes.
constexpr int kKeptFreeBytes = 64 << 20;
}  // namespace

TApplication* Application = &g_application;

using platform::EventLoop;

// --- TTimer -----------------------------------------------------------------

TTimer::TTimer() {
  EventLoop::Get().AddTimer(this);
  Restart();
}

TTimer::~TTimer() { EventLoop::Get().RemoveTimer(this); }

void TTimer::Restart() { due_ = EventLoop::Now() + interval_; }

void TTimer::SetInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Restart();
}

void TTimer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on) Restart();
}

// --- TStatusBar -------------------------------------------------------------

void TStatusPanel::SetWidth(int pixels) {
  if (pixels == width_) return;
  width_ = pixels;
  if (owner_ != nullptr) owner_->Changed();
}

void TStatusPanel::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  if (owner_ != nullptr) owner_->Changed();
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetVisible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  Changed();
}

void TStatusBar::SetHeight(int pixels) {
  if (pixels == height_) return;
  height_ = pixels;
  Changed();
}

void TStatusBar::SetSimplePanel(bool on) {
  simple_ = on;
  Changed();
}

TStatusPanel& TStatusBar::AddPanel() {
  panels_.push_back(std::make_unique<TStatusPanel>());
  panels_.back()->owner_ = this;
  Changed();
  return *panels_.back();
}

void TStatusBar::SetPeer(platform::StatusBarPeer* peer) { peer_ = peer; }

void TStatusBar::Changed() {
  if (peer_ != nullptr) peer_->StatusBarChanged();
}

// --- Published ----------------------------------------------------------------

const Published::Field* Published::FindField(const std::string& name) const {
  const auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : &it->second;
}

const Published::Handler* Published::FindHandler(const std::string& name) const {
  const auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

// --- TForm --------------------------------------------------------------------

TForm::TForm() = default;

TForm::~TForm() { DestroyHandle(); }

HWND TForm::Handle() {
  if (!native_) native_ = std::make_unique<platform::NativeWindow>(*this);
  return native_.get();
}

void TForm::SetCaption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  if (native_) native_->UpdateCaption();
}

void TForm::SetBounds(int left, int top) {
  left_ = left;
  top_ = top;
  if (native_ && !native_->shown()) native_->ApplyGeometry();
}

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  if (native_ && !native_->shown()) native_->ApplyGeometry();
}

void TForm::SetClientSizeFromWindow(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

void TForm::SetWindowState(TWindowState state) { windowState_ = state; }

void TForm::Close() { closing_ = true; }

TComponent* TForm::AddComponent(std::unique_ptr<TComponent> component) {
  components_.push_back(std::move(component));
  return components_.back().get();
}

TStatusBar* TForm::FindStatusBar() const {
  for (const auto& c : components_) {
    if (auto* bar = dynamic_cast<TStatusBar*>(c.get())) return bar;
  }
  return nullptr;
}

void TForm::DoCreate() {
  if (created_) return;
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  if (destroyed_ || !created_) return;
  destroyed_ = true;
  if (OnDestroy) OnDestroy(this);
}

void TForm::Show() {
  Handle();
  native_->Show();
}

bool TForm::Showing() const { return native_ != nullptr && native_->mapped(); }

void TForm::DestroyHandle() {
  if (!native_) return;
  if (TStatusBar* bar = FindStatusBar()) bar->SetPeer(nullptr);
  native_.reset();
}

// --- TApplication -------------------------------------------------------------

void TApplication::Initialize() {
  FormatSettings.DecimalSeparator = LocaleDecimalSeparator();
  // A software OpenGL driver allocates and frees megabytes of vertex and
  // scene memory every frame. By default the C library hands freed memory
  // at the top of the heap back to the kernel at once, and every frame then
  // pays for a thousand page faults getting it back, zeroed; the peak stays
  // the same either way, so the freed memory is kept for reuse instead.
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
  platform::X();
  EventLoop::Get().InstallSignalHandlers();
}

void TApplication::AdoptForm(TForm* form, const char* className) {
  forms_.emplace_back(form);
  if (mainForm_ == nullptr) mainForm_ = form;
  const std::string* text = platform::FindEmbeddedFormDescription(className);
  if (text == nullptr) platform::Fatal(std::string("no form description for ") + className);
  try {
    platform::ApplyFormDescription(*form, className, platform::ParseFormDescription(*text));
  } catch (const platform::FormDescriptionError& error) {
    platform::Fatal(std::string("form description of ") + className + ": " + error.what());
  }
  form->DoCreate();
}

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  mainForm_->Show();
  EventLoop::Get().Run(*mainForm_);
  Shutdown();
}

void TApplication::ProcessMessages() { EventLoop::Get().ProcessMessages(); }

std::string TApplication::Title() const {
  return title_.empty() ? std::string(program_invocation_short_name) : title_;
}

void TApplication::Shutdown() {
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) (*it)->DoDestroy();
  forms_.clear();
  mainForm_ = nullptr;
  platform::XDisconnect();
}

// --- ShowMessage ----------------------------------------------------------------

void ShowMessage(const std::string& text) {
  platform::Connection& c = platform::X();
  TForm* main = Application->MainForm();
  const Window owner =
      (main != nullptr && main->Native() != nullptr) ? main->Native()->xid() : c.root;
  {
    platform::MessageBoxWindow box(c.display, c.screen, owner, Application->Title(), text);
    EventLoop::Get().RunModal(box, main);
  }
  if (main != nullptr && main->Native() != nullptr && main->Native()->mapped()) {
    platform::TrapXErrors([&] { XSetInputFocus(c.display, owner, RevertToParent, CurrentTime); });
  }
}

bool QuitPending() { return EventLoop::Get().QuitPending(); }
