// Showing the main window still, for the render tool and the tests that draw
// or drive it themselves.
#pragma once

#include <chrono>
#include <thread>

#include "app/Unit1.h"

// Turns the main window's timers off (nothing but the caller draws or
// turns the lattice), puts the window at the top left, not maximised, with
// a client area of width x height pixels, and shows it. Handles messages
// until it is shown, for at most `patience`; false if it never was.
inline bool ShowFormStill(int width, int height, std::chrono::seconds patience) {
  Form1->Timer1->SetEnabled(false);
  Form1->Timer2->SetEnabled(false);
  Form1->SetWindowState(wsNormal);
  Form1->SetBounds(0, 0);
  Form1->SetClientSize(width, height);
  Form1->Show();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!Form1->Showing()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
