#include "app/saver_form.h"

#include <GL/gl.h>

#include <cstring>

#include "platform/saver_window.h"
#include "scene/scene.h"
#include "scene/view_state.h"

TSaverForm* SaverForm = nullptr;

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
  // Double-buffered; the lattice is drawn without depth testing, so no depth
  // buffer is needed. On a host's window the window's own visual decides.
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof pfd);
  pfd.flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_DEPTH_DONTCARE;
  SetPixelFormat(DC, ChoosePixelFormat(DC, &pfd), &pfd);
  RC = wglCreateContext(DC);
  wglMakeCurrent(DC, RC);
  SetInitialGlState();
  SetViewStateDefaults();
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

void TSaverForm::FormPaint(TObject*) {
  const std::vector<platform::SaverViewport> views =
      platform::SaverViewports(ClientWidth(), ClientHeight());
  if (views.size() <= 1) {
    if (DrawScene()) SwapBuffers(DC);
    return;
  }
  // One picture per monitor, the same view in each: each cleared and drawn
  // within its own rectangle only; what no monitor shows stays black.
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  bool drawn = true;
  for (const platform::SaverViewport& view : views) {
    glScissor(view.x, view.y, view.width, view.height);
    ApplyViewTransform(view.width, view.height, view.x, view.y);
    drawn = DrawScene();
    if (!drawn) break;
  }
  glDisable(GL_SCISSOR_TEST);
  if (drawn) SwapBuffers(DC);
}

void TSaverForm::Timer1Timer(TObject*) {
  StepAnimation();
  FormResize(nullptr);
}
