// Which renderer draws the lattice: the immediate-mode reference, the fast
// renderer that gives its picture, or none.
#pragma once

#include <cstdint>

enum class LatticePath {
  kReference,  // DrawLatticeImmediate
  kFast,       // DrawLatticeFast
  kNone,       // nothing: a baseline for measuring the rest of a frame
};
extern LatticePath latticePath;  // kFast unless a tool or test changes it

// Draws the lattice with the renderer latticePath names. Returns false when
// the frame was given up because the program is being closed (QuitPending):
// it must not be shown.
bool DrawLattice(std::int32_t gridCount, float size);
