/*
 * Draws the cube lattice with immediate-mode OpenGL calls. DrawLatticeImmediate has DrawCube
 * translate the current matrix for each position, then walk kCubePolygons, whose entries pick low
 * or high coordinates and carry colour changes. The buffered renderer reads the same table,
 * CornerColour and CubeNormal, so changing them alters both pictures.
 */
#include "scene/lattice.h"

#include <GL/gl.h>

#include <cmath>

#include "scene/view_state.h"

// Under the default rounding mode a gridCount of 5 gives 2.5 and so 2, while 7 gives 3.5 and so 4.
std::int32_t LatticeHalfExtent(std::int32_t gridCount) {
  return static_cast<std::int32_t>(std::nearbyint(gridCount / 2.0));
}

const PaletteColour kRed{1, 0, 0, Red};
const PaletteColour kGreen{0, 1, 0, Green};
const PaletteColour kBlue{0, 0, 1, Blue};
const PaletteColour kYellow{1, 1, 0, Yellow};
const PaletteColour kMagenta{1, 0, 1, Magenta};
const PaletteColour kCyan{0, 1, 1, Cyan};

void Red() { glColor3f(kRed.r, kRed.g, kRed.b); }
void Green() { glColor3f(kGreen.r, kGreen.g, kGreen.b); }
void Blue() { glColor3f(kBlue.r, kBlue.g, kBlue.b); }
void Yellow() { glColor3f(kYellow.r, kYellow.g, kYellow.b); }
void Magenta() { glColor3f(kMagenta.r, kMagenta.g, kMagenta.b); }
void Cyan() { glColor3f(kCyan.r, kCyan.g, kCyan.b); }

const CubeCorner kCubePolygons[kPolygonsPerCube][kCornersPerPolygon] = {
    {{0, 1, 1, &kCyan},
     {1, 1, 1, &kGreen},
     {1, 0, 1, nullptr},
     {0, 0, 1, &kCyan},
     {0, 0, 0, &kBlue},
     {0, 1, 0, nullptr}},
    {{0, 1, 0, &kMagenta},
     {0, 1, 1, &kBlue},
     {1, 1, 1, nullptr},
     {1, 1, 0, &kMagenta},
     {1, 0, 0, &kRed},
     {0, 0, 0, nullptr}},
    {{1, 0, 0, &kYellow},
     {1, 1, 0, &kGreen},
     {1, 1, 1, nullptr},
     {1, 0, 1, &kYellow},
     {0, 0, 1, &kRed},
     {0, 0, 0, nullptr}},
};

// Walks back to the nearest change: corner 2 of polygon 0 has none, so it takes corner 1's green.
const PaletteColour& CornerColour(int polygon, int corner) {
  for (int k = corner; k >= 0; --k) {
    if (const PaletteColour* c = kCubePolygons[polygon][k].colourChange) return *c;
  }
  // Every polygon sets a colour before its first corner.
  return *kCubePolygons[polygon][0].colourChange;
}

void CubeNormal(int polygon, float x, float y, float z, float s, float normal[3]) {
  normal[0] = x;
  normal[1] = y;
  normal[2] = z;
  // Polygon 0 maps to z (2), 1 to y, 2 to x.
  const int axis = 2 - polygon;
  normal[axis] = RoundToFloat(double(normal[axis]) - s);
}

void DrawCube(float x, float y, float z, float s) {
  const double half = s / 2.0;
  // Changes the caller's current matrix, and must come before glBegin, since GL rejects matrix
  // calls inside a primitive.
  glTranslatef(RoundToFloat(x - half), RoundToFloat(y - half), RoundToFloat(z - half));
  // The corner coordinates along each axis: the position, or it plus the edge.
  const float lo[3] = {x, y, z};
  // Added in double and rounded once; Build computes its vertices the same way, and the two must
  // agree bit for bit.
  const float hi[3] = {RoundToFloat(double(x) + s), RoundToFloat(double(y) + s),
                       RoundToFloat(double(z) + s)};
  for (int p = 0; p < kPolygonsPerCube; ++p) {
    glBegin(GL_POLYGON);
    float normal[3];
    CubeNormal(p, x, y, z, s, normal);
    glNormal3f(normal[0], normal[1], normal[2]);
    for (const CubeCorner& c : kCubePolygons[p]) {
      // The colour goes first because glVertex3f captures the current one.
      if (c.colourChange != nullptr) c.colourChange->apply();
      glVertex3f(c.dx ? hi[0] : lo[0], c.dy ? hi[1] : lo[1], c.dz ? hi[2] : lo[2]);
    }
    glEnd();
  }
}

void DrawLatticeImmediate(std::int32_t gridCount, float size) {
  ForEachLatticePosition(gridCount, [size](float x, float y, float z) {
    // Without the push and pop, each cube's translation would add to the last.
    glPushMatrix();
    DrawCube(x, y, z, size);
    glPopMatrix();
  });
}
