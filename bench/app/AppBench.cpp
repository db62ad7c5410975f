// The game screen's frame while sand drains (ticks, tick effects, jar and sand views, layout and
// the draw list, headless), and the stuck check on the shipped levels' positions.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "app/App.h"
#include "app/GameScreen.h"
#include "core/Balance.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/Round.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "engine/headless/Headless.h"
#include "engine/Log.h"
#include "solve/DrainSearch.h"

namespace {

void Quiet() {
  static bool done = false;
  if (done) return;
  done = true;
  Log::SetSink([](Log::Level, std::string_view) {});
  const auto dir = std::filesystem::temp_directory_path() / "mj-bench-app";
  std::filesystem::create_directories(dir);
  Paths::SetDataDirOverride(dir);
  Headless::Start(1080, 1920);
  App::Launch();
}

// Opens the level and makes the first move that drains, so the next frames are busy.
GameScreen* StartDraining(int level) {
  App::I->StartLevel(level, false);
  Headless::Step(1);
  GameScreen* g = App::I->CurrentAs<GameScreen>();
  if (!g) return nullptr;
  for (const Piece& jar : g->R->Board.Pieces) {
    if (!jar.Alive || jar.Frozen()) continue;
    for (int cell : g->R->Board.Reachable(jar)) {
      const int x = cell % g->R->Board.Cols, y = cell / g->R->Board.Cols;
      if ((x != jar.X || y != jar.Y) && g->R->WouldDrain(jar, x, y) && g->BotMove(Step{jar.Id, x, y})) return g;
    }
  }
  return g;
}

void BM_GameFrameWhileDraining(benchmark::State& state) {
  Quiet();
  const int level = static_cast<int>(state.range(0));
  GameScreen* g = StartDraining(level);
  for (auto _ : state) {
    Headless::Step(1, 1.0f / 60.0f);
    if (!g || g->Finished || g->IdleFor() > 0.05f) {
      state.PauseTiming();
      g = StartDraining(level);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_GameFrameWhileDraining)->Arg(1)->Arg(20)->Arg(45)->Unit(benchmark::kMicrosecond);

// A shipped level's opening position with its sand settled.
Round SettledOpening(int level) {
  char nn[8];
  std::snprintf(nn, sizeof nn, "%02d", level);
  const auto pic = Picture::Parse(Resources::LoadText(std::string("Levels/pic_") + nn).value_or(""));
  const auto data = LevelData::Parse(Resources::LoadText(std::string("Levels/level_") + nn).value_or(""));
  Round r = Round::FromLevel(data, pic);
  r.Settle(20000);
  return r;
}

// The stuck check's search on each level's opening position, settled.
void BM_StuckCheck(benchmark::State& state) {
  Round r = SettledOpening(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DrainSearch().Run(r));
}
BENCHMARK(BM_StuckCheck)->DenseRange(5, 50, 5)->Arg(1)->Unit(benchmark::kMillisecond);

// The same a few drains in, where more cells are free: each drain is the search's own.
void BM_StuckCheckMidGame(benchmark::State& state) {
  Round r = SettledOpening(static_cast<int>(state.range(0)));
  for (int m = 0; m < 4; ++m) {
    const DrainSearch::Result found = DrainSearch().Run(r);
    if (found.Verdict != DrainSearch::Outcome::Drains) break;
    for (const Step& step : found.Path) r.Board.Move(r.Board.Get(step.Piece), step.X, step.Y);
    r.Settle(20000);
  }
  for (auto _ : state) benchmark::DoNotOptimize(DrainSearch().Run(r));
}
BENCHMARK(BM_StuckCheckMidGame)->DenseRange(10, 50, 10)->Unit(benchmark::kMillisecond);

}  // namespace
