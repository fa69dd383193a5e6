// The scene's steps as plain functions on the view state and the current GL
// context, shared by the main window's handlers and the embedded saver.
#pragma once

// Clear colour black; polygon and line smoothing, lighting, light 0 and
// colour material on, in that order. Depth testing stays off.
void SetInitialGlState();

// The viewport (x, y, width, height) and, in the current matrix (always the
// model-view matrix), the square frustum with near plane vNear and far 10,
// the lattice 5 units away, turned by angleY about Y and then angleX about X.
// Pixels; x and y from the bottom left corner of the window.
void ApplyViewTransform(int width, int height, int x = 0, int y = 0);

// One animation step: one degree more about each axis; an angle above 360
// starts again at 0.
void StepAnimation();

// Clears the frame (with the depth buffer while depth testing is on) and
// draws the lattice; the caller shows it. False when the frame was given up
// because the program is about to end (QuitPending): it must not be shown.
bool DrawScene();
