#pragma once
// The sound bank's synthesis, free of the engine: every effect generator, the mixing helpers and
// the music box, each producing mono float samples at 44100 Hz. All noise comes from one seeded
// generator (seed 5) that runs on across calls, so the bank built in registration order is the
// same on every machine; ResetNoise() starts it over. `Sfx` (look/Sfx.h) builds on this class.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/SeededRandom.h"

class SfxSynth {
 public:
  using Samples = std::vector<float>;

  static constexpr int Rate = 44100;
  // 2 pi as the sounds were tuned with it; pi itself where it is named.
  static constexpr double TwoPi = 6.2832;
  static constexpr double Pi = 3.1415927;
  static constexpr int MusicSamples = 1924363;

  // Seconds to samples, truncated (the rule used for every duration).
  static int64_t SamplesOf(double seconds);
  // MIDI note to hertz: 440 * 2^((m - 69) / 12).
  static double Midi(double note);

  // Effect generators, each over its duration d (seconds) at volume v.
  static Samples Wood(double f, double d, double v);
  static Samples Ipu(double d, double v, bool slap);
  static Samples Bubble(double d, double v);
  static Samples Splash(double d, double v);
  static Samples Shaker(double d, double v);
  static Samples Pluck(double f, double d, double v);
  static Samples Uke(const std::vector<double>& notes, double gap, double v);
  static Samples Strum(const std::vector<double>& chord, double d, double v);
  static Samples Steel(const std::vector<double>& notes, const std::vector<double>& lengths, double v);

  // a plus b delayed by `delay` seconds, as long as the longer of the two, clamped to [-1, 1].
  static Samples Mix(const Samples& a, const Samples& b, double delay);
  // These add into s from sample `start`; whatever falls outside s is dropped.
  static void PluckInto(Samples& s, int64_t start, double f, double d, double v);
  static void BellInto(Samples& s, int64_t start, double f, double v, double decay);
  static void PadInto(Samples& s, int64_t start, int64_t len, double f, double v);
  static void AddAt(Samples& s, int64_t start, const Samples& src);

  static Samples Music();
  static Samples MusicBox();

  // Every sound of the bank in registration order, the music last; draws noise as it goes.
  static std::vector<std::pair<std::string, Samples>> Bank();

  // Restarts the noise source at its seed.
  static void ResetNoise();

 protected:
  // A fresh draw from [-1, 1).
  static double Noise();

 private:
  static SeededRandom rng;
};
