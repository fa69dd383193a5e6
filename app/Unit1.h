// The main window: its components, its OpenGL context, the frame-rate meter
// and the handlers its form description binds to events.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "scene/view_state.h"

class TForm1 : public TForm {
 public:
  static constexpr const char* ClassName = "TForm1";

  TTimer* Timer1 = nullptr;          // status refresh, every 50 ms
  TStatusBar* StatusBar1 = nullptr;  // four panels, hidden at start
  TTimer* Timer2 = nullptr;          // animation step, every 12 ms at start
  HGLRC RC = nullptr;
  HDC DC = nullptr;
  std::int32_t frameTick = 0;  // ms
  std::int32_t frameCount = 0;
  std::int32_t fpsStart = 0;  // ms
  float fps = 0;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormPaint(TObject* Sender);
  void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FormMouseWheelDown(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
  void FormMouseWheelUp(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void Timer1Timer(TObject* Sender);
  void Timer2Timer(TObject* Sender);

  void Publish(Published& table) override;
  // Esc closes the program.
  bool ClosesOnKey(Word key) const override { return key == VK_ESCAPE; }
};

extern TForm1* Form1;

// Chooses and sets a double-buffered OpenGL pixel format for the context.
void SetupPixelFormat(HDC dc);
