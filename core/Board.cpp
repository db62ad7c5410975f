/*
 * Keeps two views of one arrangement in step: the cell grid Occ and the jars' own anchors and
 * seals. Add, Move and Remove check their input first and then change both views, so a refused
 * call leaves the board as it was. Fits, Reachable and Hash only read. A jar's Id is its index in
 * Pieces, which is why removed jars stay in the list.
 */
#include "core/Board.h"

#include <array>
#include <stdexcept>
#include <string>

#include "core/Errors.h"

namespace {
// At most 4096 x 4096 = 16,777,216 cells, so any cell index fits an int32_t.
constexpr int32_t MaxSide = 4096;
constexpr uint64_t FnvPrime = 0x100000001b3ULL;

uint64_t Wide(int64_t v) { return static_cast<uint64_t>(v); }
}  // namespace

Board::Board(int32_t cols, int32_t rows) : Cols(cols), Rows(rows) {
  if (cols < 0 || rows < 0 || cols > MaxSide || rows > MaxSide) {
    throw std::invalid_argument("board size " + std::to_string(cols) + " x " + std::to_string(rows) +
                                " is out of range");
  }
  Occ.assign(static_cast<size_t>(cols) * rows, Empty);
}

Board Board::Clone() const {
  Board b(*this);
  b.JustThawed.clear();
  return b;
}

// Copies only what changes in play; shape, colour and capacity are taken to be equal already. Just
// the sizes are compared, so the caller must pass a clone. Jars are updated in place, which keeps
// references to them valid.
void Board::CopyFrom(const Board& other) {
  if (other.Occ.size() != Occ.size() || other.Pieces.size() != Pieces.size()) {
    throw std::invalid_argument("Board::CopyFrom needs a board holding the same jars");
  }
  Occ = other.Occ;
  for (size_t i = 0; i < Pieces.size(); ++i) {
    Piece& mine = Pieces[i];
    const Piece& theirs = other.Pieces[i];
    mine.X = theirs.X;
    mine.Y = theirs.Y;
    mine.Fill = theirs.Fill;
    mine.Alive = theirs.Alive;
    mine.Lock = theirs.Lock;
  }
}

// The reference lasts until the next Add, which may reallocate the list.
Piece& Board::Get(int32_t id) {
  if (id < 0 || id >= static_cast<int32_t>(Pieces.size())) {
    throw IndexError("no jar " + std::to_string(id) + " on a board of " + std::to_string(Pieces.size()));
  }
  return Pieces[id];
}

const Piece& Board::Get(int32_t id) const { return const_cast<Board*>(this)->Get(id); }

// The jar's own cells count as free, so a jar on columns 1 and 2 can be tested at columns 2 and 3
// without being lifted first.
bool Board::Fits(const Piece& p, int32_t x, int32_t y) const {
  const auto& dx = p.Dx();
  const auto& dy = p.Dy();
  for (size_t i = 0; i < dx.size(); ++i) {
    const int32_t cx = x + dx[i];
    const int32_t cy = y + dy[i];
    if (cx < 0 || cy < 0 || cx >= Cols || cy >= Rows) return false;
    const int32_t v = Occ[cx + cy * Cols];
    if (v != Empty && v != p.Id) return false;
  }
  return true;
}

void Board::CheckInside(const Piece& p, int32_t x, int32_t y, const char* operation) const {
  const auto& dx = p.Dx();
  const auto& dy = p.Dy();
  for (size_t i = 0; i < dx.size(); ++i) {
    // Added in 64 bits so that an extreme anchor cannot overflow and slip past the range test.
    const int64_t cx = static_cast<int64_t>(x) + dx[i];
    const int64_t cy = static_cast<int64_t>(y) + dy[i];
    if (cx < 0 || cy < 0 || cx >= Cols || cy >= Rows) {
      throw IndexError(std::string(operation) + ": cell (" + std::to_string(cx) + ", " + std::to_string(cy) +
                       ") of jar " + std::to_string(p.Id) + " lies outside the " + std::to_string(Cols) + " x " +
                       std::to_string(Rows) + " board");
    }
  }
}

// Writes without checking; each caller runs CheckInside beforehand.
void Board::StampAt(const Piece& p, int32_t x, int32_t y, int32_t v) {
  const auto& dx = p.Dx();
  const auto& dy = p.Dy();
  for (size_t i = 0; i < dx.size(); ++i) Occ[(x + dx[i]) + (y + dy[i]) * Cols] = v;
}

void Board::Add(Piece p) {
  // Any Id the caller set is replaced by the list position, which Get relies on.
  p.Id = static_cast<int32_t>(Pieces.size());
  CheckInside(p, p.X, p.Y, "Board::Add");
  Pieces.push_back(std::move(p));
  const Piece& added = Pieces.back();
  StampAt(added, added.X, added.Y, added.Id);
}

void Board::Stamp(const Piece& p, int32_t v) {
  CheckInside(p, p.X, p.Y, "Board::Stamp");
  StampAt(p, p.X, p.Y, v);
}

// Compares addresses because a copy carries the same Id. Changing a copy would update Occ while
// the stored jar kept its old anchor.
void Board::CheckOwn(const Piece& p, const char* operation) const {
  if (p.Id < 0 || p.Id >= static_cast<int32_t>(Pieces.size()) || &Pieces[p.Id] != &p) {
    throw std::invalid_argument(std::string(operation) + " needs a jar of this board (Get(id)), not a copy");
  }
}

void Board::Move(Piece& p, int32_t x, int32_t y) {
  CheckOwn(p, "Board::Move");
  CheckInside(p, p.X, p.Y, "Board::Move");
  CheckInside(p, x, y, "Board::Move");
  // Clear before stamping, since old and new cells may overlap: going from columns 1-2 to 2-3 in
  // the other order would blank column 2.
  StampAt(p, p.X, p.Y, Empty);
  p.X = x;
  p.Y = y;
  StampAt(p, x, y, p.Id);
}

void Board::Remove(Piece& p) {
  CheckOwn(p, "Board::Remove");
  // A second call on the same jar must not count the seals down again.
  if (!p.Alive) return;
  Stamp(p, Empty);
  p.Alive = false;
  for (Piece& other : Pieces) {
    if (!other.Alive || other.Lock <= 0) continue;
    // A seal of 1 reaches 0 and is reported once, because jars at 0 are skipped above. The removed
    // jar is skipped too, being no longer alive.
    if (--other.Lock == 0) JustThawed.push_back(other.Id);
  }
}

void Board::Try(const Piece& p, int32_t x, int32_t y, std::span<uint8_t> seen, std::vector<int32_t>& queue) const {
  if (x < 0 || y < 0 || x >= Cols || y >= Rows) return;
  const int32_t at = x + y * Cols;
  if (seen[at]) return;
  if (!Fits(p, x, y)) return;  // not marked: another path may test it again
  seen[at] = 1;
  queue.push_back(at);
}

// Moves one cell at a time and requires the jar to fit at every stop, so it never jumps over an
// obstacle.
std::vector<int32_t> Board::Reachable(const Piece& p) const {
  std::vector<int32_t> queue;
  if (!p.Alive) return queue;
  const int32_t start = p.X + p.Y * Cols;
  if (p.Lock > 0) {
    queue.push_back(start);
    return queue;
  }
  // Cols may be 0 here, and the search below divides by it.
  if (Occ.empty()) {
    queue.push_back(start);
    return queue;
  }
  // Every queued position is taken in order and appended to the result, so the queue is the result.
  // Boards of the game have at most 42 cells: keep the marks on the stack for those.
  std::array<uint8_t, 64> small{};
  std::vector<uint8_t> large;
  if (Occ.size() > small.size()) large.assign(Occ.size(), 0);
  const std::span<uint8_t> seen =
      large.empty() ? std::span<uint8_t>(small.data(), Occ.size()) : std::span<uint8_t>(large);
  if (p.X >= 0 && p.Y >= 0 && p.X < Cols && p.Y < Rows) seen[start] = 1;
  queue.reserve(Occ.size());
  queue.push_back(start);
  // Loops by index because Try appends to the queue during the walk. With 6 columns, position 15
  // decodes to x = 3, y = 2.
  for (size_t head = 0; head < queue.size(); ++head) {
    const int32_t at = queue[head];
    const int32_t x = at % Cols;
    const int32_t y = at / Cols;
    Try(p, x + 1, y, seen, queue);
    Try(p, x - 1, y, seen, queue);
    Try(p, x, y + 1, seen, queue);
    Try(p, x, y - 1, seen, queue);
  }
  return queue;
}

void Board::NoColumn(int32_t col) { throw IndexError("no board column " + std::to_string(col)); }

int32_t Board::AliveCount() const {
  int32_t n = 0;
  for (const Piece& p : Pieces) n += p.Alive ? 1 : 0;
  return n;
}

uint64_t Board::Hash() const {
  uint64_t h = 0xcbf29ce484222325ULL;
  // The shift by 3 maps Stone to 1, Empty to 2 and jar 0 to 3.
  for (int32_t v : Occ) h = (h ^ Wide(static_cast<int64_t>(v) + 3)) * FnvPrime;
  for (const Piece& p : Pieces) {
    // The Id is mixed in so that the same seal on another jar changes the value: jar 2 with seal 3
    // contributes 3 + 14 + 101 = 118.
    if (p.Lock > 0) h = (h ^ Wide(static_cast<int64_t>(p.Lock) + 7LL * p.Id + 101)) * FnvPrime;
  }
  return h;
}
