/*
 * On each Timer1 tick, shows the view state, frame rate and animation interval in the caption and
 * status panels.
 */
#include "app/Unit1.h"
#include "controls/commands.h"

void TForm1::Timer1Timer(TObject*) {
  SetCaption(StatusTitle(depthOn, size, vNear));
  StatusBar1->Panel(0).SetText(FpsText(fps));
  StatusBar1->Panel(1).SetText(TimerText(Timer2->Enabled(), Timer2->Interval()));
  StatusBar1->Panel(3).SetText(Caption());
}
