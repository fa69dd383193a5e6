// The savers' only form: the lattice in the window a screen-saver host
// hands over (or the root window, or its own, or over every monitor),
// drawn as its settings say, turning in real time. It takes no input.
#pragma once

#include <cstdint>
#include <optional>

#include "app/saver_motion.h"
#include "app/saver_settings.h"
#include "platform/platform.h"

class TSaverForm : public TForm {
 public:
  static constexpr const char* ClassName = "TSaverForm";

  // The settings the forms created from now on draw with (the defaults
  // until this is called).
  static void UseSettings(const SaverSettings& settings);

  TTimer* Timer1 = nullptr;  // the next frame, a pause after the latest one
  HDC DC = nullptr;
  HGLRC RC = nullptr;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormPaint(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  void Publish(Published& table) override;

 private:
  SaverSettings settings_ = NextSettings();
  std::optional<SaverMotion> motion_;  // from FormCreate on
  // The frame-rate meter (scene/frame_meter.h).
  std::int32_t frameTick_ = 0, frameCount_ = 0, fpsStart_ = 0;
  float fps_ = 0;

  static SaverSettings& NextSettings();
  void DrawViews();
};

extern TSaverForm* SaverForm;
