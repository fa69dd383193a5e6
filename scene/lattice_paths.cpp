// The frame: the lattice drawn by the chosen renderer, then shown and
// counted (FormPaint).
#include "scene/lattice_paths.h"

#include <GL/gl.h>

#include "app/Unit1.h"
#include "scene/fast_lattice.h"
#include "scene/frame_meter.h"
#include "scene/lattice.h"
#include "scene/scene.h"

LatticePath latticePath = LatticePath::kFast;

bool DrawLattice(std::int32_t gridCount, float size) {
  switch (latticePath) {
    case LatticePath::kReference:
      DrawLatticeImmediate(gridCount, size);
      return true;
    case LatticePath::kFast:
      return DrawLatticeFast(gridCount, size);
    case LatticePath::kNone:
      break;
  }
  return true;
}

bool DrawScene() {
  if (depthOn) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // A frame given up because the program is closing is never shown.
  return DrawLattice(gridCount, size);
}

void TForm1::FormPaint(TObject*) {
  if (!DrawScene()) return;
  SwapBuffers(DC);
  CountFrame(frameTick, frameCount, fpsStart, fps, GetTickCount());
}
