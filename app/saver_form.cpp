#include "app/saver_form.h"

#include <cstring>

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
  if (DrawScene()) SwapBuffers(DC);
}

void TSaverForm::Timer1Timer(TObject*) {
  StepAnimation();
  FormResize(nullptr);
}
