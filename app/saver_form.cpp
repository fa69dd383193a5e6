#include "app/saver_form.h"

#include <GL/gl.h>

#include <cstring>

#include "app/saver_fps.h"
#include "platform/saver_window.h"
#include "scene/frame_meter.h"
#include "scene/scene.h"
#include "scene/view_state.h"

TSaverForm* SaverForm = nullptr;

SaverSettings& TSaverForm::NextSettings() {
  static SaverSettings next;
  return next;
}

void TSaverForm::UseSettings(const SaverSettings& settings) { NextSettings() = settings; }

void TSaverForm::Publish(Published& table) {
  table.AddField("Timer1", Timer1);
  table.AddHandler("FormCreate", this, &TSaverForm::FormCreate);
  table.AddHandler("FormDestroy", this, &TSaverForm::FormDestroy);
  table.AddHandler("FormResize", this, &TSaverForm::FormResize);
  table.AddHandler("FormPaint", this, &TSaverForm::FormPaint);
  table.AddHandler("Timer1Timer", this, &TSaverForm::Timer1Timer);
}

void TSaverForm::FormCreate(TObject*) {
  DC = GetDC(Handle());
  // Double-buffered; a depth buffer only for depth testing. On a host's
  // window the window's own visual decides.
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof pfd);
  pfd.flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  if (settings_.depth) {
    pfd.depthBits = 16;
  } else {
    pfd.flags |= PFD_DEPTH_DONTCARE;
  }
  SetPixelFormat(DC, ChoosePixelFormat(DC, &pfd), &pfd);
  RC = wglCreateContext(DC);
  wglMakeCurrent(DC, RC);
  SetInitialGlState();
  SetViewStateDefaults();
  vNear = settings_.vNear;
  size = settings_.size;
  gridCount = SaverGridCount(settings_.cubes);
  // Depth testing and lighting switched as the program's keys switch them.
  depthOn = settings_.depth;
  if (depthOn) glEnable(GL_DEPTH_TEST);
  lightOn = settings_.light;
  if (!lightOn) {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
  }
  motion_.emplace(settings_.speed, angleY, angleX, GetTickCount());
  fpsStart_ = static_cast<std::int32_t>(GetTickCount());
  Timer1->SetInterval(SaverTimerIntervalMs(settings_.delayUs));
}

void TSaverForm::FormDestroy(TObject*) {
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(RC);
  ReleaseDC(Handle(), DC);
}

void TSaverForm::FormResize(TObject*) {
  ApplyViewTransform(ClientWidth(), ClientHeight());
  InvalidateRect(Handle(), nullptr, FALSE);
}

void TSaverForm::DrawViews() {
  const std::vector<platform::SaverViewport> views =
      platform::SaverViewports(ClientWidth(), ClientHeight());
  if (views.size() <= 1) {
    if (!DrawScene()) return;
    if (settings_.fps) DrawSaverFps(fps_, 0, 0, ClientWidth(), ClientHeight());
    SwapBuffers(DC);
  } else {
    // One picture per monitor, the same view in each: each cleared and
    // drawn within its own rectangle only; what no monitor shows stays black.
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    bool drawn = true;
    for (const platform::SaverViewport& view : views) {
      glScissor(view.x, view.y, view.width, view.height);
      ApplyViewTransform(view.width, view.height, view.x, view.y);
      drawn = DrawScene();
      if (!drawn) break;
      if (settings_.fps) DrawSaverFps(fps_, view.x, view.y, view.width, view.height);
    }
    glDisable(GL_SCISSOR_TEST);
    if (!drawn) return;
    SwapBuffers(DC);
  }
  CountFrame(frameTick_, frameCount_, fpsStart_, fps_, GetTickCount());
}

void TSaverForm::FormPaint(TObject*) {
  DrawViews();
  // The pause before the next frame counts from this one: the timer starts
  // afresh.
  Timer1->SetEnabled(false);
  Timer1->SetEnabled(true);
}

void TSaverForm::Timer1Timer(TObject*) {
  motion_->MoveTo(GetTickCount());
  angleY = motion_->AngleY();
  angleX = motion_->AngleX();
  FormResize(nullptr);
}
