#pragma once
// The grid of jars under the sand: Cols x Rows cells, row 0 the intake row touching the sand,
// rows counted downward. Occ holds per cell Empty, Stone or the Id of the jar covering it; a
// position travels as one cell index x + y x Cols. Pieces keeps every jar in Id order, dead ones
// included. A cell outside the grid stops Add, Stamp, Move and Get with an IndexError before
// anything is written. Overlaps are not detected: the jar stamped last owns the shared cells.

#include <cstdint>
#include <span>
#include <vector>

#include "core/Piece.h"

class Board {
 public:
  static constexpr int32_t Empty = -1;
  static constexpr int32_t Stone = -2;

  int32_t Cols = 0;
  int32_t Rows = 0;
  std::vector<int32_t> Occ;
  std::vector<Piece> Pieces;
  // Ids of the jars whose seal reached 0 since the list was last cleared (Round::Step clears it
  // at the start of every tick), in list order.
  std::vector<int32_t> JustThawed;

  // Every cell Empty. Sizes must lie in 0..4096 (std::invalid_argument otherwise).
  Board(int32_t cols, int32_t rows);

  // Same size, a copy of Occ and a clone of every jar; JustThawed starts empty.
  Board Clone() const;
  // Restores the arrangement of `other`, a board holding the same jars (a clone of this one):
  // Occ, and X, Y, Fill, Alive and Lock of every jar. JustThawed is left alone.
  void CopyFrom(const Board& other);

  Piece& Get(int32_t id);
  const Piece& Get(int32_t id) const;

  bool Fits(const Piece& p, int32_t x, int32_t y) const;
  // Appends p with Id = list length and stamps its cells; does not check they are free.
  void Add(Piece p);
  void Stamp(const Piece& p, int32_t v);
  // Moves p's cells to anchor (x, y). No legality check: callers check Reachable first.
  // p must be this board's own jar (Get(id)), not a copy: std::invalid_argument otherwise.
  void Move(Piece& p, int32_t x, int32_t y);
  // Removes a live jar (this board's own) and counts every other seal down by one.
  void Remove(Piece& p);

  // Anchor positions p can slide to, breadth-first from its current position (listed first),
  // neighbours tried right, left, down, up. Empty for a dead jar, only its own cell when sealed.
  std::vector<int32_t> Reachable(const Piece& p) const;
  // One step of that search: queues (x, y) when it is inside, unseen and p fits there.
  // `seen` has one entry per cell.
  void Try(const Piece& p, int32_t x, int32_t y, std::span<uint8_t> seen, std::vector<int32_t>& queue) const;

  // The jar covering (col, 0), or nullptr when that cell is empty or a stone.
  Piece* DockedAt(int32_t col) {
    if (col < 0 || col >= Cols) NoColumn(col);
    if (Rows == 0) return nullptr;
    // One unsigned compare turns Empty and Stone away with any id beyond the list.
    const uint32_t v = static_cast<uint32_t>(Occ[col]);
    return v < Pieces.size() ? &Pieces[v] : nullptr;
  }
  const Piece* DockedAt(int32_t col) const { return const_cast<Board*>(this)->DockedAt(col); }
  int32_t AliveCount() const;

  // 64-bit FNV-1a variant over Occ and the seals; fills do not count.
  uint64_t Hash() const;

 private:
  [[noreturn]] static void NoColumn(int32_t col);
  void CheckOwn(const Piece& p, const char* operation) const;
  // Throws IndexError unless every cell of p at anchor (x, y) lies inside the grid.
  void CheckInside(const Piece& p, int32_t x, int32_t y, const char* operation) const;
  void StampAt(const Piece& p, int32_t x, int32_t y, int32_t v);
};
