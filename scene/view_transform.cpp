// Turning the view state into the viewport and the model-view matrix.
#include <GL/gl.h>

#include "app/Unit1.h"

void TForm1::FormResize(TObject*) {
  glViewport(0, 0, ClientWidth(), ClientHeight());
  // The matrix mode is never changed: the perspective lives in the
  // model-view matrix and the projection matrix stays the identity.
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, vNear, 10);
  glTranslatef(0, 0, -5);
  glRotatef(angleY, 0, 1, 0);
  glRotatef(angleX, 1, 0, 0);
  InvalidateRect(Handle(), nullptr, FALSE);
}
