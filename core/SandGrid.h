#pragma once
// The heap of coloured sand above the board: W x H cells, row 0 at the top, row H - 1 resting on
// the intake row; 0 is empty, 1..9 a colour. Grains only leave (from the bottom of a column, or
// every grain of one colour), and Fall moves each grain at most one cell down per call. Fall
// scans only the dirty rectangle (everything emptied or filled since the last fall) widened by
// one column each side and one row on top, so a quiet heap costs nothing, and it finds the
// grains that move from a bit per cell, 64 columns at a time. Tick and the dirty
// rectangle are state: a copy continues exactly as its source would.
// Grains, PerColor and the occupancy bits the fall works on agree with C after every operation;
// whoever writes C by hand calls Recount. Changes() tells a caller whether the cells may differ
// from when it last looked.

#include <array>
#include <cstdint>
#include <vector>

class Picture;

class SandGrid {
 public:
  int32_t W = 0;
  int32_t H = 0;
  std::vector<uint8_t> C;  // row-major, (x, y) at x + y * W
  int32_t Tick = 0;        // falls that moved something; its parity sets the next scan direction
  // Diagonal rule for every grid: 0 straight down only, 1 also diagonally (the game's),
  // 2 diagonally only onto a cell with nothing below it or in the bottom row.
  static inline int32_t Repose = 1;
  std::array<int32_t, 10> PerColor{};

  // All cells empty; the dirty rectangle covers the whole grid so the first fall scans it all.
  SandGrid(int32_t w, int32_t h);
  // A grid holding the picture's cells. A cell above 9 throws IndexError.
  static SandGrid FromPicture(const Picture& picture);

  SandGrid Clone() const;
  // Copies C, Tick, Grains, PerColor and the dirty rectangle of a grid of the same size.
  void CopyFrom(const SandGrid& other);
  // Recomputes PerColor and Grains from C; a cell above 9 throws IndexError and changes nothing.
  void Recount();

  int32_t Grains() const { return grains; }
  // Grows with every operation that changes a cell (and with Recount, CopyFrom and assignment),
  // so one grid never shows the same count twice with different cells.
  uint64_t Changes() const { return changes.n; }
  int32_t At(int32_t x, int32_t y) const;
  int32_t Count(int32_t color) const;  // by a full scan
  bool Quiet() const { return dx1 < dx0; }
  // The dirty rectangle as {x0, x1, y0, y1}, inclusive; x1 < x0 when empty.
  std::array<int32_t, 4> Dirty() const { return {dx0, dx1, dy0, dy1}; }
  void Mark(int32_t x, int32_t y);
  void MarkNext(int32_t x, int32_t y);

  // Takes the lowest grain of `color` in column x within the lowest `depth` rows; whatever lies
  // below it does not matter. Colour 0 takes nothing; a column outside the grid or a colour
  // outside 0..9 throws IndexError.
  bool TakeBottom(int32_t x, int32_t color, int32_t depth);
  // TakeBottom on every column of [a, b) in turn, left to right or right to left, until `max`
  // grains are taken; returns the number taken. Columns outside the grid throw IndexError.
  int32_t TakeLowest(int32_t a, int32_t b, int32_t color, int32_t depth, int32_t max, bool fromLeft);
  // Takes up to `max` grains of `color`, from the last cell index back to the first, appending
  // their indices to `taken` when given. Returns the number taken.
  int32_t TakeAll(int32_t color, int32_t max, std::vector<int32_t>* taken = nullptr);
  // Whether a grain of `color` lies in columns [a, b) within the lowest `depth` rows.
  bool BottomHas(int32_t a, int32_t b, int32_t color, int32_t depth) const;

  // One step of the falling rule; returns the number of grains moved.
  int32_t Fall();

  // 64-bit FNV-1a over the cells, from 0x14650fb0739d0383.
  uint64_t Hash() const;

 private:
  static constexpr int32_t None = 2147483647;
  static void CheckColor(int32_t color);
  // Empties the grain of `color` at (x, y), keeping the counts, bits and marks.
  void TakeAt(int32_t x, int32_t y, int32_t color);
  // The columns of [a, b), at most 64 of them, whose cell in row y holds the colour `pattern`
  // repeats in every byte: bit i for column a + i.
  uint64_t RowColumns(int32_t a, int32_t b, int32_t y, uint64_t pattern) const;
  // The fall over rows r up to t and columns a..e, under diagonal rule `Rule` (Repose).
  template <bool Odd, int32_t Rule>
  int32_t FallRows(int32_t a, int32_t e, int32_t r, int32_t t, int32_t tick);

  int32_t RowWords() const { return (W + 63) / 64; }
  void SetOccupied(int32_t x, int32_t y, bool occupied);

  // Copies keep the count; assigning moves it past both grids' counts, so a count seen on this
  // grid before never comes back with other cells.
  struct ChangeCount {
    uint64_t n = 0;
    ChangeCount() = default;
    ChangeCount(const ChangeCount&) = default;
    ChangeCount& operator=(const ChangeCount& other) {
      n = (n > other.n ? n : other.n) + 1;
      return *this;
    }
  };

  int32_t grains = 0;
  ChangeCount changes;
  std::vector<uint64_t> occ;  // a bit per cell, RowWords() words a row: set where C is not 0
  int32_t dx0 = None, dx1 = -1, dy0 = None, dy1 = -1;
  int32_t nx0 = None, nx1 = -1, ny0 = None, ny1 = -1;
};
