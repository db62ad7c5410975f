#pragma once
// A small raster canvas for the pipeline's charts: RGBA pixels, lines, boxes, dots and a 5 x 7
// pixel font for digits and capital letters, written out as PNG.

#include <cstdint>
#include <string>
#include <vector>

class Chart {
 public:
  struct Color {
    uint8_t r, g, b, a = 255;
  };

  Chart(int32_t width, int32_t height, Color background);

  void Plot(int32_t x, int32_t y, Color c);
  void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color c);  // filled, inclusive
  void Line(double x0, double y0, double x1, double y1, Color c, int32_t thickness = 1);
  void Dot(double x, double y, int32_t radius, Color c);
  // Text at (x, y) top-left, each font pixel drawn as a scale x scale square; unknown
  // characters are drawn as blanks. Returns the width drawn.
  int32_t Text(int32_t x, int32_t y, const std::string& text, Color c, int32_t scale = 2);
  static int32_t TextWidth(const std::string& text, int32_t scale = 2);

  // Writes the PNG; false when the file cannot be written.
  bool SavePng(const std::string& file) const;

  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  Color At(int32_t x, int32_t y) const;

 private:
  int32_t width, height;
  std::vector<uint8_t> pixels;
};
