/*
 * Runs the ticks of a level, moving grains from the sand into docked jars. Step goes through
 * Drain, Sweep, the sand's fall and the removal of full jars in that order, and returns 0 once
 * nothing happens. Two notes spare quiet ticks their work: idleColumns remembers columns that had
 * nothing to give at a certain state of the sand, and fullMayWait tells Step whether to look for
 * full jars. IsStable and WouldDrain answer questions about the next tick without changing the
 * round.
 */
#include "core/Round.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/Balance.h"
#include "core/Errors.h"
#include "core/LevelData.h"
#include "core/Picture.h"

namespace {
// Jar colours index ten-entry arrays such as sweepAt, so they are checked once, before the first
// tick.
void CheckJarColours(const Board& board) {
  for (const Piece& p : board.Pieces) {
    if (p.Color < 0 || p.Color > 9) {
      throw IndexError("jar " + std::to_string(p.Id) + " has colour " + std::to_string(p.Color) +
                       "; colours run 1 to 9");
    }
  }
}
}  // namespace

Round::Round(::Board board, SandGrid sand) : Board(std::move(board)), Sand(std::move(sand)) {
  if (Board.Cols < 1) throw std::invalid_argument("a round needs a board with at least one column");
  CheckJarColours(Board);
  // With 90 sand columns over 6 board columns each strip is 15 wide. The division rounds down, so
  // at 92 the last two sand columns belong to no strip.
  Strip = Sand.W / Board.Cols;
  LastDrain.assign(Board.Cols, 0);
  idleColumns.assign(Board.Cols, IdleColumn{});
  Initial = std::make_shared<const std::array<int32_t, 10>>(Sand.PerColor);
  for (size_t c = 0; c < sweepAt.size(); ++c) sweepAt[c] = SweepThreshold((*Initial)[c]);
}

Round Round::FromLevel(const LevelData& level, const Picture& picture) {
  ::Board board(Balance::Cols, level.Rows);
  for (int32_t stone : level.Stones) {
    if (stone < 0 || stone >= static_cast<int32_t>(board.Occ.size())) {
      throw IndexError("stone " + std::to_string(stone) + " lies outside the " + std::to_string(board.Cols) + " x " +
                       std::to_string(board.Rows) + " board");
    }
    board.Occ[stone] = ::Board::Stone;
  }
  for (const Piece& jar : level.Pieces) {
    Piece p = jar.Clone();
    p.Fill = 0;
    p.Alive = true;
    board.Add(std::move(p));
  }
  return Round(std::move(board), SandGrid::FromPicture(picture));
}

Round::Round(Cloning, const Round& source)
    : Board(source.Board.Clone()),
      Sand(source.Sand.Clone()),
      Strip(source.Strip),
      Ticks(source.Ticks),
      LastDrain(source.LastDrain.size(), 0),
      Initial(source.Initial),
      sweepAt(source.sweepAt),
      idleColumns(source.idleColumns),
      fullMayWait(source.fullMayWait) {}

Round Round::Clone() const { return Round(Cloning{}, *this); }

// Strip, Initial and sweepAt are not copied, so other must stem from the same level, with equal
// sand width and start counts.
void Round::CopyFrom(const Round& other) {
  Board.CopyFrom(other.Board);
  Sand.CopyFrom(other.Sand);
  Ticks = other.Ticks;
  fullMayWait = true;
}

int32_t Round::SweepThreshold(int32_t initial) {
  return static_cast<int32_t>(
      std::max<int64_t>(Balance::SweepMin, static_cast<int64_t>(initial) * Balance::SweepPercent / 100));
}

bool Round::SweepDue(int32_t color) const {
  const int32_t left = Sand.PerColor.at(color);
  return left > 0 && sweepAt[color] >= left;
}

int32_t Round::Step() {
  JustFilled.clear();
  Board.JustThawed.clear();

  int32_t drained = 0, swept = 0;
  if (IntakeIdle()) {
    // Drain and Sweep reset these two reports themselves, so a tick that skips them has to clear
    // the previous values here.
    std::fill(LastDrain.begin(), LastDrain.end(), 0);
    LastSwept.clear();
  } else {
    drained = Drain();
    swept = Sweep();
  }
  const int32_t moved = Sand.Quiet() ? 0 : Sand.Fall();

  int32_t left = 0;
  if (fullMayWait) {
    fullMayWait = false;
    for (Piece& p : Board.Pieces) {
      if (p.Alive && p.Full()) {
        Board.Remove(p);
        JustFilled.push_back(p.Id);
        ++left;
      }
    }
  }

  const int32_t result = drained + swept + moved + left;
  // The unsigned sum makes the step past 2147483647 wrap instead of overflowing. Quiet ticks are
  // not counted, so they do not flip the drain direction.
  if (result > 0) Ticks = static_cast<int32_t>(static_cast<uint32_t>(Ticks) + 1u);
  return result;
}

bool Round::IntakeIdle() const {
  if (Board.Rows == 0) return true;  // no intake row: nothing docks
  const uint64_t now = Sand.Changes();
  for (int32_t col = 0; col < Board.Cols; ++col) {
    const Piece* p = Board.DockedAt(col);
    if (!p) continue;
    if (!idleColumns[col].Holds(now, p->Color) && !p->Full()) return false;
  }
  return true;
}

int32_t Round::Drain() {
  int32_t drained = 0;
  const int32_t suction = Balance::Suction;
  for (int32_t col = 0; col < Board.Cols; ++col) {
    LastDrain[col] = 0;
    Piece* p = Board.DockedAt(col);
    if (!p || p->Full()) continue;
    IdleColumn& idle = idleColumns[col];
    if (idle.Holds(Sand.Changes(), p->Color)) continue;
    // Neighbouring columns get opposite directions, and each swaps after a busy tick: column 0 has
    // true at tick 0 and false at tick 1.
    const bool fromLeft = ((col + Ticks) & 1) == 0;
    const int32_t n = Sand.TakeLowest(col * Strip, (col + 1) * Strip, p->Color, suction, p->Cap - p->Fill, fromLeft);
    // A colour due for a sweep is not noted as idle: IntakeIdle could then skip Sweep as well, and
    // the last grains would stay.
    if (n == 0) {
      // None of its colour there: with room left, the jar would have taken a grain.
      if (!SweepDue(p->Color)) idle = {Sand.Changes(), p->Color};
      continue;
    }
    p->Fill += n;
    LastDrain[col] += n;
    drained += n;
    fullMayWait |= p->Full();
  }
  return drained;
}

int32_t Round::Sweep() {
  LastSwept.clear();
  int32_t swept = 0;
  for (int32_t col = 0; col < Board.Cols; ++col) {
    Piece* p = Board.DockedAt(col);
    // SweepDue is asked again for each column, since an earlier jar may have taken the last
    // grains. Sweep must follow Drain, which resets the LastDrain entries added to below.
    if (!p || p->Full() || !SweepDue(p->Color)) continue;
    const int32_t n = Sand.TakeAll(p->Color, p->Cap - p->Fill, &LastSwept);
    p->Fill += n;
    fullMayWait |= p->Full();
    LastDrain[col] += n;
    LastSweptColor = p->Color;
    swept += n;
  }
  return swept;
}

bool Round::Settle(int32_t maxTicks) {
  for (int32_t i = 0; i < maxTicks; ++i) {
    if (Step() == 0) return true;
  }
  return false;
}

// Step changes the round, so the trial tick runs on a clone, at the cost of copying board and
// sand.
bool Round::IsStable() const { return Clone().Step() == 0; }

bool Round::WouldDrain(const Piece& p, int32_t x, int32_t y) const {
  if (p.Full() || !p.TouchesIntake(y)) return false;
  const int32_t c = p.Color;
  if (c < 0 || c > 9) throw IndexError("jar " + std::to_string(p.Id) + " has colour " + std::to_string(c));
  if (SweepDue(c)) return true;
  const auto& dx = p.Dx();
  const auto& dy = p.Dy();
  for (size_t i = 0; i < dx.size(); ++i) {
    // Only cells that land in row 0 count: with y = -1 these are the ones with offset 1.
    if (dy[i] != -y) continue;
    const int32_t col = x + dx[i];
    if (Sand.BottomHas(col * Strip, (col + 1) * Strip, c, Balance::Suction)) return true;
  }
  return false;
}

std::vector<int32_t> Round::ColorDebt(int32_t colors) const {
  if (colors < 0) throw std::invalid_argument("ColorDebt needs a colour count of 0 or more");
  std::vector<int32_t> debt(static_cast<size_t>(colors) + 1, 0);
  for (int32_t c = 1; c < 10; ++c) {
    const int32_t n = Sand.PerColor[c];
    if (n == 0) continue;
    if (c > colors) {
      throw IndexError("the sand holds colour " + std::to_string(c) + ", above " + std::to_string(colors));
    }
    debt[c] += n;
  }
  for (const Piece& p : Board.Pieces) {
    if (!p.Alive) continue;
    if (p.Color < 0 || p.Color > colors) {
      throw IndexError("jar " + std::to_string(p.Id) + " has colour " + std::to_string(p.Color) + ", above " +
                       std::to_string(colors));
    }
    // Subtracts the free room: 50 grains against jars with 20 and 40 free give 50 - 20 - 40 = -10,
    // more room than sand.
    debt[p.Color] += p.Fill - p.Cap;
  }
  debt[0] = 0;
  return debt;
}

uint64_t Round::Hash() const {
  uint64_t h = Sand.Hash();
  for (const Piece& p : Board.Pieces) {
    // A jar that has left feeds in 0 and an empty live one 1, so the hash can tell them apart.
    const int64_t f = p.Alive ? static_cast<int64_t>(p.Fill) + 1 : 0;
    h ^= (h << 6) + (h >> 2) + static_cast<uint64_t>(f) + static_cast<uint64_t>(static_cast<int64_t>(p.Lock) * 7919) +
         0x9e3779b97f4a7c15ULL;
  }
  return h;
}
