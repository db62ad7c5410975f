#include "solve/DrainSearch.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

uint64_t Bit(int32_t cell) { return uint64_t{1} << cell; }

// One movable jar on a board of at most 64 cells, by anchor cell: the cells it covers, the
// anchors where its shape lies inside the board, and those where it would drain.
struct Mover {
  int32_t Id = 0;
  std::vector<int32_t> Offsets;  // dx + dy * cols per cell
  std::vector<uint64_t> Cover;
  uint64_t Inside = 0;
  uint64_t Draining = 0;
};

// The movable jars over everything that stays put, and the anchors each can slide to in an
// arrangement (one anchor cell per mover).
class Slides {
 public:
  Slides(const Round& s, std::vector<uint8_t>& first) : cols(s.Board.Cols) {
    const ::Board& board = s.Board;
    const int32_t rows = board.Rows, cells = cols * rows;
    for (int32_t i = 0; i < cells; ++i) {
      if (board.Occ[i] != ::Board::Empty) fixed |= Bit(i);
      if (i % cols != 0) notFirstCol |= Bit(i);
      if (i % cols != cols - 1) notLastCol |= Bit(i);
    }
    for (const Piece& p : board.Pieces) {
      if (!p.Alive || p.Full() || p.Frozen() || p.Size() == 0) continue;
      Mover m;
      m.Id = p.Id;
      m.Cover.assign(cells, 0);
      for (int32_t i = 0; i < p.Size(); ++i) m.Offsets.push_back(p.Dx()[i] + p.Dy()[i] * cols);
      for (int32_t a = 0; a < cells; ++a) {
        const int32_t x = a % cols, y = a / cols;
        if (x + p.Width() > cols || y + p.Height() > rows) continue;
        m.Inside |= Bit(a);
        for (int32_t o : m.Offsets) m.Cover[a] |= Bit(a + o);
        if (s.WouldDrain(p, x, y)) m.Draining |= Bit(a);
      }
      const int32_t home = p.X + p.Y * cols;
      fixed &= ~m.Cover[home];
      first.push_back(static_cast<uint8_t>(home));
      movers.push_back(std::move(m));
    }
  }

  int32_t Count() const { return static_cast<int32_t>(movers.size()); }
  const Mover& operator[](int32_t m) const { return movers[m]; }
  bool AnyDrain() const {
    for (const Mover& m : movers) {
      if (m.Draining != 0) return true;
    }
    return false;
  }
  Step StepTo(int32_t m, int32_t cell) const { return Step{movers[m].Id, cell % cols, cell / cols}; }

  uint64_t Occupied(const uint8_t* at) const {
    uint64_t occupied = fixed;
    for (int32_t m = 0; m < Count(); ++m) occupied |= movers[m].Cover[at[m]];
    return occupied;
  }

  // The anchors mover m reaches from its own, one cell at a time through places it fits.
  uint64_t Region(const uint8_t* at, uint64_t occupied, int32_t m) const {
    const Mover& mover = movers[m];
    const uint64_t free = ~(occupied & ~mover.Cover[at[m]]);
    uint64_t fit = mover.Inside;
    for (int32_t o : mover.Offsets) fit &= free >> o;
    uint64_t region = Bit(at[m]), before = 0;
    while (region != before) {
      before = region;
      region |= (((region << 1) & notFirstCol) | ((region >> 1) & notLastCol) | (region << cols) | (region >> cols)) & fit;
    }
    return region;
  }

 private:
  int32_t cols;
  uint64_t fixed = 0, notFirstCol = 0, notLastCol = 0;
  std::vector<Mover> movers;
};

// A random 64-bit key per (mover, anchor): an arrangement's hash changes in O(1) per move.
uint64_t Key(size_t index) {
  uint64_t z = 0x9e3779b97f4a7c15ULL * (index + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Every arrangement seen, one byte per mover, in discovery order (which is also the breadth-first
// queue), indexed by hash with open addressing.
class Arrangements {
 public:
  Arrangements(int32_t movers, int32_t cells, const std::vector<uint8_t>& first)
      : movers(movers), cells(cells), anchors(first), slots(1024, 0) {
    for (size_t i = 0; i < static_cast<size_t>(movers) * cells; ++i) keys.push_back(Key(i));
    slots[Slot(Hash(At(0)))] = 1;
  }

  int32_t Count() const { return count; }
  const uint8_t* At(int32_t index) const { return anchors.data() + static_cast<size_t>(index) * movers; }

  uint64_t Hash(const uint8_t* a) const {
    uint64_t h = 0;
    for (int32_t m = 0; m < movers; ++m) h ^= KeyOf(m, a[m]);
    return h;
  }
  uint64_t Moved(uint64_t hash, int32_t mover, int32_t from, int32_t to) const {
    return hash ^ KeyOf(mover, from) ^ KeyOf(mover, to);
  }

  // Arrangement `from` with mover's anchor at `to`, hashing to `hash`: stored when new and
  // `room` allows; `full` is raised when a new one found no room.
  void Add(int32_t from, int32_t mover, int32_t to, uint64_t hash, bool room, bool& full) {
    const size_t mask = slots.size() - 1;
    size_t i = Slot(hash);
    for (; slots[i] != 0; i = (i + 1) & mask) {
      if (Differs(At(slots[i] - 1), At(from), mover, to) == 0) return;
    }
    if (!room) {
      full = true;
      return;
    }
    const size_t end = anchors.size();
    anchors.resize(end + movers);
    std::memcpy(anchors.data() + end, At(from), movers);
    anchors[end + mover] = static_cast<uint8_t>(to);
    slots[i] = static_cast<uint32_t>(++count);
    if (static_cast<size_t>(count) * 4 > slots.size() * 3) Grow();
  }

  // How many movers stand elsewhere in `a` than in `b` with mover's anchor at `to`.
  int32_t Differs(const uint8_t* a, const uint8_t* b, int32_t mover, int32_t to) const {
    int32_t n = 0;
    for (int32_t m = 0; m < movers; ++m) n += a[m] != (m == mover ? to : b[m]) ? 1 : 0;
    return n;
  }

 private:
  uint64_t KeyOf(int32_t mover, int32_t anchor) const { return keys[static_cast<size_t>(mover) * cells + anchor]; }
  size_t Slot(uint64_t h) const { return static_cast<size_t>(h ^ (h >> 32)) & (slots.size() - 1); }

  void Grow() {
    slots.assign(slots.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (int32_t index = 0; index < count; ++index) {
      size_t i = Slot(Hash(At(index)));
      while (slots[i] != 0) i = (i + 1) & mask;
      slots[i] = static_cast<uint32_t>(index + 1);
    }
  }

  int32_t movers, cells;
  int32_t count = 1;
  std::vector<uint64_t> keys;
  std::vector<uint8_t> anchors;
  std::vector<uint32_t> slots;  // arrangement index + 1, 0 free
};

// The moves from the searched arrangement to arrangement `index` of the last layer begun, then
// `last`: walked back a layer at a time, where some arrangement is one slide away.
std::vector<Step> PathBack(const Arrangements& seen, const Slides& slides, const std::vector<int32_t>& layerStart,
                           int32_t index, Step last) {
  std::vector<Step> path{last};
  int32_t at = index;
  for (size_t d = layerStart.size() - 2; d-- > 0;) {
    const uint8_t* a = seen.At(at);
    for (int32_t before = layerStart[d]; before < layerStart[d + 1]; ++before) {
      const uint8_t* b = seen.At(before);
      int32_t moved = 0;
      while (a[moved] == b[moved]) ++moved;
      if (seen.Differs(a, b, moved, a[moved]) != 0) continue;
      if (!(slides.Region(b, slides.Occupied(b), moved) & Bit(a[moved]))) continue;
      path.insert(path.begin(), slides.StepTo(moved, a[moved]));
      at = before;
      break;
    }
  }
  return path;
}

}  // namespace

DrainSearch::Result DrainSearch::Run(const Round& s) const {
  Result result;
  for (const Piece& p : s.Board.Pieces) {
    if (p.Alive && s.WouldDrain(p, p.X, p.Y)) {
      result.Verdict = Outcome::Drains;
      return result;
    }
  }
  const int32_t cols = s.Board.Cols, cells = cols * s.Board.Rows;
  if (cells > MaxCells) return result;
  std::vector<uint8_t> first;
  const Slides slides(s, first);
  result.States = 1;
  if (!slides.AnyDrain()) {
    result.Verdict = Outcome::Stuck;
    return result;
  }

  const int32_t movers = slides.Count();
  Arrangements seen(movers, cells, first);
  // Breadth-first: layer d holds the arrangements d moves away, from layerStart[d] on.
  std::vector<int32_t> layerStart{0, 1};
  // A run of arrangements is checked for a drain before any of them is expanded, so the
  // arrangement that drains is the same first one in order, and the next layer is not built in
  // vain up to it. The regions found by the check serve the expansion.
  const int32_t run = std::max<int32_t>(1, MaxRunRegions / movers);
  std::vector<uint64_t> regions;
  bool full = false;
  for (size_t d = 0; layerStart[d] < layerStart[d + 1]; ++d) {
    for (int32_t begin = layerStart[d], end = begin; begin < layerStart[d + 1]; begin = end) {
      end = std::min(layerStart[d + 1], begin + run);
      regions.resize(static_cast<size_t>(end - begin) * movers);
      for (int32_t index = begin; index < end; ++index) {
        const uint64_t occupied = slides.Occupied(seen.At(index));
        uint64_t* region = regions.data() + static_cast<size_t>(index - begin) * movers;
        for (int32_t m = 0; m < movers; ++m) {
          region[m] = slides.Region(seen.At(index), occupied, m);
          if (const uint64_t drains = region[m] & slides[m].Draining) {
            result.Path = PathBack(seen, slides, layerStart, index, slides.StepTo(m, std::countr_zero(drains)));
            result.Verdict = Outcome::Drains;
            result.States = seen.Count();
            return result;
          }
        }
      }
      for (int32_t index = begin; index < end; ++index) {
        const uint64_t hash = seen.Hash(seen.At(index));
        const uint64_t* region = regions.data() + static_cast<size_t>(index - begin) * movers;
        for (int32_t m = 0; m < movers; ++m) {
          const int32_t home = seen.At(index)[m];
          for (uint64_t rest = region[m] & ~Bit(home); rest != 0; rest &= rest - 1) {
            const int32_t cell = std::countr_zero(rest);
            seen.Add(index, m, cell, seen.Moved(hash, m, home, cell), seen.Count() < MaxStates, full);
          }
        }
      }
    }
    layerStart.push_back(seen.Count());
  }
  result.States = seen.Count();
  result.Verdict = full ? Outcome::Unknown : Outcome::Stuck;
  return result;
}
