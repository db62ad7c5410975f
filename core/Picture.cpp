/*
 * Reads, writes, counts and generates pictures made of a palette and one small colour number per
 * cell. Parse goes from header to palette to rows and checks each part before the next relies on
 * it; Serialize writes the same layout back. Cells is stored row by row, so cell (x, y) lies at x
 * + y * W throughout. ColorCounts checks the cells again, because the fields are public and a
 * caller may have changed them. Synthetic needs no text and varies only with k and the seed.
 */
#include "core/Picture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/SeededRandom.h"
#include "core/Text.h"

namespace {

bool IsHexColour(std::string_view s) {
  if (s.size() != 6) return false;
  for (char c : s) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

Picture Picture::Parse(std::string_view raw) {
  const std::string text = Text::WithoutCarriageReturns(raw);
  auto lines = Text::Split(text, '\n');
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // the final line feed ends a line

  const auto header = Text::Split(lines[0], ' ');
  if (header.size() < 3) throw FormatError("picture header needs width, height and colours: '" + std::string(lines[0]) + "'");
  Picture pic;
  pic.W = Numbers::ParseInt(header[0], "picture width");
  pic.H = Numbers::ParseInt(header[1], "picture height");
  pic.K = Numbers::ParseInt(header[2], "picture colours");
  const std::string size = "picture size " + std::to_string(pic.W) + " x " + std::to_string(pic.H);
  if (pic.W < 0 || pic.H < 0) throw FormatError(size + " is negative");
  // No sand at all is no level: the sand view and the rules index row 0.
  if (pic.W == 0 || pic.H == 0) throw FormatError(size + " has no cells");

  if (lines.size() < 2) throw FormatError("picture has no palette line");
  const std::string_view paletteLine = Text::Trim(lines[1]);
  const auto palette = Text::Split(paletteLine, ' ');
  // The count is compared in 64 bits before the range of K is checked, so a negative K already
  // fails here, with both numbers in the message.
  if (static_cast<int64_t>(palette.size()) != pic.K) {
    throw FormatError("palette has " + std::to_string(palette.size()) + " colours, header says " + std::to_string(pic.K));
  }
  // A cell is a single digit in the file and 0 means no sand, so 9 is the highest colour it can
  // name.
  if (pic.K < 1 || pic.K > 9) throw FormatError("picture has " + std::to_string(pic.K) + " colours; 1 to 9 are allowed");
  for (size_t i = 0; i < palette.size(); ++i) {
    if (!IsHexColour(palette[i])) {
      throw FormatError("palette colour " + std::to_string(i + 1) + " is not six hexadecimal digits: '" +
                        std::string(palette[i]) + "'");
    }
    pic.Palette.emplace_back(palette[i]);
  }

  // Adding 2 in 64 bits keeps a height near the int32 maximum from overflowing. Rows beyond H are
  // accepted and not read.
  if (static_cast<int64_t>(lines.size()) < static_cast<int64_t>(pic.H) + 2) {
    throw FormatError("picture has " + std::to_string(lines.size() < 2 ? 0 : lines.size() - 2) + " rows, header says " +
                      std::to_string(pic.H));
  }
  // Every row holds at least W characters, so W x H never exceeds the text: checked before allocating.
  for (int32_t y = 0; y < pic.H; ++y) {
    if (static_cast<int64_t>(lines[y + 2].size()) < pic.W) {
      throw FormatError("picture row " + std::to_string(y) + " has " + std::to_string(lines[y + 2].size()) +
                        " cells, width is " + std::to_string(pic.W));
    }
  }
  pic.Cells.resize(static_cast<size_t>(pic.W) * pic.H);
  for (int32_t y = 0; y < pic.H; ++y) {
    const std::string_view row = lines[y + 2];
    for (int32_t x = 0; x < pic.W; ++x) {
      const char c = row[x];
      if (c < '0' || c > '9') {
        throw FormatError("picture row " + std::to_string(y) + " column " + std::to_string(x) + " is not a digit: '" +
                          std::string(1, c) + "'");
      }
      if (c - '0' > pic.K) {
        throw FormatError("picture row " + std::to_string(y) + " column " + std::to_string(x) + " has colour " +
                          std::string(1, c) + ", header says " + std::to_string(pic.K) + " colours");
      }
      pic.Cells[x + static_cast<size_t>(y) * pic.W] = static_cast<uint8_t>(c - '0');
    }
  }
  return pic;
}

std::string Picture::Serialize() const {
  std::string out = std::to_string(W) + " " + std::to_string(H) + " " + std::to_string(K) + "\n";
  for (size_t i = 0; i < Palette.size(); ++i) {
    if (i > 0) out += ' ';
    out += Palette[i];
  }
  out += '\n';
  out.reserve(out.size() + (static_cast<size_t>(W) + 1) * H);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) out += static_cast<char>('0' + Cells[x + static_cast<size_t>(y) * W]);
    out += '\n';
  }
  return out;
}

std::vector<int32_t> Picture::ColorCounts() const {
  // K is clamped so that a negative one still gives the entry for empty cells.
  std::vector<int32_t> counts(static_cast<size_t>(std::max(K, 0)) + 1, 0);
  for (size_t i = 0; i < Cells.size(); ++i) {
    const uint8_t v = Cells[i];
    if (v >= counts.size()) {
      throw IndexError("picture cell " + std::to_string(i) + " has colour " + std::to_string(v) + ", above " +
                       std::to_string(K));
    }
    ++counts[v];
  }
  return counts;
}

Picture Picture::Synthetic(int32_t k, int32_t seed) {
  static const char* const Colours[8] = {"9FD3F5", "2B2D42", "FFE0CC", "E85D75",
                                         "FFFFFF", "7B5EA7", "F4C542", "3FA34D"};
  // The upper bound also keeps Colours + k within the eight entries of the table.
  if (k < 3 || k > 8) throw std::invalid_argument("a synthetic picture has 3 to 8 colours, not " + std::to_string(k));
  Picture pic;
  pic.W = 90;
  pic.H = 90;
  pic.K = k;
  pic.Palette.assign(Colours, Colours + k);
  pic.Cells.resize(90 * 90);

  SeededRandom random(seed);
  const double u = random.NextDouble();
  // The single draw shifts the figure sideways: u = 0 puts its centre at 40.5, u = 0.5 at 45.
  const double cx = (0.45 + 0.1 * u) * 90;
  auto sq = [](double v) { return v * v; };
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 90; ++x) {
      const double dx = x - cx;
      const double dy = y - 37.8;
      // The shapes are painted in order and a later one replaces an earlier one, so reordering
      // these tests changes the picture.
      int v = 1;
      if (sq((dy + 5.4) / 30.6) + sq(dx / 27) < 1 || (y >= 38 && y <= 71 && std::fabs(dx) < 27)) v = 2;
      if (sq(dy / 23.4) + sq(dx / 19.8) < 1) v = 3;
      // The half-width grows downwards, from 32.8 in row 65 to 37.6 in row 89. With k = 3 there is
      // no colour 4, so 2 stands in and no cell exceeds K.
      if (y >= 65 && std::fabs(dx) < 37.8 - 0.2 * (90 - y)) v = k < 4 ? 2 : 4;
      if (k >= 5) {
        if (y >= 73 && std::fabs(dx) < 6.3) {
          v = 5;
        } else if (k >= 6 && v == 1) {
          // Integer division groups the cells into 9 x 9 blocks; background cells whose block row
          // and block column add up to a multiple of 5 get colour 6, which makes diagonal bands.
          if ((y / 9 + x / 9) % 5 == 0) v = 6;
        } else if (k >= 7 && v == 2) {
          if (y <= 17 && std::fabs(dx + 10.8) < 4.5) v = 7;
        } else if (k == 8 && v == 3) {
          // Taking the absolute value of dx twice gives two mirrored spots, 7.2 to each side of
          // the centre, in rows 36 to 40.
          if (std::fabs(dy) < 2.7 && std::fabs(std::fabs(dx) - 7.2) < 2.7) v = 8;
        }
      }
      pic.Cells[x + y * 90] = static_cast<uint8_t>(v);
    }
  }
  return pic;
}
