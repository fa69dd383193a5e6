// The view state every handler shares: one copy for the whole run.
#pragma once

#include <cstdint>

extern float vNear;             // eye to near clipping plane, model units; >= 0.25 after a decrease
extern float angleY;            // turn of the lattice about the vertical axis, degrees
extern float angleX;            // turn of the lattice about the horizontal axis, degrees
extern float lastX;             // pointer x at the previous drag step, client pixels
extern float lastY;             // pointer y at the previous drag step, client pixels
extern bool dragging;           // the right mouse button is held
extern bool depthOn;            // depth testing is on
extern bool lightOn;            // lighting is on
extern float size;              // edge of each cube, model units, unbounded
extern std::int32_t gridCount;  // lattice extent: round(gridCount / 2) steps each side

void SetViewStateDefaults();

// A value computed in double precision, rounded to the nearest float, as a
// single-precision view variable keeps it.
inline float RoundToFloat(double value) { return static_cast<float>(value); }
