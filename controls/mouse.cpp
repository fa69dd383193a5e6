/*
 * Turns the view while the right button is held and moves the near plane with the wheel. Button
 * down records the pointer's place, and each move adds the distance from there to the angles and
 * records the new place.
 */
#include "app/Unit1.h"
#include "controls/commands.h"

void TForm1::FormMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbRight) return;
  lastX = static_cast<float>(X);
  lastY = static_cast<float>(Y);
  dragging = true;
}

void TForm1::FormMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button == mbRight) dragging = false;
}

void TForm1::FormMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!dragging) return;
  // Moving from X 100 to 103 adds 3 to angleY; vertical movement goes to angleX.
  angleY = RoundToFloat((double(X) - lastX) + angleY);
  angleX = RoundToFloat((double(Y) - lastY) + angleX);
  FormResize(nullptr);
  lastX = static_cast<float>(X);
  lastY = static_cast<float>(Y);
}

void TForm1::FormMouseWheelDown(TObject*, TShiftState, TPoint, bool&) {
  vNear = NearPlaneIn(vNear);
  FormResize(nullptr);
}

void TForm1::FormMouseWheelUp(TObject*, TShiftState, TPoint, bool&) {
  vNear = NearPlaneOut(vNear);
  FormResize(nullptr);
}
