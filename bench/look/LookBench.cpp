// Start-up cost of the generated look and sound, which the game's start-up waits for: the whole
// sound bank (music included) as Sfx::Init computes it, and every texture and icon TexGen makes.
// One core; target for both together: under 150 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/headless/Headless.h"
#include "look/Sfx.h"
#include "look/SfxSynth.h"
#include "look/TexArt.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "save/SaveManager.h"

namespace {

std::vector<TexRecipe> EveryTexture() {
  std::vector<TexRecipe> all = {
      TexArt::Dot(),
      TexArt::White(),
      TexArt::Round(),
      TexArt::RoundRim(),
      TexArt::Disc(),
      TexArt::Confetti(),
      TexArt::RoundGradient(Theme::NightSky, Theme::Night),
      TexArt::Gradient("sky", Theme::NightSky, Theme::NightDeep),
      TexArt::RibbonEnd(Theme::RubySet.Dark, Theme::Outline),
      TexArt::RibbonFold(Theme::RubyDeep, Theme::Outline),
      TexArt::DoorArch(Theme::Rgb("7A4A2A"), Theme::Outline),
  };
  for (std::string_view name : TexArt::IconNames) all.push_back(TexArt::Icon(name));
  return all;
}

size_t PaintAll() {
  size_t bytes = 0;
  for (const TexRecipe& recipe : EveryTexture()) bytes += TexArt::Paint(recipe).rgba.size();
  return bytes;
}

void BM_SoundBank(benchmark::State& state) {
  for (auto _ : state) {
    SfxSynth::ResetNoise();
    auto bank = SfxSynth::Bank();
    benchmark::DoNotOptimize(bank.data());
  }
}
BENCHMARK(BM_SoundBank)->Unit(benchmark::kMillisecond);

void BM_EveryTexture(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PaintAll());
}
BENCHMARK(BM_EveryTexture)->Unit(benchmark::kMillisecond);

// Both, as start-up runs them.
void BM_StartUpLookAndSound(benchmark::State& state) {
  for (auto _ : state) {
    SfxSynth::ResetNoise();
    auto bank = SfxSynth::Bank();
    benchmark::DoNotOptimize(bank.data());
    benchmark::DoNotOptimize(PaintAll());
  }
}
BENCHMARK(BM_StartUpLookAndSound)->Unit(benchmark::kMillisecond);

// The same through the engine, as start-up calls it: Sfx::Init (synthesis, clips, voices, the
// music started) and TexGen making every texture and sprite.
void BM_SfxInitAndTexGen(benchmark::State& state) {
  const auto data = std::filesystem::temp_directory_path() / ("mj_bench_look_" + std::to_string(::getpid()));
  Paths::SetDataDirOverride(data);
  SaveManager::Reset();
  Headless::Start(64, 64);
  for (auto _ : state) {
    state.PauseTiming();
    Sfx::Reset();
    TexGen::Reset();
    Headless::Step();  // frees the previous host's voices
    Node* host = Node::Create("[Sfx]");
    state.ResumeTiming();
    Sfx::Init(host);
    TexGen::Dot();
    TexGen::White();
    TexGen::Round();
    TexGen::RoundRim();
    TexGen::Disc();
    TexGen::Confetti();
    TexGen::RoundGradient(Theme::NightSky, Theme::Night);
    TexGen::Gradient("sky", Theme::NightSky, Theme::NightDeep);
    TexGen::RibbonEnd(Theme::RubySet.Dark, Theme::Outline);
    TexGen::RibbonFold(Theme::RubyDeep, Theme::Outline);
    TexGen::DoorArch(Theme::Rgb("7A4A2A"), Theme::Outline);
    for (std::string_view name : TexArt::IconNames) TexGen::Icon(name);
    benchmark::DoNotOptimize(TexGen::TextureCount());
  }
  Sfx::Reset();
  Headless::Start(64, 64);  // frees the voices now, while the mixer still exists
  SaveManager::Reset();
  Paths::SetDataDirOverride({});
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
}
BENCHMARK(BM_SfxInitAndTexGen)->Unit(benchmark::kMillisecond);

}  // namespace
