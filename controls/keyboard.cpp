/*
 * Handles the form's hot keys. Keys that change the view end with FormResize(nullptr), as the
 * mouse handlers do; those for the timer, the status bar and the help do not.
 */
#include <GL/gl.h>

#include "app/Unit1.h"
#include "controls/commands.h"

void TForm1::FormKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
  if (Key == '1') {
    depthOn = !depthOn;
    if (depthOn) {
      glEnable(GL_DEPTH_TEST);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    FormResize(nullptr);
  }
  if (Key == '2') {
    size = RoundToFloat(double(size) / 2);
    FormResize(nullptr);
  }
  if (Key == '3') {
    size = RoundToFloat(double(size) * 2);
    FormResize(nullptr);
  }
  // Halving rounds, so key 5 need not undo key 4: 3 becomes 2, then 4.
  if (Key == '4') Timer2->SetInterval(HalvedInterval(Timer2->Interval()));
  if (Key == '5') Timer2->SetInterval(DoubledInterval(Timer2->Interval()));
  if (Key == 'T') Timer2->SetEnabled(!Timer2->Enabled());
  if (Key == 'L') {
    lightOn = !lightOn;
    if (lightOn) {
      glEnable(GL_LIGHTING);
      glEnable(GL_LIGHT0);
      // Under lighting, glColor has no effect on the material unless this is enabled, so it is
      // switched together with the light.
      glEnable(GL_COLOR_MATERIAL);
    } else {
      glDisable(GL_LIGHTING);
      glDisable(GL_LIGHT0);
      glDisable(GL_COLOR_MATERIAL);
    }
    FormResize(nullptr);
  }
  if (Key == VK_DOWN) {
    vNear = NearPlaneIn(vNear);
    FormResize(nullptr);
  }
  if (Key == VK_UP) {
    vNear = NearPlaneOut(vNear);
    FormResize(nullptr);
  }
  if (Key == 'H') StatusBar1->SetVisible(!StatusBar1->Visible());
  if (Key == VK_F1) ShowMessage(HelpText());
}
