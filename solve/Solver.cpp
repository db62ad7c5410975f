#include "solve/Solver.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>
#include <numeric>
#include <unordered_set>

#include "core/Balance.h"
#include "core/Bits.h"

namespace {

// Best first: jars completed, then grains drained, then the shorter path.
bool Better(const Solver::Candidate& a, const Solver::Candidate& b) {
  if (a.Completed != b.Completed) return a.Completed > b.Completed;
  if (a.Drained != b.Drained) return a.Drained > b.Drained;
  return a.Path.size() < b.Path.size();
}

bool Movable(const Piece& p) { return p.Alive && !p.Full() && !p.Frozen(); }

int32_t Count(const std::vector<Step>& path) { return static_cast<int32_t>(path.size()); }

// Board::Reachable with reused buffers and bit masks: the same breadth-first search in the same
// order (right, left, down, up), for the candidate search's inner loop. Boards of up to 64 cells
// test fits on a mask of anchors computed once per jar; larger ones fall back to Board::Fits.
class Reach {
 public:
  // Occupied cells (jars and stones) of a board of at most 64 cells.
  static uint64_t Occupied(const ::Board& b) {
    uint64_t m = 0;
    for (size_t i = 0; i < b.Occ.size(); ++i) {
      if (b.Occ[i] != ::Board::Empty) m |= uint64_t{1} << i;
    }
    return m;
  }

  const std::vector<int32_t>& Of(const ::Board& b, const Piece& p, uint64_t occupied) {
    out.clear();
    if (!p.Alive) return out;
    const int32_t cols = b.Cols, rows = b.Rows;
    const int32_t n = cols * rows;
    if (p.Frozen()) {
      out.push_back(p.X + p.Y * cols);
      return out;
    }
    if (n > 64) {
      out = b.Reachable(p);
      return out;
    }
    int32_t maxX = cols - 1, maxY = rows - 1;
    if (p.Size() > 0) {
      maxX = cols - 1 - *std::max_element(p.Dx().begin(), p.Dx().end());
      maxY = rows - 1 - *std::max_element(p.Dy().begin(), p.Dy().end());
    }
    const uint64_t all = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    uint64_t own = 0;
    for (int32_t i = 0; i < p.Size(); ++i) own |= uint64_t{1} << (p.X + p.Dx()[i] + (p.Y + p.Dy()[i]) * cols);
    const uint64_t free = ~(occupied & ~own) & all;
    uint64_t anchors = 0;
    for (int32_t y = 0; y <= maxY; ++y) {
      for (int32_t x = 0; x <= maxX; ++x) anchors |= uint64_t{1} << (x + y * cols);
    }
    for (int32_t i = 0; i < p.Size(); ++i) anchors &= free >> (p.Dx()[i] + p.Dy()[i] * cols);
    const int32_t start = p.X + p.Y * cols;
    uint64_t seen = uint64_t{1} << start;
    out.push_back(start);
    auto consider = [&](int32_t at) {
      const uint64_t bit = uint64_t{1} << at;
      if ((seen & bit) || !(anchors & bit)) return;
      seen |= bit;
      out.push_back(at);
    };
    for (size_t head = 0; head < out.size(); ++head) {
      const int32_t at = out[head];
      const int32_t x = at % cols, y = at / cols;
      if (x + 1 < cols) consider(at + 1);
      if (x > 0) consider(at - 1);
      if (y + 1 < rows) consider(at + cols);
      if (y > 0) consider(at - cols);
    }
    return out;
  }

 private:
  std::vector<int32_t> out;
};

// A set of 64-bit keys with open addressing, for the search's well-mixed hashes: far fewer cache
// misses than a node-based set on the hot path.
class FlatSet {
 public:
  explicit FlatSet(size_t capacity = 1024) : slots(capacity, 0), mask(capacity - 1) {}
  // True when the key was new.
  bool Insert(uint64_t key) {
    if (key == 0) {
      const bool fresh = !hasZero;
      hasZero = true;
      return fresh;
    }
    if ((count + 1) * 2 > mask + 1) Grow();
    return Place(key);
  }
  // Empty again, keeping the room it has grown to.
  void Clear() {
    std::fill(slots.begin(), slots.end(), 0);
    count = 0;
    hasZero = false;
  }

 private:
  bool Place(uint64_t key) {
    uint64_t* const at = slots.data();
    for (size_t i = (key ^ (key >> 29)) & mask;; i = (i + 1) & mask) {
      if (at[i] == key) return false;
      if (at[i] == 0) {
        at[i] = key;
        ++count;
        return true;
      }
    }
  }
  void Grow() {
    std::vector<uint64_t> old(slots.size() * 2, 0);
    old.swap(slots);
    mask = slots.size() - 1;
    count = 0;
    for (uint64_t k : old) {
      if (k != 0) Place(k);
    }
  }
  std::vector<uint64_t> slots;
  size_t mask;  // slots.size() - 1, the size being a power of two
  size_t count = 0;
  bool hasZero = false;
};

// A configuration of the compact candidate search, 24 bytes: a search writes some 1500 of them.
struct CompactNode {
  int32_t parent;  // a starting configuration holds -1 - the index of its root path
  int16_t piece;   // the step that made it from its parent: the jar and the cell it moved to
  int8_t cell;
  int8_t depth;
  uint64_t occupied;
  uint64_t hash;
};

// The compact candidate search's buffers, one set per running search and reused: a hint runs
// dozens of searches, and allocating and zeroing these for each one was a fair share of its time.
struct CompactScratch {
  std::vector<uint64_t> cover, valid, drainMask, found;
  std::vector<int32_t> movers;  // the jars the search moves, in list order
  std::vector<int32_t> open;    // those of them with a draining anchor still without its candidate
  std::vector<std::vector<int32_t>> offsets;
  std::vector<int32_t> colOf, rowOf;
  std::vector<CompactNode> nodes;
  // Per node and jar, grown as needed and never shrunk or cleared (a search writes an entry
  // before it reads it): the jar's anchor, the anchors it can reach, and where its visiting
  // order starts in orders.
  std::vector<int16_t> anchors;
  struct Seen {
    uint64_t region = 0;   // 0: unknown
    int32_t orderAt = -1;  // -1: unknown
  };
  std::vector<Seen> seen;
  std::vector<int8_t> orders;
  FlatSet hashes{4096};

  // Room in both per-node buffers for `nodes` nodes of `jars` jars.
  void Room(size_t nodes, int32_t jars) {
    const size_t n = nodes * static_cast<size_t>(jars);
    if (anchors.size() < n) anchors.resize(std::max(n, anchors.size() * 2));
    if (seen.size() < n) seen.resize(std::max(n, seen.size() * 2));
  }

  // A set lent to one search at a time and kept for the next, whichever thread runs it: the
  // game starts a thread for every hint, and buffers grown anew on each, in fresh pages, were
  // half of a hint's page faults.
  class Loan {
   public:
    Loan() {
      const std::lock_guard<std::mutex> lock(SpareLock());
      std::vector<std::unique_ptr<CompactScratch>>& spare = Spare();
      if (spare.empty()) {
        lent = std::make_unique<CompactScratch>();
      } else {
        lent = std::move(spare.back());
        spare.pop_back();
      }
    }
    ~Loan() {
      const std::lock_guard<std::mutex> lock(SpareLock());
      Spare().push_back(std::move(lent));
    }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    CompactScratch& operator*() const { return *lent; }

   private:
    static std::mutex& SpareLock() {
      static std::mutex m;
      return m;
    }
    static std::vector<std::unique_ptr<CompactScratch>>& Spare() {
      static std::vector<std::unique_ptr<CompactScratch>> sets;
      return sets;
    }
    std::unique_ptr<CompactScratch> lent;
  };

  // The random key of every (jar, anchor) slot below `slots`; a fixed sequence, so the same
  // board always hashes the same.
  const uint64_t* Zobrist(size_t slots) {
    while (zobrist.size() < slots) {
      uint64_t z = 0x9e3779b97f4a7c15ULL * (zobrist.size() + 2);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      zobrist.push_back(z ^ (z >> 31));
    }
    return zobrist.data();
  }

 private:
  std::vector<uint64_t> zobrist;
};

// Board::Hash of `b` as it would be after moving p's anchor to cell `to`, without touching b.
// Must stay the same function as Board::Hash (tests compare the two).
uint64_t HashAfterMove(const ::Board& b, const Piece& p, int32_t to, std::vector<int32_t>& scratch) {
  constexpr uint64_t Prime = 0x100000001b3ULL;
  scratch = b.Occ;
  const int32_t from = p.X + p.Y * b.Cols;
  for (int32_t i = 0; i < p.Size(); ++i) scratch[from + p.Dx()[i] + p.Dy()[i] * b.Cols] = ::Board::Empty;
  for (int32_t i = 0; i < p.Size(); ++i) scratch[to + p.Dx()[i] + p.Dy()[i] * b.Cols] = p.Id;
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int32_t v : scratch) h = (h ^ static_cast<uint64_t>(static_cast<int64_t>(v) + 3)) * Prime;
  for (const Piece& q : b.Pieces) {
    if (q.Lock > 0) h = (h ^ static_cast<uint64_t>(static_cast<int64_t>(q.Lock) + 7 * static_cast<int64_t>(q.Id) + 101)) * Prime;
  }
  return h;
}

}  // namespace

uint64_t Solver::HashAfterMoveForTest(const ::Board& b, const Piece& p, int32_t x, int32_t y) {
  std::vector<int32_t> scratch;
  return HashAfterMove(b, p, x + y * b.Cols, scratch);
}

std::vector<int32_t> Solver::ReachableForTest(const ::Board& b, const Piece& p) {
  Reach reach;
  return reach.Of(b, p, b.Cols * b.Rows <= 64 ? Reach::Occupied(b) : 0);
}

Solver::Solver() = default;

int64_t Solver::Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t Solver::DeadlineIn(double seconds) { return Now() + static_cast<int64_t>(seconds * 1e9); }

bool Solver::Late() const { return Deadline > 0 && Now() > Deadline; }

uint64_t Solver::IntakeMask(const Piece& p, int32_t x, int32_t y) {
  uint64_t mask = 0;
  const auto& dx = p.Dx();
  const auto& dy = p.Dy();
  for (size_t i = 0; i < dx.size(); ++i) {
    const int32_t col = x + dx[i];
    if (dy[i] + y == 0 && col >= 0 && col < 64) mask |= uint64_t{1} << col;
  }
  return mask;
}

void Solver::SinkPiece(const Round& s, Board& board, Piece& p, std::vector<Step>& path) {
  int32_t bestRow = p.Y;
  bool found = false;
  int32_t bestX = 0, bestY = 0, bestDistance = 0;
  for (int32_t cell : board.Reachable(p)) {
    const int32_t x = cell % board.Cols;
    const int32_t y = cell / board.Cols;
    if (s.WouldDrain(p, x, y)) continue;
    const int32_t distance = std::abs(x - p.X);
    if (y > bestRow) {
      bestRow = y;
      found = true;
      bestX = x;
      bestY = y;
      bestDistance = distance;
    } else if (y == bestRow && found && distance < bestDistance) {
      bestX = x;
      bestY = y;
      bestDistance = distance;
    }
  }
  if (found && bestY > p.Y) {
    board.Move(p, bestX, bestY);
    path.push_back(Step{p.Id, bestX, bestY});
  }
}

std::vector<Solver::Config> Solver::Roots(const Round& s) const {
  std::vector<Config> roots;
  {
    Config first{s.Board.Clone(), {}, 0};
    for (Piece& p : first.Board.Pieces) {
      if (p.Alive && !p.Frozen() && p.TouchesIntake(p.Y)) SinkPiece(s, first.Board, p, first.Path);
    }
    if (!first.Path.empty()) roots.push_back(std::move(first));
  }
  {
    Config second{s.Board.Clone(), {}, 0};
    for (int pass = 0; pass < 3; ++pass) {
      std::vector<Piece*> order;
      for (Piece& p : second.Board.Pieces) order.push_back(&p);
      // Lowest bottom edge on the board first (rows count downward).
      std::stable_sort(order.begin(), order.end(),
                       [](const Piece* a, const Piece* b) { return a->Y + a->Height() > b->Y + b->Height(); });
      const size_t before = second.Path.size();
      for (Piece* p : order) {
        if (p->Alive && !p->Frozen()) SinkPiece(s, second.Board, *p, second.Path);
      }
      if (second.Path.size() == before) break;
    }
    if (!second.Path.empty()) roots.push_back(std::move(second));
  }
  return roots;
}

std::vector<Solver::Candidate> Solver::Candidates(const Round& s) const {
  if (CompactSearch && s.Board.Cols * s.Board.Rows <= 64 && s.Board.Cols > 0) return CompactCandidates(s);
  return BoardCandidates(s);
}

std::vector<Solver::Candidate> Solver::BoardCandidates(const Round& s) const {
  std::vector<Candidate> list;
  std::unordered_set<uint64_t> keys;
  std::unordered_set<uint64_t> hashes{s.Board.Hash()};
  // The searched position's own board is read in place; every other configuration owns a clone.
  struct Queued {
    std::unique_ptr<Config> own;
    const ::Board* board;
    const std::vector<Step>* path;
    int32_t depth;
  };
  static const std::vector<Step> noPath;
  std::deque<Queued> queue;
  queue.push_back({nullptr, &s.Board, &noPath, 0});
  for (Config& root : Roots(s)) {
    if (!hashes.insert(root.Board.Hash()).second) continue;
    auto own = std::make_unique<Config>(std::move(root));
    const ::Board* board = &own->Board;
    const std::vector<Step>* path = &own->Path;
    queue.push_back({std::move(own), board, path, 0});
  }
  // Whether a jar drains at an anchor depends only on the jar and s's sand, never on where the
  // other jars stand: remember it per (jar, anchor). 0 unknown, 1 no, 2 yes.
  const int32_t cells = s.Board.Cols * s.Board.Rows;
  std::vector<uint8_t> drains(s.Board.Pieces.size() * static_cast<size_t>(cells), 0);
  // A configuration is hashed before it is built, and cloned only when new.
  std::vector<int32_t> scratch;
  Reach reach;
  int32_t taken = 0;
  while (!queue.empty() && taken < MaxStates) {
    Queued config = std::move(queue.front());
    queue.pop_front();
    ++taken;
    const ::Board& board = *config.board;
    const uint64_t occupied = cells <= 64 ? Reach::Occupied(board) : 0;
    for (const Piece& p : board.Pieces) {
      if (!Movable(p)) continue;
      const int32_t home = p.X + p.Y * board.Cols;
      for (int32_t cell : reach.Of(board, p, occupied)) {
        if (cell == home) continue;
        const int32_t x = cell % board.Cols;
        const int32_t y = cell / board.Cols;
        uint8_t& known = drains[static_cast<size_t>(p.Id) * cells + cell];
        if (known == 0) known = s.WouldDrain(p, x, y) ? 2 : 1;
        if (known == 2) {
          const uint64_t key = static_cast<uint64_t>(x) | (static_cast<uint64_t>(p.Id) << 16) |
                               (IntakeMask(p, x, y) << 8);
          if (keys.insert(key).second) {
            Candidate c;
            c.Path = *config.path;
            c.Path.push_back(Step{p.Id, x, y});
            c.Piece = p.Id;
            list.push_back(std::move(c));
          }
        } else if (config.depth + 1 < MaxDepth) {
          if (!hashes.insert(HashAfterMove(board, p, cell, scratch)).second) continue;
          auto next = std::make_unique<Config>(Config{board.Clone(), *config.path, config.depth + 1});
          next->Board.Move(next->Board.Get(p.Id), x, y);
          next->Path.push_back(Step{p.Id, x, y});
          const ::Board* nb = &next->Board;
          const std::vector<Step>* np = &next->Path;
          const int32_t depth = next->Depth;
          queue.push_back({std::move(next), nb, np, depth});
        }
      }
    }
  }
  return list;
}

// The same breadth-first search over configurations as BoardCandidates, on a compact form: a
// configuration is the anchor of every jar plus a 64-bit occupancy mask, linked to its parent by
// the step that made it, and configurations are told apart by a Zobrist hash of the anchors
// (arrangements that Board::Hash tells apart, up to 64-bit collisions; seals do not change
// during the search). Visits, keys and first paths come out in the same order.
std::vector<Solver::Candidate> Solver::CompactCandidates(const Round& s) const {
  const ::Board& base = s.Board;
  const int32_t cols = base.Cols, rows = base.Rows, cells = cols * rows;
  const int32_t jars = static_cast<int32_t>(base.Pieces.size());
  // A node keeps its jar and its depth in 16 and 8 bits.
  if (jars > INT16_MAX || MaxDepth > INT8_MAX) return BoardCandidates(s);
  const uint64_t all = cells == 64 ? ~uint64_t{0} : (uint64_t{1} << cells) - 1;
  const size_t slots = static_cast<size_t>(jars) * cells;
  const CompactScratch::Loan loan;
  CompactScratch& w = *loan;

  // Per jar: the cells it covers at each anchor (0 where it does not fit inside the board),
  // its cell offsets, and a random key per anchor.
  w.cover.assign(slots, 0);
  w.valid.assign(jars, 0);
  const uint64_t* zobrist = w.Zobrist(slots);
  w.offsets.resize(jars);
  for (int32_t j = 0; j < jars; ++j) {
    const Piece& p = base.Pieces[j];
    std::vector<int32_t>& offsets = w.offsets[j];
    offsets.clear();
    int32_t width = 1, height = 1;
    for (int32_t i = 0; i < p.Size(); ++i) {
      offsets.push_back(p.Dx()[i] + p.Dy()[i] * cols);
      width = std::max(width, p.Dx()[i] + 1);
      height = std::max(height, p.Dy()[i] + 1);
    }
    for (int32_t a = 0; a < cells; ++a) {
      const int32_t x = a % cols, y = a / cols;
      if (x + width > cols || y + height > rows) continue;
      w.valid[j] |= uint64_t{1} << a;
      uint64_t m = 0;
      for (int32_t o : offsets) m |= uint64_t{1} << (a + o);
      w.cover[static_cast<size_t>(j) * cells + a] = m;
    }
  }
  uint64_t firstCol = 0, lastCol = 0;
  for (int32_t y = 0; y < rows; ++y) {
    firstCol |= uint64_t{1} << (y * cols);
    lastCol |= uint64_t{1} << (y * cols + cols - 1);
  }
  const uint64_t notFirstCol = all & ~firstCol, notLastCol = all & ~lastCol;
  // The anchors reachable from the anchors in `region` through those in `fit`.
  auto fill = [&](uint64_t region, uint64_t fit) {
    for (uint64_t before = 0; region != before;) {
      before = region;
      region |= (((region << 1) & notFirstCol) | ((region >> 1) & notLastCol) | (region << cols) | (region >> cols)) & fit;
    }
    return region;
  };
  // What no search move can shift: stones and the jars that never move.
  uint64_t fixed = 0;
  for (int32_t i = 0; i < cells; ++i) {
    const int32_t at = base.Occ[i];
    if (at != ::Board::Empty && (at < 0 || !Movable(base.Pieces[at]))) fixed |= uint64_t{1} << i;
  }
  // A jar drains only with its anchor in row 0 (offsets are never negative): per jar, the row-0
  // anchors where it would drain against s's sand and it could ever reach (with only what never
  // moves in its way). A candidate's key (jar, column, intake columns covered) stands for one jar
  // at one row-0 anchor, so `found` marks the keys taken. Once every such anchor has its
  // candidate, the rest of the search cannot add one.
  int32_t outstanding = 0;
  w.movers.clear();
  w.drainMask.assign(jars, 0);
  w.found.assign(jars, 0);
  for (int32_t j = 0; j < jars; ++j) {
    const Piece& p = base.Pieces[j];
    if (!Movable(p)) continue;
    w.movers.push_back(j);
    for (int32_t a = 0; a < cols; ++a) {
      if (!(w.valid[j] & (uint64_t{1} << a))) continue;
      if (s.WouldDrain(p, a, 0)) w.drainMask[j] |= uint64_t{1} << a;
    }
    if (w.drainMask[j] == 0) continue;
    uint64_t fit = w.valid[j];
    for (int32_t o : w.offsets[j]) fit &= ~fixed >> o;
    w.drainMask[j] &= fill(uint64_t{1} << (p.X + p.Y * cols), fit);
    outstanding += CountBits(w.drainMask[j]);
  }
  if (outstanding == 0) return {};

  // Nodes are queued in the order they are made: the queue is the nodes not yet taken.
  std::vector<CompactNode>& nodes = w.nodes;
  std::vector<int16_t>& anchors = w.anchors;  // jars entries per node
  nodes.clear();
  w.orders.clear();
  w.hashes.Clear();
  std::vector<std::vector<Step>> rootPaths;
  w.colOf.resize(cells);
  w.rowOf.resize(cells);
  for (int32_t i = 0; i < cells; ++i) {
    w.colOf[i] = i % cols;
    w.rowOf[i] = i / cols;
  }
  const int32_t* colOf = w.colOf.data();
  const int32_t* rowOf = w.rowOf.data();
  auto addStart = [&](const ::Board& b, std::vector<Step> path) {
    uint64_t hash = 0, occupied = 0;
    for (int32_t i = 0; i < cells; ++i) {
      if (b.Occ[i] != ::Board::Empty) occupied |= uint64_t{1} << i;
    }
    w.Room(nodes.size() + 1, jars);
    const size_t to = nodes.size() * jars;
    for (int32_t j = 0; j < jars; ++j) {
      const Piece& p = b.Pieces[j];
      const int32_t a = p.X + p.Y * cols;
      hash ^= zobrist[static_cast<size_t>(j) * cells + std::clamp(a, 0, cells - 1)];
      anchors[to + j] = static_cast<int16_t>(a);
    }
    if (!w.hashes.Insert(hash)) return;
    nodes.push_back({-1 - static_cast<int32_t>(rootPaths.size()), 0, 0, 0, occupied, hash});
    rootPaths.push_back(std::move(path));
  };
  addStart(base, {});
  for (Config& root : Roots(s)) addStart(root.Board, std::move(root.Path));

  auto pathOf = [&](int32_t node, const Step& last) {
    std::vector<Step> tail{last};
    while (nodes[node].parent >= 0) {
      const CompactNode& n = nodes[node];
      tail.push_back(Step{n.piece, colOf[n.cell], rowOf[n.cell]});
      node = n.parent;
    }
    std::vector<Step> path = rootPaths[-1 - nodes[node].parent];
    path.insert(path.end(), tail.rbegin(), tail.rend());
    return path;
  };

  std::vector<Candidate> list;
  bool openStale = true;
  // nodes.size(), kept by hand: it is asked for at every cell a jar can reach.
  int32_t made = static_cast<int32_t>(nodes.size());
  CompactScratch::Seen discarded;
  for (int32_t index = 0; index < made && index < MaxStates && outstanding > 0; ++index) {
    const uint64_t occupied = nodes[index].occupied, hash = nodes[index].hash;
    const int32_t depth = nodes[index].depth, parent = nodes[index].parent;
    const size_t here = static_cast<size_t>(index) * jars, there = static_cast<size_t>(parent) * jars;
    // The jar moved last has the region it had in the parent configuration, whose expansion
    // already tried every cell of it but the parent's anchor (moving back re-makes the parent).
    const int32_t last = parent >= 0 ? nodes[index].piece : -1;
    auto takeKey = [&](int32_t j, int32_t cell) {
      const uint64_t bit = uint64_t{1} << cell;
      if (w.found[j] & bit) return;
      w.found[j] |= bit;
      const int32_t x = colOf[cell], y = rowOf[cell];
      --outstanding;
      openStale = true;
      Candidate c;
      c.Path = pathOf(index, Step{j, x, y});
      c.Piece = j;
      list.push_back(std::move(c));
    };
    const bool deeper = depth + 1 < MaxDepth;
    // A configuration that makes none can only add candidates of jars with an anchor still open.
    const bool makes = deeper && made < MaxStates;
    if (!makes && openStale) {
      w.open.clear();
      for (const int32_t j : w.movers) {
        if (w.drainMask[j] & ~w.found[j]) w.open.push_back(j);
      }
      openStale = false;
    }
    for (const int32_t j : makes ? w.movers : w.open) {
      const int32_t home = anchors[here + j];
      const size_t row = static_cast<size_t>(j) * cells;
      const uint64_t homeBit = uint64_t{1} << home;
      // Only a configuration that makes others has its regions read again (by its children): the
      // rest write theirs to a scratch entry instead of all over the buffer.
      CompactScratch::Seen& mine = makes ? w.seen[here + j] : discarded;
      mine = {};
      // Configurations made once taken + queued (all made) reaches MaxStates are never expanded: past
      // that point only this configuration's draining moves with keys not yet found matter
      // (a key stands for one jar at one row-0 anchor).
      const bool grow = deeper && made < MaxStates;
      const uint64_t pending = w.drainMask[j] & ~w.found[j] & ~homeBit;
      if (j == last) {
        mine.region = w.seen[there + j].region;
        const int32_t back = anchors[there + j];
        if (pending & (uint64_t{1} << back)) takeKey(j, back);
        continue;
      }
      if (!grow && pending == 0) continue;
      const uint64_t free = ~(occupied & ~w.cover[row + home]) & all;
      uint64_t fit = w.valid[j] | homeBit;
      for (int32_t o : w.offsets[j]) fit &= free >> o;
      fit |= homeBit;
      // Not growing, only pending anchors the jar fits at can matter: most jars skip the fill.
      if (!grow && (pending & fit) == 0) continue;
      // The cells reachable from home, as a mask. Another jar's move seldom changes this jar's
      // region: when the parent's region still fits, it is part of this one, and the fill
      // starts from it.
      const CompactScratch::Seen before = parent >= 0 ? w.seen[there + j] : CompactScratch::Seen{};
      const uint64_t inherited = before.region;
      const uint64_t region = fill((inherited & ~fit) == 0 ? homeBit | inherited : homeBit, fit);
      mine.region = region;
      const uint64_t draining = region & (grow ? w.drainMask[j] & ~homeBit : pending);
      if (!grow && draining == 0) continue;
      // The cells to visit from order[1] on: breadth-first from home, neighbours right, left,
      // down, up (Board::Reachable's order), or the one draining cell that matters.
      int8_t single[2];
      const int8_t* order = single;
      int32_t count = 1;
      if (!grow && (draining & (draining - 1)) == 0) {
        single[count++] = static_cast<int8_t>(std::countr_zero(draining));
      } else if (region == inherited && before.orderAt >= 0) {
        // Same home, same region: the parent's visiting order.
        mine.orderAt = before.orderAt;
        order = w.orders.data() + before.orderAt;
        count = CountBits(region);
      } else {
        const size_t at0 = w.orders.size();
        mine.orderAt = static_cast<int32_t>(at0);
        w.orders.push_back(static_cast<int8_t>(home));
        uint64_t open = region & ~homeBit;
        for (size_t head = at0; head < w.orders.size() && open; ++head) {
          const int32_t at = w.orders[head];
          const uint64_t bit = uint64_t{1} << at;
          if ((bit << 1) & notFirstCol & open) open &= ~(bit << 1), w.orders.push_back(static_cast<int8_t>(at + 1));
          if ((bit >> 1) & notLastCol & open) open &= ~(bit >> 1), w.orders.push_back(static_cast<int8_t>(at - 1));
          if ((bit << cols) & open) open &= ~(bit << cols), w.orders.push_back(static_cast<int8_t>(at + cols));
          if ((bit >> cols) & open) open &= ~(bit >> cols), w.orders.push_back(static_cast<int8_t>(at - cols));
        }
        order = w.orders.data() + at0;
        count = static_cast<int32_t>(w.orders.size() - at0);
      }
      for (int32_t i = 1; i < count; ++i) {
        const int32_t cell = order[i];
        if (draining & (uint64_t{1} << cell)) {
          takeKey(j, cell);
        } else if (deeper && made < MaxStates) {
          const uint64_t moved = hash ^ zobrist[row + home] ^ zobrist[row + cell];
          if (!w.hashes.Insert(moved)) continue;
          const size_t to = static_cast<size_t>(made) * jars;
          nodes.push_back({index, static_cast<int16_t>(j), static_cast<int8_t>(cell), static_cast<int8_t>(depth + 1),
                           (occupied & ~w.cover[row + home]) | w.cover[row + cell], moved});
          w.Room(++made, jars);
          std::copy_n(anchors.begin() + static_cast<std::ptrdiff_t>(here), jars, anchors.begin() + static_cast<std::ptrdiff_t>(to));
          anchors[to + j] = static_cast<int16_t>(cell);
        }
      }
    }
  }
  return list;
}

Round Solver::Apply(const Round& s, const std::vector<Step>& path) {
  Round r = s.Clone();
  for (const Step& step : path) r.Board.Move(r.Board.Get(step.Piece), step.X, step.Y);
  r.Settle(SettleTicks);
  return r;
}

void Solver::Estimate(const Round& s, std::vector<Candidate>& list) {
  const SandGrid& sand = s.Sand;
  const int32_t cols = s.Board.Cols;
  const int32_t strip = std::max(1, s.Strip);
  // A full histogram per board column: the count runs over every sand cell without a branch;
  // only colours 1..9 are read.
  std::vector<int32_t> counts(static_cast<size_t>(cols) * 256, 0);
  for (int32_t y = 0; y < sand.H; ++y) {
    const uint8_t* line = sand.C.data() + static_cast<size_t>(y) * sand.W;
    for (int32_t col = 0, x = 0; col < cols && x < sand.W; ++col) {
      int32_t* bucket = counts.data() + static_cast<size_t>(col) * 256;
      for (const int32_t end = std::min(sand.W, x + strip); x < end; ++x) ++bucket[line[x]];
    }
  }
  for (Candidate& c : list) {
    const Step& last = c.Path.back();
    const Piece& p = s.Board.Get(c.Piece);
    int32_t e = 0;
    const auto& dx = p.Dx();
    const auto& dy = p.Dy();
    for (size_t i = 0; i < dx.size(); ++i) {
      const int32_t col = last.X + dx[i];
      if (last.Y + dy[i] == 0 && col >= 0 && col < cols && p.Color > 0 && p.Color < 10) e += counts[col * 256 + p.Color];
    }
    const int32_t free = p.Cap - p.Fill;
    c.Drained = std::min(e, free);
    c.Completed = e >= free ? 1 : 0;
  }
  std::stable_sort(list.begin(), list.end(), Better);
}

std::vector<Solver::Candidate> Solver::Rank(const Round& s) const {
  std::vector<Settling> settling;
  std::vector<Candidate> list = Ranked(s, settling);
  for (size_t i = 0; i < settling.size(); ++i) list[i].After = settling[i].After();
  return list;
}

std::vector<Solver::Candidate> Solver::Ranked(const Round& s, std::vector<Settling>& settling) const {
  std::vector<Candidate> list = Candidates(s);
  Estimate(s, list);
  const size_t k = std::min(static_cast<size_t>(std::max(0, Simulate)), list.size());
  std::vector<Settling> simulated;
  simulated.reserve(k);
  for (size_t i = 0; i < k; ++i) {
    const Settling& played = simulated.emplace_back(s, list[i].Path, SettleTicks);
    list[i].Drained = played.Drained();
    list[i].Completed = played.Completed();
  }
  std::vector<size_t> order(k);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return Better(list[a], list[b]); });
  std::vector<Candidate> ranked;
  ranked.reserve(list.size());
  settling.clear();
  settling.reserve(k);
  for (size_t i : order) {
    ranked.push_back(std::move(list[i]));
    settling.push_back(std::move(simulated[i]));
  }
  std::move(list.begin() + static_cast<std::ptrdiff_t>(k), list.end(), std::back_inserter(ranked));
  return ranked;
}

std::optional<std::vector<Step>> Solver::Solve(const Round& start) {
  Nodes = 0;
  Round s = start.Clone();
  s.Settle(SettleTicks);
  std::unordered_set<uint64_t> visited;
  std::vector<Step> path;
  if (Dfs(s, visited, path)) return path;
  return std::nullopt;
}

bool Solver::Dfs(const Round& s, std::unordered_set<uint64_t>& visited, std::vector<Step>& path) {
  if (s.Won()) return true;
  ++Nodes;
  if (Nodes > NodeBudget || Late()) return false;
  if (!visited.insert(s.Hash()).second) return false;
  std::vector<Settling> settling;
  const std::vector<Candidate> ranked = Ranked(s, settling);
  for (size_t i = 0; i < ranked.size(); ++i) {
    const Candidate& c = ranked[i];
    std::shared_ptr<const Round> after =
        i == 0 && !settling.empty() ? settling.front().After() : std::make_shared<Round>(Apply(s, c.Path));
    // The search seldom comes back for the others: their grids are dropped rather than held all
    // the way down, and played again if it does.
    settling.clear();
    const size_t mark = path.size();
    path.insert(path.end(), c.Path.begin(), c.Path.end());
    if (Dfs(*after, visited, path)) return true;
    path.resize(mark);
    if (Nodes > NodeBudget) return false;
  }
  return false;
}

int32_t Solver::Greedy(const Round& start, int32_t& singleMoves, int32_t& trickles) {
  auto position = std::make_shared<const Round>([&] {
    Round r = start.Clone();
    r.Settle(SettleTicks);
    return r;
  }());
  singleMoves = 0;
  trickles = 0;
  for (int32_t macro = 0; macro < 400; ++macro) {
    LastGreedy = position->Clone();
    if (position->Won()) return macro;
    std::vector<Settling> settling;
    const std::vector<Candidate> ranked = Ranked(*position, settling);
    if (ranked.empty()) break;
    const Candidate& best = ranked.front();
    std::shared_ptr<const Round> after =
        settling.empty() ? std::make_shared<Round>(Apply(*position, best.Path)) : settling.front().After();
    if (position->Sand.Grains() - after->Sand.Grains() < 30) ++trickles;
    singleMoves += Count(best.Path);
    position = std::move(after);
  }
  return -1;
}

bool Solver::Playout(const Round& start, SeededRandom& random, int32_t& macroMoves) {
  Round position = start.Clone();
  position.Settle(SettleTicks);
  macroMoves = 0;
  LastPlayoutDrags = 0;
  for (int32_t i = 0; i < 400; ++i) {
    if (position.Won()) return true;
    if (Late()) break;
    std::vector<Candidate> list = Candidates(position);
    if (list.empty()) break;
    const Candidate& pick = list[random.Next(static_cast<int32_t>(list.size()))];
    position = Apply(position, pick.Path);
    LastPlayoutDrags += Count(pick.Path);
    ++macroMoves;
  }
  return false;
}

std::optional<Step> Solver::Hint(const Round& s) {
  std::optional<std::vector<Step>> path = Solve(s);
  if (path && !path->empty()) return path->front();
  return std::nullopt;
}
