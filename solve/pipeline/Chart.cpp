/*
 * Draws into one row-major buffer of RGBA bytes, top row first. Every shape and glyph ends in
 * Plot, which clips to the canvas and blends over what is already there, so later calls cover
 * earlier ones. SavePng hands the same buffer to stb_image_write.
 */
#include "solve/pipeline/Chart.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost pixel.
const std::map<char, std::array<uint8_t, 7>>& Font() {
  static const std::map<char, std::array<uint8_t, 7>> font{
      {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
      {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
      {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
      {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
      {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
      {'>', {0x10, 0x08, 0x04, 0x02, 0x04, 0x08, 0x10}}, {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
      {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
      {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
      {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
      {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
      {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
      {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
      {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
      {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
      {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
      {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
      {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
      {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
      {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
      {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
  };
  return font;
}

}  // namespace

// Sizes below 1 are raised to 1, so the buffer is never empty. The buffer is sized from the
// members, which works because the header declares width and height before pixels.
Chart::Chart(int32_t w, int32_t h, Color background)
    : width(std::max(1, w)), height(std::max(1, h)), pixels(static_cast<size_t>(width) * height * 4) {
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = background.r;
    pixels[i + 1] = background.g;
    pixels[i + 2] = background.b;
    pixels[i + 3] = background.a;
  }
}

void Chart::Plot(int32_t x, int32_t y, Color c) {
  // Clipping comes before the index is computed, so callers may pass coordinates outside the
  // canvas.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  // Source-over blending: white with alpha 128 over a channel value of 100 gives 255 * 0.502 + 100
  // * 0.498, rounded to 178.
  const double a = c.a / 255.0;
  p[0] = static_cast<uint8_t>(std::lround(c.r * a + p[0] * (1 - a)));
  p[1] = static_cast<uint8_t>(std::lround(c.g * a + p[1] * (1 - a)));
  p[2] = static_cast<uint8_t>(std::lround(c.b * a + p[2] * (1 - a)));
  // The result is stored as opaque, whatever alpha the background had.
  p[3] = 255;
}

Chart::Color Chart::At(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Chart::Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color c) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // The loops are cut to the canvas first, so a huge box costs no more than the pixels it shows
  // and one entirely outside runs no iteration.
  for (int32_t y = std::max(0, y0); y <= std::min(height - 1, y1); ++y) {
    for (int32_t x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) Plot(x, y, c);
  }
}

void Chart::Line(double x0, double y0, double x1, double y1, Color c, int32_t thickness) {
  // Sampling along the longer axis keeps neighbouring samples at most one pixel apart, so the line
  // has no gaps. From (0,0) to (4,2) there are 4 steps, with y at 0, 1, 1, 2, 2. A zero-length
  // line still takes one step, which also avoids dividing by zero.
  const double length = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(length)));
  // Offsets of the square brush around each sample: thickness 1 gives 0..0, 2 gives 0..1, 3 gives
  // -1..1 and 4 gives -1..2. Even sizes lean right and down.
  const int32_t lo = -(thickness - 1) / 2, hi = thickness / 2;
  // Each pixel once, so translucent lines stay even.
  std::vector<std::pair<int32_t, int32_t>> done;
  for (int32_t i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const int32_t x = static_cast<int32_t>(std::lround(x0 + (x1 - x0) * t));
    const int32_t y = static_cast<int32_t>(std::lround(y0 + (y1 - y0) * t));
    for (int32_t dy = lo; dy <= hi; ++dy) {
      for (int32_t dx = lo; dx <= hi; ++dx) {
        const std::pair<int32_t, int32_t> px{x + dx, y + dy};
        // Repeats come from neighbouring brush stamps, so only the newest 64 entries are searched.
        // This keeps the time for a long line proportional to its length.
        if (std::find(done.end() - std::min<std::ptrdiff_t>(done.size(), 64), done.end(), px) != done.end()) continue;
        done.push_back(px);
        Plot(px.first, px.second, c);
      }
    }
  }
}

void Chart::Dot(double cx, double cy, int32_t radius, Color c) {
  const int32_t x0 = static_cast<int32_t>(std::lround(cx)), y0 = static_cast<int32_t>(std::lround(cy));
  for (int32_t dy = -radius; dy <= radius; ++dy) {
    for (int32_t dx = -radius; dx <= radius; ++dx) {
      // Tests the squared distance, rim included: with radius 2, offset (2,0) is drawn (4 <= 4)
      // and (2,1) is not (5 > 4). Radius 0 draws one pixel.
      if (dx * dx + dy * dy <= radius * radius) Plot(x0 + dx, y0 + dy, c);
    }
  }
}

// Each byte takes six font columns, five for the glyph and one for the gap, the last one's gap
// included. "AB" at scale 2 is 24 pixels wide, the same as Text returns.
int32_t Chart::TextWidth(const std::string& text, int32_t scale) {
  return static_cast<int32_t>(text.size()) * 6 * scale;
}

int32_t Chart::Text(int32_t x, int32_t y, const std::string& text, Color c, int32_t scale) {
  const auto& font = Font();
  int32_t pen = x;
  for (char ch : text) {
    // The font has capitals only, so small letters are drawn as capitals.
    const char key = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    auto it = font.find(key);
    if (it != font.end()) {
      for (int32_t row = 0; row < 7; ++row) {
        for (int32_t col = 0; col < 5; ++col) {
          // Column 0 tests bit 4, the leftmost pixel. Box includes both corners, hence the -1:
          // without it neighbouring squares would overlap and translucent text would blend twice
          // there.
          if (it->second[row] & (0x10 >> col)) Box(pen + col * scale, y + row * scale, pen + (col + 1) * scale - 1,
                                                   y + (row + 1) * scale - 1, c);
        }
      }
    }
    // Advances for characters without a glyph too, which leaves the blank and keeps the width
    // equal to TextWidth.
    pen += 6 * scale;
  }
  return pen - x;
}

bool Chart::SavePng(const std::string& file) const {
  // The last argument is the row stride in bytes; rows are stored without padding. stb returns 0
  // on failure.
  return stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}
