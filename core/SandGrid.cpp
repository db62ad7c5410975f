#include "core/SandGrid.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/Bits.h"
#include "core/Errors.h"
#include "core/Picture.h"

SandGrid::SandGrid(int32_t w, int32_t h) : W(w), H(h) {
  if (w < 0 || h < 0 || static_cast<int64_t>(w) * h > 2147483647LL) {
    throw std::invalid_argument("sand size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range");
  }
  C.assign(static_cast<size_t>(w) * h, 0);
  occ.assign(static_cast<size_t>(RowWords()) * h, 0);
  dx0 = 0;
  dx1 = w - 1;
  dy0 = 0;
  dy1 = h - 1;
}

SandGrid SandGrid::FromPicture(const Picture& picture) {
  SandGrid g(picture.W, picture.H);
  if (picture.Cells.size() != g.C.size()) {
    throw std::invalid_argument("picture holds " + std::to_string(picture.Cells.size()) + " cells, not " +
                                std::to_string(picture.W) + " x " + std::to_string(picture.H));
  }
  g.C = picture.Cells;
  g.Recount();
  return g;
}

SandGrid SandGrid::Clone() const { return SandGrid(*this); }

void SandGrid::CopyFrom(const SandGrid& other) {
  if (other.W != W || other.H != H) throw std::invalid_argument("SandGrid::CopyFrom needs a grid of the same size");
  C = other.C;
  occ = other.occ;
  Tick = other.Tick;
  grains = other.grains;
  PerColor = other.PerColor;
  dx0 = other.dx0;
  dx1 = other.dx1;
  dy0 = other.dy0;
  dy1 = other.dy1;
  changes = other.changes;
}

void SandGrid::Recount() {
  std::array<int32_t, 10> counts{};
  for (size_t i = 0; i < C.size(); ++i) {
    const uint8_t v = C[i];
    if (v > 9) {
      throw IndexError("sand cell (" + std::to_string(i % W) + ", " + std::to_string(i / W) + ") has colour " +
                       std::to_string(v) + "; colours run 1 to 9");
    }
    ++counts[v];
  }
  counts[0] = 0;
  PerColor = counts;
  std::fill(occ.begin(), occ.end(), 0);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      if (C[x + static_cast<size_t>(y) * W] != 0) SetOccupied(x, y, true);
  grains = 0;
  for (int32_t n : counts) grains += n;
  ++changes.n;
}

void SandGrid::SetOccupied(int32_t x, int32_t y, bool occupied) {
  uint64_t& word = occ[static_cast<size_t>(y) * RowWords() + x / 64];
  const uint64_t bit = 1ULL << (x % 64);
  word = occupied ? word | bit : word & ~bit;
}

int32_t SandGrid::At(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= W || y >= H) {
    throw IndexError("no sand cell (" + std::to_string(x) + ", " + std::to_string(y) + ")");
  }
  return C[x + static_cast<size_t>(y) * W];
}

int32_t SandGrid::Count(int32_t color) const {
  if (color < 0 || color > 255) return 0;
  return static_cast<int32_t>(std::count(C.begin(), C.end(), static_cast<uint8_t>(color)));
}

void SandGrid::Mark(int32_t x, int32_t y) {
  dx0 = std::min(dx0, x);
  dx1 = std::max(dx1, x);
  dy0 = std::min(dy0, y);
  dy1 = std::max(dy1, y);
}

void SandGrid::MarkNext(int32_t x, int32_t y) {
  nx0 = std::min(nx0, x);
  nx1 = std::max(nx1, x);
  ny0 = std::min(ny0, y);
  ny1 = std::max(ny1, y);
}

void SandGrid::CheckColor(int32_t color) {
  if (color < 0 || color > 9) throw IndexError("sand colour " + std::to_string(color) + " is outside 0 to 9");
}

void SandGrid::TakeAt(int32_t x, int32_t y, int32_t color) {
  C[x + static_cast<size_t>(y) * W] = 0;
  SetOccupied(x, y, false);
  --grains;
  --PerColor[color];
  Mark(x, y);
  ++changes.n;
}

bool SandGrid::TakeBottom(int32_t x, int32_t color, int32_t depth) {
  if (x < 0 || x >= W) throw IndexError("no sand column " + std::to_string(x));
  CheckColor(color);
  if (color == 0) return false;
  const int32_t top = std::max(0, H - depth);
  const uint8_t c = static_cast<uint8_t>(color);
  for (int32_t y = H - 1; y >= top; --y) {
    if (C[x + static_cast<size_t>(y) * W] == c) {
      TakeAt(x, y, color);
      return true;
    }
  }
  return false;
}

int32_t SandGrid::TakeAll(int32_t color, int32_t max, std::vector<int32_t>* taken) {
  if (max <= 0) return 0;
  CheckColor(color);
  if (color == 0) return 0;
  const int32_t wanted = std::min(max, PerColor[color]);
  const uint8_t c = static_cast<uint8_t>(color);
  int32_t n = 0;
  for (int64_t i = static_cast<int64_t>(C.size()) - 1; i >= 0 && n < wanted; --i) {
    if (C[i] != c) continue;
    C[i] = 0;
    SetOccupied(static_cast<int32_t>(i % W), static_cast<int32_t>(i / W), false);
    Mark(static_cast<int32_t>(i % W), static_cast<int32_t>(i / W));
    if (taken) taken->push_back(static_cast<int32_t>(i));
    ++n;
  }
  grains -= n;
  PerColor[color] -= n;
  if (n > 0) ++changes.n;
  return n;
}

namespace {

// Not 0 when a byte of `word` equals the byte `pattern` repeats. The borrow it uses can also
// mark the byte above a match, so it only tells whether there is one.
uint64_t AnyByteEqual(uint64_t word, uint64_t pattern) {
  const uint64_t v = word ^ pattern;
  return (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL;
}

// The high bit of each byte of `word` that equals the byte `pattern` repeats, exactly: no carry
// crosses a byte.
uint64_t BytesEqual(uint64_t word, uint64_t pattern) {
  const uint64_t v = word ^ pattern;
  constexpr uint64_t Low7 = 0x7f7f7f7f7f7f7f7fULL;
  return ~(((v & Low7) + Low7) | v) & ~Low7;
}

uint64_t Load8(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

void Store8(uint8_t* p, uint64_t word) { std::memcpy(p, &word, sizeof word); }

// Byte i all ones where bit i of the index is set.
constexpr std::array<uint64_t, 256> ByteMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (uint32_t bits = 0; bits < 256; ++bits)
    for (uint32_t i = 0; i < 8; ++i)
      if (bits & (1u << i)) masks[bits] |= 0xffULL << (8 * i);
  return masks;
}();

// Set bits of a byte.
constexpr std::array<uint8_t, 256> ByteCounts = [] {
  std::array<uint8_t, 256> counts{};
  for (uint32_t bits = 0; bits < 256; ++bits) counts[bits] = static_cast<uint8_t>(CountBits(bits));
  return counts;
}();

}  // namespace

bool SandGrid::BottomHas(int32_t a, int32_t b, int32_t color, int32_t depth) const {
  CheckColor(color);
  if (color == 0) return false;
  a = std::max(a, 0);
  b = std::min(b, W);
  const int32_t top = std::max(0, H - depth);
  const uint8_t c = static_cast<uint8_t>(color);
  if (b - a >= 8) {
    // Eight cells at a time and no branch per row; the last word of a row may overlap the one
    // before it, which only looks at some cells twice.
    const uint64_t pattern = 0x0101010101010101ULL * c;
    uint64_t found = 0;
    if (b - a <= 16) {
      // A strip of the game's boards: a word from each end covers it.
      for (int32_t y = top; y < H; ++y) {
        const uint8_t* row = C.data() + static_cast<size_t>(y) * W;
        found |= AnyByteEqual(Load8(row + a), pattern) | AnyByteEqual(Load8(row + b - 8), pattern);
      }
      return found != 0;
    }
    for (int32_t y = top; y < H; ++y) {
      const uint8_t* row = C.data() + static_cast<size_t>(y) * W;
      int32_t x = a;
      for (; x + 8 <= b; x += 8) found |= AnyByteEqual(Load8(row + x), pattern);
      if (x < b) found |= AnyByteEqual(Load8(row + b - 8), pattern);
    }
    return found != 0;
  }
  for (int32_t y = H - 1; y >= top; --y) {
    const uint8_t* row = C.data() + static_cast<size_t>(y) * W;
    for (int32_t x = a; x < b; ++x)
      if (row[x] == c) return true;
  }
  return false;
}

uint64_t SandGrid::RowColumns(int32_t a, int32_t b, int32_t y, uint64_t pattern) const {
  const uint8_t* row = C.data() + static_cast<size_t>(y) * W;
  // The high bit of each byte, one bit per byte in order.
  const auto bits = [](uint64_t high) { return ((high >> 7) * 0x0102040810204080ULL) >> 56; };
  uint64_t columns = 0;
  if (b - a < 8) {
    for (int32_t x = a; x < b; ++x) columns |= static_cast<uint64_t>(row[x] == (pattern & 0xff)) << (x - a);
    return columns;
  }
  int32_t x = a;
  for (; x + 8 <= b; x += 8) columns |= bits(BytesEqual(Load8(row + x), pattern)) << (x - a);
  if (x < b) columns |= bits(BytesEqual(Load8(row + b - 8), pattern)) << (b - 8 - a);
  return columns;
}

int32_t SandGrid::TakeLowest(int32_t a, int32_t b, int32_t color, int32_t depth, int32_t max, bool fromLeft) {
  if (a < 0 || b > W) throw IndexError("no sand columns " + std::to_string(a) + " to " + std::to_string(b - 1));
  CheckColor(color);
  if (color == 0 || max <= 0 || b <= a) return 0;
  if (b - a > 64) {
    int32_t taken = 0;
    for (int32_t j = 0; j < b - a && taken < max; ++j) taken += TakeBottom(fromLeft ? a + j : b - 1 - j, color, depth);
    return taken;
  }
  // Most strips hold none of the colour: one look at them all first.
  if (!BottomHas(a, b, color, depth)) return 0;
  // Each column's lowest row with the colour, found bottom up a row at a time.
  const uint64_t pattern = 0x0101010101010101ULL * static_cast<uint8_t>(color);
  std::array<int32_t, 64> lowest;
  uint64_t found = 0;
  for (int32_t y = H - 1; y >= std::max(0, H - depth); --y) {
    const uint64_t here = RowColumns(a, b, y, pattern);
    for (uint64_t fresh = here & ~found; fresh; fresh &= fresh - 1) lowest[std::countr_zero(fresh)] = y;
    found |= here;
  }
  int32_t taken = 0;
  for (; found && taken < max; ++taken) {
    const int32_t i = fromLeft ? std::countr_zero(found) : 63 - std::countl_zero(found);
    found &= ~(1ULL << i);
    TakeAt(a + i, lowest[i], color);
  }
  return taken;
}

// A row is done in two passes that give exactly what one grain-by-grain scan gives. A grain with
// an empty cell below falls straight: no other grain can want that cell, since a diagonal slide
// needs the cell beside it empty too. So the straight falls of a row are found 64 columns at a
// time from the occupancy bits. Only a grain resting on sand next to a free pair (an empty cell
// with an empty cell below it) can slide, and whether it does depends on the slides before it:
// those few go one by one in the scan direction, as the scan would take them.
template <bool Odd, int32_t Rule>
int32_t SandGrid::FallRows(int32_t a, int32_t e, int32_t r, int32_t t, int32_t tick) {
  // Locals throughout: a store to a cell may alias anything, so members and the words kept in
  // memory would be loaded again after each one.
  uint8_t* const cells = C.data();
  uint64_t* const bits = occ.data();
  const int32_t w = W;
  const int32_t h = H;
  const int32_t ow = RowWords();
  const uint32_t tickBit = static_cast<uint32_t>(tick) & 1u;
  int32_t moves = 0;
  // Columns of the moves so far, sources and targets together, and the rows they reach.
  int32_t lo = nx0, hi = nx1, my0 = ny0, my1 = ny1;
  const int32_t k0 = a / 64, k1 = e / 64;
  // The scanned columns of the first and the last word.
  const uint64_t firstRange = ~0ULL << (a % 64), lastRange = ~0ULL >> (63 - e % 64);
  const uint64_t lastWordColumns = w % 64 == 0 ? ~0ULL : (1ULL << (w % 64)) - 1;
  for (int32_t i = r; i >= t; --i) {
    uint8_t* const row = cells + static_cast<size_t>(i) * w;
    uint8_t* const below = row + w;
    uint64_t* const rowBits = bits + static_cast<size_t>(i) * ow;
    uint64_t* const belowBits = rowBits + ow;
    // Under Repose 2 a slide also needs the cell under its target empty, except onto the bottom
    // row.
    const bool deepRule = Rule >= 2 && i + 2 < h;
    const int32_t rowMoves = moves;
    // Words in the scan direction, each one's straight falls and then its slides, so every slide
    // sees the slides the scan would have made before it.
    const auto word = [&](int32_t k, uint64_t range) __attribute__((always_inline)) {
      const int32_t base = 64 * k;
      const uint64_t grains = rowBits[k] & range;
      const uint64_t fall = grains & ~belowBits[k];
      // Only a grain resting on sand can slide, and only beside a free pair; outside the grid is
      // never free.
      const uint64_t rest = Rule > 0 ? grains & belowBits[k] : 0;
      uint64_t sliders = 0;
      if (rest) {
        const auto taken = [&](int32_t at) {
          const uint64_t near = rowBits[at] | belowBits[at];
          return deepRule ? near | belowBits[at + ow] : near;
        };
        const uint64_t free = ~taken(k) & (k == ow - 1 ? lastWordColumns : ~0ULL);
        sliders = rest & ((free << 1) | (free >> 1));
        // A grain at either end of the word may slide into the next word's free pair.
        if (rest & (1ULL | 1ULL << 63)) {
          const uint64_t leftEdge = k > 0 ? ~taken(k - 1) >> 63 : 0;
          const uint64_t rightEdge = k + 1 < ow ? ~taken(k + 1) << 63 : 0;
          sliders |= rest & (leftEdge | rightEdge);
        }
      }
      if (fall) {
        // Eight cells at a time where the group lies inside the row: the cells below are empty.
        for (uint64_t m = fall; m;) {
          const int32_t g = std::countr_zero(m) & ~7;
          const int32_t x = base + g;
          const uint64_t group = (m >> g) & 0xff;
          m &= ~(0xffULL << g);
          moves += ByteCounts[group];
          if (x + 8 <= w) {
            const uint64_t mask = ByteMasks[group];
            const uint64_t above = Load8(row + x);
            Store8(below + x, Load8(below + x) | (above & mask));
            Store8(row + x, above & ~mask);
            continue;
          }
          for (uint64_t b = group; b; b &= b - 1) {
            const int32_t cell = x + std::countr_zero(b);
            below[cell] = row[cell];
            row[cell] = 0;
          }
        }
        belowBits[k] |= fall;
        rowBits[k] &= ~fall;
        lo = std::min(lo, base + std::countr_zero(fall));
        hi = std::max(hi, base + 63 - std::countl_zero(fall));
      }
      while (sliders) {
        const int32_t bit = Odd ? 63 - std::countl_zero(sliders) : std::countr_zero(sliders);
        sliders &= ~(1ULL << bit);
        const int32_t x = base + bit;
        // First side +1 when (i + x + Tick) is odd, else -1; then the other.
        const int32_t first = ((static_cast<uint32_t>(i + x) & 1u) ^ tickBit) ? 1 : -1;
        int32_t to = -1;
        for (int32_t s = first, tries = 0; tries < 2; ++tries, s = -s) {
          const int32_t f = x + s;
          if (f < 0 || f >= w || below[f] != 0 || row[f] != 0) continue;
          if (deepRule && below[f + w] != 0) continue;
          to = f;
          break;
        }
        if (to < 0) continue;
        below[to] = row[x];
        row[x] = 0;
        rowBits[k] &= ~(1ULL << bit);
        belowBits[to / 64] |= 1ULL << (to % 64);
        ++moves;
        lo = std::min(lo, std::min(x, to));
        hi = std::max(hi, std::max(x, to));
      }
    };
    // Most falls lie within one word: that case skips the loop and its range masks.
    if (k0 == k1) {
      word(k0, firstRange & lastRange);
    } else {
      for (int32_t n = 0; n <= k1 - k0; ++n) {
        const int32_t k = Odd ? k1 - n : k0 + n;
        word(k, (k == k0 ? firstRange : ~0ULL) & (k == k1 ? lastRange : ~0ULL));
      }
    }
    // Rows run upwards, so the first row with a move is the lowest.
    if (moves != rowMoves) {
      my0 = i;
      my1 = std::max(my1, i + 1);
    }
  }
  nx0 = lo;
  nx1 = hi;
  ny0 = std::min(ny0, my0);
  ny1 = my1;
  return moves;
}

int32_t SandGrid::Fall() {
  if (dx1 < dx0) return 0;
  const int32_t a = std::max(0, dx0 - 1);
  const int32_t e = std::min(W - 1, dx1 + 1);
  const int32_t r = std::min(H - 2, dy1);
  const int32_t t = std::max(0, dy0 - 1);
  nx0 = None;
  nx1 = -1;
  ny0 = None;
  ny1 = -1;
  int32_t moves = 0;
  if (r >= t && a <= e) {
    using Rows = int32_t (SandGrid::*)(int32_t, int32_t, int32_t, int32_t, int32_t);
    static constexpr Rows ByRule[2][3] = {
        {&SandGrid::FallRows<false, 0>, &SandGrid::FallRows<false, 1>, &SandGrid::FallRows<false, 2>},
        {&SandGrid::FallRows<true, 0>, &SandGrid::FallRows<true, 1>, &SandGrid::FallRows<true, 2>}};
    const int32_t tick = Tick;
    moves = (this->*ByRule[tick & 1][std::clamp(Repose, 0, 2)])(a, e, r, t, tick);
  }
  dx0 = nx0;
  dx1 = nx1;
  dy0 = ny0;
  dy1 = ny1;
  if (moves > 0) {
    Tick = static_cast<int32_t>(static_cast<uint32_t>(Tick) + 1u);
    ++changes.n;
  }
  return moves;
}

uint64_t SandGrid::Hash() const {
  constexpr uint64_t Prime = 0x100000001b3ULL;
  // An empty cell only multiplies, so eight empty cells are one multiply by Prime^8: the same
  // value without the long chain of dependent multiplies across the emptied part of the heap.
  constexpr uint64_t Prime8 = [] {
    uint64_t p = 1;
    for (int i = 0; i < 8; ++i) p *= Prime;
    return p;
  }();
  uint64_t h = 0x14650fb0739d0383ULL;
  const uint8_t* cells = C.data();
  const size_t n = C.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (Load8(cells + i) == 0) {
      h *= Prime8;
      continue;
    }
    for (size_t k = i; k < i + 8; ++k) h = (h ^ cells[k]) * Prime;
  }
  for (; i < n; ++i) h = (h ^ cells[i]) * Prime;
  return h;
}
