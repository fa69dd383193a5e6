/*
 * Draws the lattice in immediate mode, one matrix push and pop per cube. Painting clears the
 * buffers, draws through DrawLattice, swaps, then counts the frame. The half extent sets how far
 * positions run either side of zero.
 */
#include <GL/gl.h>

#include <cmath>

#include "app/Unit1.h"
#include "scene/fast_lattice.h"
#include "scene/frame_meter.h"
#include "scene/lattice.h"

// Halves round to even in the default rounding mode: 5 gives 2, but 7 gives 4.
std::int32_t LatticeHalfExtent(std::int32_t gridCount) {
  return static_cast<std::int32_t>(std::nearbyint(gridCount / 2.0));
}

void Red() { glColor3f(1, 0, 0); }
void Green() { glColor3f(0, 1, 0); }
void Blue() { glColor3f(0, 0, 1); }
void Yellow() { glColor3f(1, 1, 0); }
void Magenta() { glColor3f(1, 0, 1); }
void Cyan() { glColor3f(0, 1, 1); }

// Changes the current matrix, so the caller must save it. Translation and corners both contain the
// position, which centres the cube at twice it: x = 2, s = 1 spans 3.5 to 4.5.
void DrawCube(float x, float y, float z, float s) {
  const double half = s / 2.0;
  glTranslatef(Store(x - half), Store(y - half), Store(z - half));
  // Corner of the cube at offsets (dx, dy, dz), each 0 or s.
  const float x0 = x, x1 = Store(double(x) + s);
  const float y0 = y, y1 = Store(double(y) + s);
  const float z0 = z, z1 = Store(double(z) + s);

  // Each polygon bends over two adjacent faces, so three cover the cube; its starting corner lies
  // on their shared edge.
  glBegin(GL_POLYGON);
  glNormal3f(x, y, Store(double(z) - s));
  Cyan();
  glVertex3f(x0, y1, z1);
  // The colour stays current for both following corners.
  Green();
  glVertex3f(x1, y1, z1);
  glVertex3f(x1, y0, z1);
  Cyan();
  glVertex3f(x0, y0, z1);
  Blue();
  glVertex3f(x0, y0, z0);
  glVertex3f(x0, y1, z0);
  glEnd();

  glBegin(GL_POLYGON);
  glNormal3f(x, Store(double(y) - s), z);
  Magenta();
  glVertex3f(x0, y1, z0);
  Blue();
  glVertex3f(x0, y1, z1);
  glVertex3f(x1, y1, z1);
  Magenta();
  glVertex3f(x1, y1, z0);
  Red();
  glVertex3f(x1, y0, z0);
  glVertex3f(x0, y0, z0);
  glEnd();

  glBegin(GL_POLYGON);
  glNormal3f(Store(double(x) - s), y, z);
  Yellow();
  glVertex3f(x1, y0, z0);
  Green();
  glVertex3f(x1, y1, z0);
  glVertex3f(x1, y1, z1);
  Yellow();
  glVertex3f(x1, y0, z1);
  Red();
  glVertex3f(x0, y0, z1);
  glVertex3f(x0, y0, z0);
  glEnd();
}

void DrawLatticeImmediate(std::int32_t gridCount, float size) {
  ForEachLatticePosition(gridCount, [size](float x, float y, float z) {
    glPushMatrix();
    DrawCube(x, y, z, size);
    glPopMatrix();
  });
}

void TForm1::FormPaint(TObject*) {
  if (depthOn) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_COLOR_BUFFER_BIT);
  }
  DrawLattice(gridCount, size);
  SwapBuffers(DC);
  CountFrame(frameTick, frameCount, fpsStart, fps, GetTickCount());
}
