/*
 * Defines the shared view variables, which stay zero or false until SetViewStateDefaults runs.
 */
#include "scene/view_state.h"

float vNear;
float angleY;
float angleX;
float lastX;
float lastY;
bool dragging;
bool depthOn;
bool lightOn;
float size;
std::int32_t gridCount;

void SetViewStateDefaults() {
  vNear = 2.75f;
  angleY = 70;
  angleX = 30;
  lastX = 0;
  lastY = 0;
  dragging = false;
  depthOn = false;
  lightOn = true;
  size = 0.03125f;
  // The lattice starts with 20 / 2 = 10 steps each side.
  gridCount = 20;
}
