/*
 * Formats the frame rate and paints it as one filled rectangle per lit font pixel, so no texture
 * or system font is needed. DrawSaverFps takes the text, scale and box size from the helpers,
 * paints the box first and then the pixels over it. It needs a current GL context and a finished
 * scene, since later drawing could cover it.
 */
#include "app/saver_fps.h"

#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <cstring>

std::string SaverFpsText(float fps) {
  char number[32];
  // to_chars ignores the locale, so the separator is always the '.' the font has.
  const std::to_chars_result r =
      std::to_chars(number, number + sizeof number, fps, std::chars_format::fixed, 1);
  return "FPS: " + std::string(number, r.ptr);
}

const unsigned char* SaverFpsGlyph(char c) {
  // A character's position here is its row in kGlyphs, so both must be extended together and in
  // the same order.
  static const char kChars[] = "0123456789.:FPS -";
  static const unsigned char kGlyphs[][kFpsGlyphHeight] = {
      {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
      {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
      {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
      {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
      {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
      {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
      {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
      {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
      {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
      {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C},  // .
      {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00},  // :
      {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
      {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
      {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // space
      {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // -
  };
  // strchr also matches the terminating null, which would give an index one past the last glyph.
  const char* at = c == '\0' ? nullptr : std::strchr(kChars, c);
  return at == nullptr ? nullptr : kGlyphs[at - kChars];
}

void SaverFpsBox(const std::string& text, int& columns, int& rows) {
  const int n = static_cast<int>(text.size());
  // The last glyph has no gap after it: "FPS: 24.9" has 9 characters, so 4 + 9 * 6 - 1 = 57
  // columns.
  columns = 2 * kFpsPadding + (n == 0 ? 0 : n * kFpsAdvance - 1);
  rows = 2 * kFpsPadding + kFpsGlyphHeight;
}

int SaverFpsScale(int width, int height) { return std::max(1, std::min(width, height) / 270); }

void DrawSaverFps(float fps, int x, int y, int width, int height) {
  const std::string text = SaverFpsText(fps);
  const int scale = SaverFpsScale(width, height);
  int columns = 0, rows = 0;
  SaverFpsBox(text, columns, rows);
  // The scissor test is left as the caller set it, so drawing stays inside one monitor's
  // rectangle.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
  glPushMatrix();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_POLYGON_SMOOTH);
  glDisable(GL_CULL_FACE);
  glViewport(x, y, width, height);
  // Pixels from the viewport's bottom left corner, each at a pixel centre's
  // whole coordinates.
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  // At scale 4 the margin is 8 pixels, and a box of 57 by 11 font pixels spans 8 to 236 across and
  // 8 to 52 up.
  const int margin = scale * kFpsPadding;
  glColor3f(0, 0, 0);
  glRecti(margin, margin, margin + columns * scale, margin + rows * scale);
  glColor3f(1, 1, 1);
  ForEachFpsPixel(text, [&](int column, int row) {
    const int left = margin + column * scale, bottom = margin + row * scale;
    glRecti(left, bottom, left + scale, bottom + scale);
  });
  glPopMatrix();
  glPopAttrib();
}
