#pragma once
// One play-through of a level: the board of jars, the sand, and what the last tick did. Step runs
// one tick: docked jars drain their strips, nearly finished colours are swept into docked jars,
// the sand falls one cell, full jars leave (counting seals down). Moves are not part of it: the
// caller moves a jar with Board.Move and keeps ticking. Everything is deterministic, so a Clone
// ticks on exactly as its source would; clones share only the Initial counts.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Board.h"
#include "core/SandGrid.h"

class LevelData;
class Picture;

class Round {
 public:
  ::Board Board;
  SandGrid Sand;
  int32_t Strip = 0;                 // sand columns per board column: Sand.W / Board.Cols
  int32_t Ticks = 0;                 // ticks that did anything; its parity alternates the drain direction
  std::vector<int32_t> LastDrain;    // per board column: grains into the jar docked there, drained and swept
  std::vector<int32_t> JustFilled;   // Ids of the jars that filled and left during the last tick
  std::shared_ptr<const std::array<int32_t, 10>> Initial;  // grains per colour at the start
  std::vector<int32_t> LastSwept;    // cell indices x + y * Sand.W the last tick's sweep took, in order
  int32_t LastSweptColor = 0;        // colour of the most recent sweep; kept between ticks

  // Takes both; Initial is a copy of the sand's PerColor. The board needs at least one column,
  // and every jar a colour from 0 to 9 (IndexError otherwise).
  Round(::Board board, SandGrid sand);

  // A board of 6 columns with the level's rows, stones and jars (Ids in file order, Fill 0,
  // the level's seals) over the picture's sand. A stone or jar cell outside the board, or a
  // colour above 9, throws IndexError.
  static Round FromLevel(const LevelData& level, const Picture& picture);

  // Board and sand cloned, Ticks copied, Initial shared; the last-tick reports start empty.
  Round Clone() const;
  // Restores a clone in place: board, sand and Ticks; the last-tick reports are left alone.
  void CopyFrom(const Round& other);

  bool Won() const { return Sand.Grains() == 0; }
  // One tick; returns grains drained + swept + moved by the fall + jars that left (0: stable).
  // Full jars leave when Drain or Sweep filled them or they came in with the board; a Fill
  // raised by hand on a live round is not looked for.
  int32_t Step();
  // Grains left of a colour at or below which a docked jar sweeps them all:
  // max(SweepMin, initial x SweepPercent / 100).
  static int32_t SweepThreshold(int32_t initial);
  // Whether a docked jar of `color` would sweep what is left of it: some is left, and no more
  // than the colour's threshold.
  bool SweepDue(int32_t color) const;
  // The phases of a tick before the fall, as Step runs them: every docked jar drains its strip,
  // then nearly finished colours are swept. Each returns the grains it took.
  int32_t Drain();
  int32_t Sweep();
  // Ticks until a Step returns 0, at most maxTicks times; false when every tick was busy.
  bool Settle(int32_t maxTicks);
  bool IsStable() const;
  // Whether jar p with its anchor at (x, y) would take sand on the next tick (ignoring whether
  // it can get there and its seal).
  bool WouldDrain(const Piece& p, int32_t x, int32_t y) const;
  // Per colour 0..colors: grains in the sand minus the free capacity of the alive jars of that
  // colour. A sand or jar colour above `colors` throws IndexError.
  std::vector<int32_t> ColorDebt(int32_t colors) const;
  // 64-bit hash of the sand and of every jar's fill and seal; jar positions do not count.
  uint64_t Hash() const;

 private:
  struct Cloning {};
  Round(Cloning, const Round& source);
  // True when every docked jar that is not full is known to take nothing at the sand's present
  // state, so the tick can skip the drain and the sweep.
  bool IntakeIdle() const;

  std::array<int32_t, 10> sweepAt{};  // SweepThreshold of each colour's Initial count

  // Per board column: the sand's Changes() when its strip last held no grain of `color` within
  // the jar's reach and that colour was not due for a sweep. Until the sand changes, a jar of
  // that colour docked there takes nothing, which spares a quiet tick the look at the strip.
  struct IdleColumn {
    uint64_t changes = ~0ULL;
    int32_t color = -1;
    bool Holds(uint64_t now, int32_t jarColor) const { return changes == now && color == jarColor; }
  };
  std::vector<IdleColumn> idleColumns;

  // Whether an alive jar may be full, so that the next tick's leave phase has to look. A jar
  // fills in Drain and Sweep, or arrives full with the board (construction, Clone, CopyFrom).
  bool fullMayWait = true;
};
