// Speed of the solver on the shipped levels: the hint (game settings, also on a new worker thread
// as the game runs it) and the stuck check's drain
// search on the start position and on a position a third into the stored solution of
// every level, the stuck check on every position along the stored solutions and on the dead ends
// of random play, one macro-move Apply, and one LevelGen Make +
// Evaluate. The summaries report the median and the
// worst position as counters (milliseconds, one core; where a benchmark runs three times, each
// position's fastest run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/BackgroundJob.h"
#include "core/Balance.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/Round.h"
#include "core/SeededRandom.h"
#include "solve/DrainSearch.h"
#include "solve/LevelGen.h"
#include "solve/Solver.h"

#include "HintPositions.h"

namespace {

using HintPositions::Position;
using HintPositions::Start;

const std::vector<Position>& Positions() { return HintPositions::All(); }

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Summarise(benchmark::State& state, std::vector<double> times) {
  if (times.empty()) {
    state.SkipWithError("no shipped levels found");
    return;
  }
  std::sort(times.begin(), times.end());
  state.counters["positions"] = static_cast<double>(times.size());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["p90_ms"] = times[times.size() * 9 / 10];
  state.counters["worst_ms"] = times.back();
}

// Runs `timed` (which returns its own time in milliseconds) once per position (start and/or
// third in) in every iteration and reports the spread of each position's fastest run: on a
// shared machine a stall now and then would otherwise pass for a slow position.
template <typename Timed>
void OverPositionsTimed(benchmark::State& state, int which, Timed timed) {
  std::vector<double> fastest;
  for (auto _ : state) {
    size_t i = 0;
    for (const Position& p : Positions()) {
      if ((which == 0 && p.thirdIn) || (which == 1 && !p.thirdIn)) continue;
      const double ms = timed(p.round);
      if (i == fastest.size()) fastest.push_back(ms);
      fastest[i] = std::min(fastest[i], ms);
      ++i;
    }
  }
  Summarise(state, fastest);
}

// Runs `work` once per position (start and/or third in) and reports the spread.
template <typename Work>
void OverPositions(benchmark::State& state, int which, Work work) {
  OverPositionsTimed(state, which, [&](const Round& r) {
    const auto t0 = std::chrono::steady_clock::now();
    work(r);
    return Ms(std::chrono::steady_clock::now() - t0);
  });
}

void HintSearch(const Round& r) {
  // The game screen's hint: a clone of the position and a solver with its settings.
  Solver solver = HintPositions::GameHintSolver();
  benchmark::DoNotOptimize(solver.Hint(r.Clone()));
}

void StuckCheck(const Round& r) { benchmark::DoNotOptimize(DrainSearch().Run(r)); }

// The hint as the game screen runs it: the position cloned, a new detached worker thread
// started, the search run there. Timed from the clone to the worker's end of the search; the
// waiting thread polls the ready flag only every millisecond so it hardly takes the worker's
// core, and the frame the game would wait for its next poll is not counted.
double HintOnNewThread(const Round& r) {
  const auto t0 = std::chrono::steady_clock::now();
  BackgroundJob<std::pair<std::optional<Step>, std::chrono::steady_clock::time_point>> job;
  job.Start(
      [position = r.Clone()] {
        Solver solver = HintPositions::GameHintSolver();
        std::optional<Step> hint = solver.Hint(position);
        return std::pair{hint, std::chrono::steady_clock::now()};
      },
      {});
  std::pair<std::optional<Step>, std::chrono::steady_clock::time_point> done;
  while (!job.Take(done)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  benchmark::DoNotOptimize(done.first);
  return Ms(done.second - t0);
}

// Where seeded random play by macro moves runs out of candidates of the bounded search (1500
// states), three plays a level: the positions a bounded stuck check would call dead ends.
const std::vector<Round>& DeadEnds() {
  static const std::vector<Round> ends = [] {
    std::vector<Round> list;
    for (const Position& p : Positions()) {
      if (p.thirdIn) continue;
      for (int32_t seed = 1; seed <= 3; ++seed) {
        SeededRandom random(seed * 1000 + p.level);
        Round r = p.round.Clone();
        Solver bounded;
        bounded.MaxStates = 1500;
        for (int32_t macro = 0; macro < 400 && !r.Won(); ++macro) {
          const std::vector<Solver::Candidate> list = bounded.Candidates(r);
          if (list.empty()) break;
          r = Solver::Apply(r, list[random.Next(static_cast<int32_t>(list.size()))].Path);
        }
        if (!r.Won()) list.push_back(std::move(r));
      }
    }
    return list;
  }();
  return ends;
}

// The stuck check on those dead ends, most of which still drain somewhere: the spread of its
// time and of the arrangements it stores.
void BM_StuckCheckDeadEnds(benchmark::State& state) {
  std::vector<double> times;
  int32_t worstStates = 0, stuck = 0;
  for (auto _ : state) {
    times.clear();
    for (const Round& r : DeadEnds()) {
      const auto t0 = std::chrono::steady_clock::now();
      const DrainSearch::Result result = DrainSearch().Run(r);
      times.push_back(Ms(std::chrono::steady_clock::now() - t0));
      worstStates = std::max(worstStates, result.States);
      stuck += result.Verdict == DrainSearch::Outcome::Stuck ? 1 : 0;
    }
  }
  Summarise(state, times);
  state.counters["worst_states"] = worstStates;
  state.counters["stuck"] = stuck;
}

// The stuck check on every settled position along every stored solution (the start and after
// each move), the positions a player on the track meets: the spread, and where the worst is.
void BM_StuckCheckAlongSolutions(benchmark::State& state) {
  std::vector<double> times;
  double worst = -1;
  int32_t worstLevel = 0, worstMove = 0;
  for (auto _ : state) {
    times.clear();
    for (int32_t level = 1; level <= Balance::Levels; ++level) {
      auto loaded = Start(level);
      if (!loaded) continue;
      const std::vector<Step>& solution = loaded->first.Solution;
      Round& r = loaded->second;
      for (size_t move = 0;; ++move) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DrainSearch().Run(r));
        times.push_back(Ms(std::chrono::steady_clock::now() - t0));
        if (times.back() > worst) {
          worst = times.back();
          worstLevel = level;
          worstMove = static_cast<int32_t>(move);
        }
        if (move == solution.size()) break;
        r.Board.Move(r.Board.Get(solution[move].Piece), solution[move].X, solution[move].Y);
        r.Settle(Solver::SettleTicks);
      }
    }
  }
  Summarise(state, times);
  state.counters["worst_level"] = worstLevel;
  state.counters["worst_after_move"] = worstMove;
}

void BM_HintStart(benchmark::State& state) { OverPositions(state, 0, HintSearch); }
void BM_HintThirdIn(benchmark::State& state) { OverPositions(state, 1, HintSearch); }
void BM_HintAll(benchmark::State& state) { OverPositions(state, 2, HintSearch); }
void BM_HintAllOnNewThread(benchmark::State& state) { OverPositionsTimed(state, 2, HintOnNewThread); }
void BM_StuckCheckAll(benchmark::State& state) { OverPositions(state, 2, StuckCheck); }

void BM_ApplyFirstCandidate(benchmark::State& state) {
  std::vector<std::pair<const Round*, Solver::Candidate>> moves;
  for (const Position& p : Positions()) {
    auto list = Solver().Candidates(p.round);
    if (!list.empty()) moves.emplace_back(&p.round, list.front());
  }
  for (auto _ : state) {
    for (const auto& [round, c] : moves) benchmark::DoNotOptimize(Solver::Apply(*round, c.Path).Sand.Grains());
  }
  state.counters["applies"] = static_cast<double>(moves.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(moves.size()));
}

void BM_MakeAndEvaluate(benchmark::State& state) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  const Balance::LevelSpec& spec = Balance::ForLevel(level);
  const Picture picture = Picture::Synthetic(spec.colors, level);
  for (auto _ : state) {
    int32_t solved = 0;
    for (int32_t seed = 1; seed <= 10 && solved == 0; ++seed) {
      SeededRandom random(seed + 1000 * level);
      auto data = LevelGen::Make(picture, spec, random);
      if (data && LevelGen::Evaluate(*data, picture, 8, seed)) ++solved;
    }
    benchmark::DoNotOptimize(solved);
  }
}

BENCHMARK(BM_HintStart)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintThirdIn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintAllOnNewThread)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StuckCheckAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StuckCheckAlongSolutions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StuckCheckDeadEnds)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyFirstCandidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeAndEvaluate)->Arg(5)->Arg(25)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
