#include "scene/gl_arithmetic.h"

#include <cmath>
#include <utility>

// The build never contracts a product and a sum into one rounding
// (-ffp-contract=off), so each step below rounds as GL's own C code does.

void TranslatedColumn(const float m[16], const float t[3], float column[4]) {
  for (int r = 0; r < 4; ++r) {
    float sum = m[r] * t[0];
    sum = sum + m[4 + r] * t[1];
    sum = sum + m[8 + r] * t[2];
    column[r] = sum + m[12 + r];
  }
}

bool AffineMatrix(const float m[16]) { return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1; }

void ProjectedColumn(const float p[16], const float column[4], int j, bool affine, float out[4]) {
  for (int i = 0; i < 4; ++i) {
    if (affine && i == 3) {
      out[i] = j == 3 ? 1.0f : 0.0f;
      continue;
    }
    float sum = p[i] * column[0];
    sum = sum + p[4 + i] * column[1];
    sum = sum + p[8 + i] * column[2];
    out[i] = affine ? sum + (j == 3 ? p[12 + i] : 0.0f) : sum + p[12 + i] * column[3];
  }
}

std::array<double, 4> InverseColumn2(const float m[16]) {
  // Gauss-Jordan elimination with partial pivoting on [m | I].
  double a[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[c * 4 + r];
      a[r][c + 4] = r == c ? 1 : 0;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    if (!(a[pivot][c] != 0) || !std::isfinite(a[pivot][c])) return {0, 0, 1, 0};
    if (pivot != c) std::swap(a[pivot], a[c]);
    const double inv = 1 / a[c][c];
    for (double& v : a[c]) v *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      if (f == 0) continue;
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  return {a[0][6], a[1][6], a[2][6], a[3][6]};
}

float LitLevel(float eyeNormalZ) {
  // Light-model ambient times the material ambient, plus light 0's diffuse
  // (white, direction +z in eye space) times the material diffuse; light 0
  // has no ambient and the material no specular or emission. fmax turns a
  // NaN (an infinite cube) into no diffuse light rather than undefined
  // behaviour further on.
  const float diffuse = std::fmax(0.0f, eyeNormalZ);
  return std::fmin(1.0f, 0.2f + diffuse);
}
