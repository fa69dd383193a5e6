// GL's own arithmetic, repeated on the CPU to the bit where the fast lattice
// renderer must give GL the numbers the reference gives it, and bounds on
// GL's rounding where it only needs to know what GL may have made of them.
// Matrices are column-major, as GL stores them.
#pragma once

#include <array>

// The fourth column that glTranslatef(t) leaves in the column-major matrix
// m, in GL's single-precision arithmetic: each row's dot product with
// (t, 1), summed from the left and rounded after every step.
void TranslatedColumn(const float m[16], const float t[3], float column[4]);

// Whether GL treats m as affine: its fourth row is (0, 0, 0, 1).
bool AffineMatrix(const float m[16]);

// Column j of P x M as GL forms the model-view-projection matrix from the
// projection P and the model-view M (single precision, each row's products
// summed from the left), given M's column j. Both affine: GL takes the
// fourth row as (0, 0, 0, 1) and adds P's fourth column unscaled.
void ProjectedColumn(const float p[16], const float column[4], int j, bool affine, float out[4]);

// Column 2 of the inverse of m, rows 0..3, in double precision. Mesa uses
// the identity when a matrix cannot be inverted, and so does this.
std::array<double, 4> InverseColumn2(const float m[16]);

// The lit brightness GL gives a polygon whose eye-space normal has z
// component `eyeNormalZ` under the context's default light 0 and light-model
// ambient, for a vertex colour channel of 1: 0.2 + max(0, z), at most 1.
// A channel of 0 stays 0.
float LitLevel(float eyeNormalZ);

// Which sides of the clip volume a point given in clip coordinates (x, y, z,
// w) lies beyond, one bit each: x > w, x < -w, y > w, y < -w, z > w, z < -w.
// `slack` holds, for x, y, z and w, a bound on the rounding error GL may
// have made computing them; a side counts only when the point is beyond it
// by more than that, so that GL's own rounding can never bring it back.
// A NaN coordinate is beyond no side. Inline: it runs for every corner of
// every cube of a frame.
inline unsigned OutsideSides(const double clip[4], const double slack[4]) {
  const double x = clip[0], y = clip[1], z = clip[2], w = clip[3];
  const double sx = slack[0] + slack[3], sy = slack[1] + slack[3], sz = slack[2] + slack[3];
  unsigned sides = 0;
  if (x - w > sx) sides |= 1u << 0;
  if (-x - w > sx) sides |= 1u << 1;
  if (y - w > sy) sides |= 1u << 2;
  if (-y - w > sy) sides |= 1u << 3;
  if (z - w > sz) sides |= 1u << 4;
  if (-z - w > sz) sides |= 1u << 5;
  return sides;
}

// Whether a point lies inside all six sides of the clip volume by more than
// GL's rounding (as in OutsideSides): then GL clips no triangle at it.
inline bool WellInside(const double clip[4], const double slack[4]) {
  const double x = clip[0], y = clip[1], z = clip[2], w = clip[3];
  const double sx = slack[0] + slack[3], sy = slack[1] + slack[3], sz = slack[2] + slack[3];
  return x - w < -sx && -x - w < -sx && y - w < -sy && -y - w < -sy && z - w < -sz && -z - w < -sz;
}
