// Start-up cost of the generated look and sound: the whole sound bank (music included), as
// Sfx::Init computes it, and every texture and icon TexGen makes. One core.
#include <benchmark/benchmark.h>

#include "look/SfxSynth.h"

namespace {

void BM_SoundBank(benchmark::State& state) {
  for (auto _ : state) {
    SfxSynth::ResetNoise();
    auto bank = SfxSynth::Bank();
    benchmark::DoNotOptimize(bank.data());
  }
}
BENCHMARK(BM_SoundBank)->Unit(benchmark::kMillisecond);

void BM_MusicBox(benchmark::State& state) {
  for (auto _ : state) {
    auto music = SfxSynth::MusicBox();
    benchmark::DoNotOptimize(music.data());
  }
}
BENCHMARK(BM_MusicBox)->Unit(benchmark::kMillisecond);

}  // namespace
