// The GL state the scene starts from, and the view state turned into the
// viewport and the model-view matrix.
#include <GL/gl.h>

#include <algorithm>

#include "app/Unit1.h"
#include "scene/scene.h"

void SetInitialGlState() {
  glClearColor(0, 0, 0, 1);
  glEnable(GL_POLYGON_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
}

void ApplyViewTransform(int width, int height, int x, int y) {
  // GL never gets a viewport larger than it draws: a larger window is drawn
  // in the largest one.
  GLint largest[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
  if (largest[0] > 0 && largest[1] > 0) {
    width = std::min(width, static_cast<int>(largest[0]));
    height = std::min(height, static_cast<int>(largest[1]));
  }
  glViewport(x, y, width, height);
  // The matrix mode is never changed: the perspective lives in the
  // model-view matrix and the projection matrix stays the identity.
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, vNear, 10);
  glTranslatef(0, 0, -5);
  glRotatef(angleY, 0, 1, 0);
  glRotatef(angleX, 1, 0, 0);
}

void TForm1::FormResize(TObject*) {
  ApplyViewTransform(ClientWidth(), ClientHeight());
  InvalidateRect(Handle(), nullptr, FALSE);
}
