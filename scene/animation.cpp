#include "app/Unit1.h"
#include "scene/scene.h"

void StepAnimation() {
  angleY = RoundToFloat(double(angleY) + 1);
  angleX = RoundToFloat(double(angleX) + 1);
  // Only angles above 360 wrap, and to 0: negative angles left by dragging
  // count back up on their own.
  if (angleY > 360) angleY = 0;
  if (angleX > 360) angleX = 0;
}

void TForm1::Timer2Timer(TObject*) {
  StepAnimation();
  FormResize(nullptr);
}
