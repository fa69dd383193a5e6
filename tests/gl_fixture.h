// Shared by the tests that drive the real main window.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include "app/Unit1.h"

constexpr int kTestWidth = 400;   // client pixels
constexpr int kTestHeight = 420;  // client pixels

// Starts each test with the main window as FormCreate leaves it.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    RestoreDefaults();
  }

  // Puts the view state, the animation timer, the status bar and the GL
  // capabilities back to how FormCreate leaves them.
  static void RestoreDefaults() {
    SetViewStateDefaults();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    Form1->Timer2->SetInterval(12);
    Form1->Timer2->SetEnabled(false);
    Form1->StatusBar1->SetVisible(false);
    Form1->FormResize(nullptr);
  }

  static void Press(Word key, TShiftState shift = 0) {
    Word k = key;
    Form1->FormKeyDown(Form1, k, shift);
    EXPECT_EQ(k, key) << "the handler must not change the key";
  }
};
