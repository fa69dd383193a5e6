// The frame rate as the saver shows it with --fps: "FPS: 24.9" in white on
// a black box in the bottom left corner of the picture, readable on any
// background, in a small built-in pixel font scaled to the picture.
#pragma once

#include <string>

// The text for a rate of `fps` frames a second: one decimal.
std::string SaverFpsText(float fps);

// The font's pixels for `text` from the bottom left corner of its box (the
// box's padding included), in font pixels: visit(column, row) for each lit
// pixel, row 0 at the bottom. Characters the font lacks are blank.
// SaverFpsBox gives the box's size.
template <class Visit>
void ForEachFpsPixel(const std::string& text, Visit&& visit);
void SaverFpsBox(const std::string& text, int& columns, int& rows);

// Font pixels to screen pixels for a picture of width x height: 1 up to a
// picture 270 pixels high or wide, 4 at 1920 x 1080.
int SaverFpsScale(int width, int height);

// Draws the box and the text into the viewport (x, y, width, height),
// leaving the GL state as it found it.
void DrawSaverFps(float fps, int x, int y, int width, int height);

// --- the template's parts ---

constexpr int kFpsGlyphWidth = 5, kFpsGlyphHeight = 7;
constexpr int kFpsAdvance = kFpsGlyphWidth + 1;  // glyph and the gap after it
constexpr int kFpsPadding = 2;                   // box around the text

// The glyph of `c`, rows top to bottom, bit 4 the leftmost column; null for
// a character the font lacks.
const unsigned char* SaverFpsGlyph(char c);

template <class Visit>
void ForEachFpsPixel(const std::string& text, Visit&& visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char* glyph = SaverFpsGlyph(text[i]);
    if (glyph == nullptr) continue;
    for (int row = 0; row < kFpsGlyphHeight; ++row) {
      for (int column = 0; column < kFpsGlyphWidth; ++column) {
        if (glyph[row] & (0x10 >> column)) {
          visit(kFpsPadding + static_cast<int>(i) * kFpsAdvance + column,
                kFpsPadding + kFpsGlyphHeight - 1 - row);
        }
      }
    }
  }
}
