// Start-up cost of the generated look and sound, which the game's start-up waits for: the whole
// sound bank (music included) as Sfx::Init computes it, and every texture and icon TexGen makes.
// One core; target for both together: under 150 ms.
#include <benchmark/benchmark.h>

#include "look/SfxSynth.h"
#include "look/TexArt.h"
#include "look/Theme.h"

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

}  // namespace
