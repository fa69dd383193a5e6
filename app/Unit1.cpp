/*
 * Names the main form's components and handlers for its description to bind, and holds its OpenGL
 * context from creation to destruction. FormCreate gets the device context, sets its pixel format,
 * creates a rendering context and leaves it current; FormDestroy undoes this in reverse.
 */
#include "app/Unit1.h"

#include <GL/gl.h>

#include <cstring>

#include "scene/scene.h"

TForm1* Form1 = nullptr;

// A described component or handler missing from this table makes ApplyFormDescription throw, and
// so does a field published here that the description leaves out.
void TForm1::Publish(Published& table) {
  table.AddField("Timer1", Timer1);
  table.AddField("StatusBar1", StatusBar1);
  table.AddField("Timer2", Timer2);
  table.AddHandler("FormCreate", this, &TForm1::FormCreate);
  table.AddHandler("FormDestroy", this, &TForm1::FormDestroy);
  table.AddHandler("FormResize", this, &TForm1::FormResize);
  table.AddHandler("FormPaint", this, &TForm1::FormPaint);
  table.AddHandler("FormMouseDown", this, &TForm1::FormMouseDown);
  table.AddHandler("FormMouseUp", this, &TForm1::FormMouseUp);
  table.AddHandler("FormMouseMove", this, &TForm1::FormMouseMove);
  table.AddHandler("FormMouseWheelDown", this, &TForm1::FormMouseWheelDown);
  table.AddHandler("FormMouseWheelUp", this, &TForm1::FormMouseWheelUp);
  table.AddHandler("FormKeyDown", this, &TForm1::FormKeyDown);
  table.AddHandler("Timer1Timer", this, &TForm1::Timer1Timer);
  table.AddHandler("Timer2Timer", this, &TForm1::Timer2Timer);
}

void SetupPixelFormat(HDC dc) {
  PIXELFORMATDESCRIPTOR pfd;
  // The structure lives on the stack, so fields not set below would otherwise hold garbage.
  std::memset(&pfd, 0, sizeof pfd);
  pfd.flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED;
  const int format = ChoosePixelFormat(dc, &pfd);
  SetPixelFormat(dc, format, &pfd);
}

void TForm1::FormCreate(TObject*) {
  DC = GetDC(Handle());
  SetupPixelFormat(DC);
  // The pixel format must be set before the context is created, and GL calls need a current
  // context.
  RC = wglCreateContext(DC);
  wglMakeCurrent(DC, RC);
  SetInitialGlState();
  SetViewStateDefaults();
  // The first measuring window of the frame-rate meter starts now, so that
  // fps stays 0 until a real second of frames has been counted.
  fpsStart = static_cast<std::int32_t>(GetTickCount());
}

void TForm1::FormDestroy(TObject*) {
  glDisable(GL_POLYGON_SMOOTH);
  glDisable(GL_LINE_SMOOTH);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(RC);
  ReleaseDC(Handle(), DC);
}
