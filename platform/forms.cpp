// The application object, forms, timers and status bars, the same on every
// window system; backend.h names what a backend adds.
#include "platform/forms.h"

#include "platform/backend.h"
#include "platform/form_description.h"
#include "platform/form_internals.h"
#include "platform/report.h"
#include "platform/system.h"
#include "platform/sysutils.h"

namespace {
TApplication g_application;
}  // namespace

// Holds a constant address, so it is set before the constructors of other global objects run.
TApplication* Application = &g_application;

// --- TTimer -----------------------------------------------------------------

TTimer::TTimer() { platform::ChosenBackend().timerChanged(*this); }

// Runs while the timer's fields are still intact, so the backend can still look at the timer here,
// for the last time.
TTimer::~TTimer() { platform::ChosenBackend().timerGone(*this); }

void TTimer::SetInterval(std::uint32_t ms) {
  // An unchanged value must not reach the backend, because timerChanged starts a fresh interval:
  // setting 50 again on a timer already at 50 leaves the tick that is under way alone.
  if (ms == interval_) return;
  interval_ = ms;
  platform::ChosenBackend().timerChanged(*this);
}

void TTimer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  platform::ChosenBackend().timerChanged(*this);
}

// --- TStatusBar -------------------------------------------------------------

void TStatusPanel::SetWidth(int pixels) {
  if (pixels == width_) return;
  width_ = pixels;
  // The owner is null until TStatusBar::AddPanel sets it; a panel outside a bar just stores the
  // value.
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

// Each panel has its own heap allocation, so the returned reference stays valid when later calls
// grow the vector. The owner is set before the caller gets the panel, so its setters reach the bar
// from the start.
TStatusPanel& TStatusBar::AddPanel() {
  panels_.push_back(std::make_unique<TStatusPanel>());
  panels_.back()->owner_ = this;
  Changed();
  return *panels_.back();
}

// The bar does not own the peer. Passing null detaches it, and the Changed call then returns at
// once.
void TStatusBar::SetPeer(platform::StatusBarPeer* peer) {
  peer_ = peer;
  Changed();
}

// Rebuilds the whole layout each time instead of sending differences. The layout is a local, so
// the reference the peer receives is good only during the call.
void TStatusBar::Changed() {
  if (peer_ == nullptr) return;
  platform::StatusBarLayout layout;
  layout.visible = visible_;
  layout.height = height_;
  int right = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const TStatusPanel& panel = *panels_[i];
    right += panel.Width();
    const bool last = i + 1 == panels_.size();
    // `right` is the running sum of widths: panels of 130, 50 and 80 pixels get right edges 130,
    // 180 and -1. A single panel is also the last, so it gets -1.
    layout.panels.push_back(platform::PanelLayout{panel.Width(), panel.Text(), last ? -1 : right});
  }
  peer_->StatusBarChanged(layout);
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

// Does not raise OnDestroy; TApplication::Shutdown does that beforehand, while the derived form is
// still whole.
TForm::~TForm() { DestroyHandle(); }

HWND TForm::Handle() {
  if (!peer_) peer_ = platform::ChosenBackend().createWindowPeer(*this);
  return peer_->Handle();
}

void TForm::SetCaption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  if (peer_) peer_->CaptionChanged();
}

void TForm::SetBounds(int left, int top) {
  left_ = left;
  top_ = top;
  // The peer hears of a new position only until its window has been shown; after that just the
  // fields change.
  if (peer_ && !peer_->Shown()) peer_->BoundsChanged();
}

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  if (peer_ && !peer_->Shown()) peer_->BoundsChanged();
}

// The size came from the window itself, so the peer is not told of it again.
void TForm::SetClientSizeFromWindow(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

void TForm::SetWindowState(TWindowState state) { windowState_ = state; }

// Only sets a flag, so a form's own handler can call it: the form lives on until the message loop
// returns and Shutdown frees it.
void TForm::Close() { closing_ = true; }

bool TForm::ClosesOnKey(Word) const { return false; }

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
  // Set before the handler runs, so a nested call cannot raise OnCreate twice.
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  // A form whose OnCreate stage was never reached gets no OnDestroy either.
  if (destroyed_ || !created_) return;
  destroyed_ = true;
  if (OnDestroy) OnDestroy(this);
}

void TForm::Show() {
  // Called for its side effect: it makes peer_ if there is none yet.
  Handle();
  peer_->Show();
}

bool TForm::Showing() const { return peer_ != nullptr && peer_->Showing(); }

void TForm::DestroyHandle() {
  if (!peer_) return;
  // The bar holds a plain pointer to its peer, so it is cleared before the window goes; otherwise
  // the bar's next change would call a destroyed object.
  if (TStatusBar* bar = FindStatusBar()) bar->SetPeer(nullptr);
  peer_.reset();
}

// --- TApplication -------------------------------------------------------------

void TApplication::Initialize() {
  FormatSettings.DecimalSeparator = LocaleDecimalSeparator();
  platform::ChosenBackend().connect();
}

void TApplication::AdoptForm(TForm* form, const char* className) {
  forms_.emplace_back(form);
  // Set before the description is applied and OnCreate raised, so a ShowMessage or QuitPending
  // call made from that handler already finds the main form.
  if (mainForm_ == nullptr) mainForm_ = form;
  const std::string* text = platform::FindEmbeddedFormDescription(className);
  if (text == nullptr) platform::Fatal(std::string("no form description for ") + className);
  try {
    platform::ApplyFormDescription(*form, className, platform::ParseFormDescription(*text));
  } catch (const platform::FormDescriptionError& error) {
    platform::Fatal(std::string("form description of ") + className + ": " + error.what());
  }
  // Comes last, so that OnCreate finds the components made and the properties set.
  platform::FormInternals::Create(*form);
}

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  mainForm_->Show();
  platform::ChosenBackend().runMessageLoop(*mainForm_);
  Shutdown();
}

void TApplication::ProcessMessages() { platform::ChosenBackend().processPendingMessages(); }

std::string TApplication::Title() const {
  return title_.empty() ? platform::ProgramName() : title_;
}

void TApplication::Shutdown() {
  // Newest form first. Every OnDestroy is raised before any form is freed, so a handler can still
  // reach the other forms.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) platform::FormInternals::Destroy(**it);
  forms_.clear();
  mainForm_ = nullptr;
  // Must follow the clearing of forms_, since destroying windows and timers still calls into the
  // backend.
  platform::ChosenBackend().disconnect();
}

// --- ShowMessage, QuitPending -------------------------------------------------------

void ShowMessage(const std::string& text) {
  platform::ChosenBackend().runMessageBox(Application->MainForm(), Application->Title(), text);
}

bool QuitPending() {
  TForm* main = Application->MainForm();
  // The checks run from a plain flag to the backend's look at its queue, and the first that holds
  // ends the search. With no main form, the backend is asked with null.
  if (main != nullptr && main->Closing()) return true;
  if (platform::StopSignalPending()) return true;
  return platform::ChosenBackend().closeRequestQueued(main);
}
