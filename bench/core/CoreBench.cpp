// Speed of the puzzle model's hot paths: the sand's fall (quiet, busy, and as the settles after
// the stored solutions' moves find it), one tick and a full settle of a round after a draining
// move on a full 90 x 90 picture, the quiet tick on every settled position of the shipped levels'
// stored solutions, cloning a round, and the reachable-set search. Busy cases restore their start state outside the timed region.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/Balance.h"
#include "core/Board.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/Round.h"
#include "core/SandGrid.h"
#include "engine/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 6 x 7 board like a late level's: row 0 free, 22 jars of one to three cells below it, two
// stones and a few holes; jar 0, the wide one in row 1, holds colour 1 with room for every grain.
Board CrowdedBoard(int capOfColourOne) {
  Board b(6, 7);
  b.Occ[2 + 5 * 6] = Board::Stone;
  b.Occ[4 + 6 * 6] = Board::Stone;
  b.Add(Piece::Make(1, 0, 1, capOfColourOne, {0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}));
  int color = 2;
  for (int y = 2; y < 7; ++y) {
    for (int x = 0; x < 6; x += 2) {
      if (b.Occ[x + y * 6] != Board::Empty) continue;
      if ((x + y) % 5 == 0) continue;  // a hole
      const bool wide = x + 1 < 6 && b.Occ[x + 1 + y * 6] == Board::Empty && (x + y) % 3 != 0;
      b.Add(wide ? Piece::Make(color, x, y, 40, {0, 1}, {0, 0}, y > 4 ? 2 : 0) : Piece::Make(color, x, y, 20, {0}, {0}));
      color = color % 8 + 1;
      if (!wide && x + 1 < 6 && b.Occ[x + 1 + y * 6] == Board::Empty) b.Add(Piece::Make(color, x + 1, y, 20, {0}, {0}));
    }
  }
  return b;
}

Round FullRound() {
  const Picture picture = Picture::Synthetic(8, 1);
  SandGrid sand = SandGrid::FromPicture(picture);
  return Round(CrowdedBoard(sand.PerColor[1]), std::move(sand));
}

// The full round, settled, with its wide jar just moved into the intake row.
Round AfterDrainingMove() {
  Round r = FullRound();
  r.Settle(20000);
  r.Board.Move(r.Board.Get(0), 0, 0);
  return r;
}

void BM_SandFallQuiet(benchmark::State& state) {
  SandGrid g = SandGrid::FromPicture(Picture::Synthetic(8, 1));
  while (g.Fall() > 0) {
  }
  for (auto _ : state) benchmark::DoNotOptimize(g.Fall());
}
BENCHMARK(BM_SandFallQuiet);

// Cells the next fall's rule scans: the dirty rectangle widened by one column each side and one
// row on top, without the bottom row.
int64_t ScannedCells(const SandGrid& g) {
  const auto d = g.Dirty();
  if (d[1] < d[0]) return 0;
  const int64_t cols = std::min(g.W - 1, d[1] + 1) - std::max(0, d[0] - 1) + 1;
  const int64_t rows = std::min(g.H - 2, d[3]) - std::max(0, d[2] - 1) + 1;
  return rows > 0 ? cols * rows : 0;
}

// Times falls of grids restored from `starts` in turn, eight to a timed batch so that the clock's
// own cost is spread over them; an iteration is one fall on average, and "cells" is the time per
// scanned cell.
void TimeFalls(benchmark::State& state, const std::vector<SandGrid>& starts) {
  constexpr int Batch = 8;
  std::vector<SandGrid> grids(Batch, starts.front());
  size_t next = 0;
  double cells = 0;
  double moved = 0;
  for (auto _ : state) {
    int64_t batchCells = 0;
    for (SandGrid& g : grids) {
      g.CopyFrom(starts[next]);
      next = (next + 1) % starts.size();
      batchCells += ScannedCells(g);
    }
    int64_t batchMoved = 0;
    const auto t0 = Clock::now();
    for (SandGrid& g : grids) batchMoved += g.Fall();
    const auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / Batch);
    cells += static_cast<double>(batchCells) / Batch;
    moved += static_cast<double>(batchMoved) / Batch;
  }
  state.counters["cells_per_fall"] = benchmark::Counter(cells, benchmark::Counter::kAvgIterations);
  state.counters["moved_per_fall"] = benchmark::Counter(moved, benchmark::Counter::kAvgIterations);
  state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["grids"] = static_cast<double>(starts.size());
}

// Every column collapses by one cell: all 8000 grains above the emptied bottom row move.
void BM_SandFallBusyCollapse(benchmark::State& state) {
  Picture picture = Picture::Synthetic(8, 1);
  for (int x = 0; x < 90; ++x) picture.Cells[x + 89 * 90] = 0;
  TimeFalls(state, {SandGrid::FromPicture(picture)});
}
BENCHMARK(BM_SandFallBusyCollapse)->UseManualTime();

// A settled heap where every column lost grains from its lowest six rows a few ticks ago, as under
// six draining jars: a full-width scan where most grains rest and test their diagonals.
void BM_SandFallBusyHoles(benchmark::State& state) {
  SandGrid g = SandGrid::FromPicture(Picture::Synthetic(8, 1));
  while (g.Fall() > 0) {
  }
  for (int tick = 0; tick < 4; ++tick) {
    for (int x = 0; x < 90; ++x) {
      for (int c = 1; c <= 8; ++c) {
        if (g.TakeBottom(x, c, 6)) break;
      }
    }
    g.Fall();
  }
  TimeFalls(state, {g});
}
BENCHMARK(BM_SandFallBusyHoles)->UseManualTime();

void BM_RoundStepQuiet(benchmark::State& state) {
  Round r = FullRound();
  r.Settle(20000);
  for (auto _ : state) benchmark::DoNotOptimize(r.Step());
}
BENCHMARK(BM_RoundStepQuiet);

// Plays the stored solution of every shipped level: each level's round settled, then every move
// of its solution made and handed, unsettled, to `afterMove`, which settles it.
void ForEachStoredSolutionMove(const std::function<void(Round&)>& afterMove) {
  for (int level = 1; level <= Balance::Levels; ++level) {
    const std::string n = (level < 10 ? "0" : "") + std::to_string(level);
    const LevelData data = LevelData::Parse(*Paths::ReadTextResource("Levels/level_" + n));
    Round r = Round::FromLevel(data, Picture::Parse(*Paths::ReadTextResource("Levels/pic_" + n)));
    r.Settle(20000);
    for (const Step& step : data.Solution) {
      r.Board.Move(r.Board.Get(step.Piece), step.X, step.Y);
      afterMove(r);
    }
  }
}

// Every settled position along the 50 shipped levels' stored solutions, split by whether a jar
// is docked in the intake row (a docked jar makes the tick look at its strip).
struct SettledPositions {
  std::vector<Round> docked, empty;
};

const SettledPositions& StoredSolutionPositions() {
  static const SettledPositions positions = [] {
    SettledPositions out;
    ForEachStoredSolutionMove([&](Round& r) {
      r.Settle(20000);
      bool docked = false;
      for (int col = 0; col < r.Board.Cols; ++col) docked = docked || r.Board.DockedAt(col) != nullptr;
      (docked ? out.docked : out.empty).push_back(r.Clone());
    });
    return out;
  }();
  return positions;
}

// The sand as each fall inside the settles after every move of the stored solutions finds it
// (after the tick's drain and sweep): every 50th of the 197 000 busy falls, all levels alike.
const std::vector<SandGrid>& StoredSolutionSettleFalls() {
  static const std::vector<SandGrid> grids = [] {
    std::vector<SandGrid> out;
    int64_t busy = 0;
    ForEachStoredSolutionMove([&](Round& r) {
      for (int tick = 0; tick < 20000; ++tick) {
        Round beforeFall = r.Clone();
        beforeFall.Drain();
        beforeFall.Sweep();
        if (!beforeFall.Sand.Quiet() && busy++ % 50 == 0) out.push_back(beforeFall.Sand);
        if (r.Step() == 0) break;
      }
    });
    return out;
  }();
  return grids;
}

void BM_SandFallBusyStoredSolutionSettles(benchmark::State& state) {
  TimeFalls(state, StoredSolutionSettleFalls());
}
BENCHMARK(BM_SandFallBusyStoredSolutionSettles)->UseManualTime();

// Ticks each position 256 times running before the next, so the figure is the tick's own work
// rather than the fetch of a cold position from memory.
void QuietTicks(benchmark::State& state, std::vector<Round> rounds) {
  size_t i = 0, n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rounds[i].Step());
    if (++n % 256 == 0 && ++i == rounds.size()) i = 0;
  }
  state.counters["positions"] = static_cast<double>(rounds.size());
}

void BM_RoundStepQuietStoredSolutionsDocked(benchmark::State& state) {
  std::vector<Round> rounds;
  for (const Round& r : StoredSolutionPositions().docked) rounds.push_back(r.Clone());
  QuietTicks(state, std::move(rounds));
}
BENCHMARK(BM_RoundStepQuietStoredSolutionsDocked);

void BM_RoundStepQuietStoredSolutionsEmptyIntake(benchmark::State& state) {
  std::vector<Round> rounds;
  for (const Round& r : StoredSolutionPositions().empty) rounds.push_back(r.Clone());
  QuietTicks(state, std::move(rounds));
}
BENCHMARK(BM_RoundStepQuietStoredSolutionsEmptyIntake);

void BM_RoundStepAfterDrainingMove(benchmark::State& state) {
  const Round start = AfterDrainingMove();
  Round r = start.Clone();
  for (auto _ : state) {
    r.CopyFrom(start);
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(r.Step());
    const auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
BENCHMARK(BM_RoundStepAfterDrainingMove)->UseManualTime();

void BM_RoundSettleAfterDrainingMove(benchmark::State& state) {
  const Round start = AfterDrainingMove();
  Round r = start.Clone();
  int64_t ticks = 0;
  for (auto _ : state) {
    r.CopyFrom(start);
    const int32_t before = r.Ticks;
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(r.Settle(20000));
    const auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    ticks += r.Ticks - before;
  }
  state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RoundSettleAfterDrainingMove)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RoundClone(benchmark::State& state) {
  const Round r = AfterDrainingMove();
  state.counters["jars"] = static_cast<double>(r.Board.Pieces.size());
  for (auto _ : state) {
    Round c = r.Clone();
    benchmark::DoNotOptimize(c.Sand.C.data());
  }
}
BENCHMARK(BM_RoundClone);

void BM_BoardReachable(benchmark::State& state) {
  Board b = CrowdedBoard(100);
  b.Remove(b.Get(0));  // open row 1 so the jars below have somewhere to go
  int64_t positions = 0;
  for (auto _ : state) {
    for (const Piece& p : b.Pieces) {
      const auto reach = b.Reachable(p);
      positions += static_cast<int64_t>(reach.size());
      benchmark::DoNotOptimize(reach.data());
    }
  }
  state.counters["jars"] = static_cast<double>(b.Pieces.size());
  state.counters["positions_per_pass"] =
      benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoardReachable);

}  // namespace
