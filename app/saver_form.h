// The embedded saver's only form: the lattice in the window a screen-saver
// host hands over (or the root window, or its own), turning one degree about
// each axis every 12 ms. It takes no input.
#pragma once

#include "platform/platform.h"

class TSaverForm : public TForm {
 public:
  static constexpr const char* ClassName = "TSaverForm";

  TTimer* Timer1 = nullptr;  // animation step, every 12 ms
  HDC DC = nullptr;
  HGLRC RC = nullptr;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormPaint(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  void Publish(Published& table) override;
};

extern TSaverForm* SaverForm;
