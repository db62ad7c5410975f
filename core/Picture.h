#pragma once
// A level's picture, which becomes its sand: W x H cells (both at least 1), row 0 at the top, 0
// for no sand and 1..K for a colour of the palette (K from 1 to 9, each "RRGGBB"). Parse and
// Serialize read and write the picture file; parsing Serialize's output and serialising again
// gives the same text. Malformed text throws FormatError saying what was wrong; nothing
// half-built is returned.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Picture {
 public:
  int32_t W = 0;
  int32_t H = 0;
  int32_t K = 0;
  std::vector<std::string> Palette;
  std::vector<uint8_t> Cells;

  static Picture Parse(std::string_view text);
  std::string Serialize() const;

  // K + 1 entries: entry 0 counts cells without sand, entry i the cells of colour i.
  // A cell above K throws IndexError.
  std::vector<int32_t> ColorCounts() const;

  // The generated stand-by portrait, 90 x 90, k colours from 3 to 8 (std::invalid_argument
  // otherwise); the same k and seed give the same picture.
  static Picture Synthetic(int32_t k, int32_t seed);
};
