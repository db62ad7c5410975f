/*
 * Computes sound effects and a music track as mono float buffers. Some generators return a new
 * buffer, while the functions ending in Into add a note to an existing one and clip it to the
 * buffer's ends; Bank combines both kinds into named sounds. Noise comes from one shared
 * generator, so a sound's exact samples depend on which noisy sounds were made before it, and
 * ResetNoise makes the same sequence of calls repeat exactly.
 */
#include "look/SfxSynth.h"

#include <algorithm>
#include <cmath>
#include <numeric>

SeededRandom SfxSynth::rng(5);

namespace {

constexpr double RateD = SfxSynth::Rate;

float Clamp1(double x) { return static_cast<float>(std::clamp(x, -1.0, 1.0)); }

// One exponentially decaying sine partial: amp * exp(-damp * i) * sin(omega * i) at sample i.
struct Partial {
  // omega and damp are per sample, so callers divide their per-second values by the rate.
  double amp, omega, damp;
};

// The sum of a few partials, block after block. Each partial runs on four damped phasors that
// step four samples at a time: no sine per sample, independent chains in vector registers, and
// exact to well below a 16-bit step over a bell's 1.5 s.
template <int Count>
class PartialSum {
 public:
  static constexpr int Lanes = 4;
  static constexpr int Block = 512;  // a multiple of Lanes
  // A compiler vector extension: arithmetic works on the four lanes separately, and an index
  // reaches one lane.
  typedef double Vec __attribute__((vector_size(Lanes * sizeof(double))));

  explicit PartialSum(const Partial (&partials)[Count]) {
    for (int p = 0; p < Count; ++p) {
      const Partial& q = partials[p];
      // Lane k starts at sample k, and the step below turns and damps it by four samples, so the
      // lanes together cover every sample. The imaginary part is the wanted sine.
      for (int k = 0; k < Lanes; ++k) {
        const double r = q.amp * std::exp(-q.damp * k);
        re[p][k] = r * std::cos(q.omega * k);
        im[p][k] = r * std::sin(q.omega * k);
      }
      const double sr = std::exp(-q.damp * Lanes);
      stepRe[p] = Vec{} + sr * std::cos(q.omega * Lanes);
      stepIm[p] = Vec{} + sr * std::sin(q.omega * Lanes);
    }
  }

  // The next Block samples.
  const double* Next() {
    for (int i = 0; i < Block; i += Lanes) {
      Vec sum{};
      for (int p = 0; p < Count; ++p) {
        // Summing before stepping puts sample 0 first in the first block. The step is a complex
        // multiplication; nr holds the new real part back because the next line still needs the
        // old one.
        sum += im[p];
        const Vec nr = re[p] * stepRe[p] - im[p] * stepIm[p];
        im[p] = re[p] * stepIm[p] + im[p] * stepRe[p];
        re[p] = nr;
      }
      for (int k = 0; k < Lanes; ++k) block[i + k] = sum[k];
    }
    // Points to the member buffer, which the following Next() overwrites.
    return block;
  }

 private:
  Vec re[Count], im[Count], stepRe[Count], stepIm[Count];
  double block[Block];
};

// Adds envelope(i) * v * (sum of the partials at i) to s[start + i] for i in [from, n).
template <int Count, class Envelope>
void AddPartials(SfxSynth::Samples& s, int64_t start, int64_t from, int64_t n, double v,
                 const Partial (&partials)[Count], Envelope envelope) {
  PartialSum<Count> sum(partials);
  // Blocks count from 0 even when from is larger, since the phasors can only move forward. With
  // from 600 the first block is generated but unused, and the second starts at tone[88].
  for (int64_t base = 0; base < n; base += PartialSum<Count>::Block) {
    const double* tone = sum.Next();
    const int64_t end = std::min<int64_t>(n, base + PartialSum<Count>::Block);
    for (int64_t i = std::max(base, from); i < end; ++i) {
      s[start + i] += static_cast<float>(envelope(i) * tone[i - base] * v);
    }
  }
}

}  // namespace

// Truncates to whole samples: 0.045 s is 1984.5 samples and gives 1984.
int64_t SfxSynth::SamplesOf(double seconds) { return static_cast<int64_t>(seconds * RateD); }

// Twelve steps double the frequency: 69 gives 440 Hz, 81 gives 880 Hz.
double SfxSynth::Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

double SfxSynth::Noise() { return rng.NextDouble() * 2.0 - 1.0; }

void SfxSynth::ResetNoise() { rng = SeededRandom(5); }

SfxSynth::Samples SfxSynth::Wood(double f, double d, double v) {
  Samples s(static_cast<size_t>(SamplesOf(d)));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i / RateD;
    double x = std::exp(-55.0 * t) *
               (0.7 * std::sin(TwoPi * f * t) + 0.25 * std::sin(TwoPi * 2.71 * f * t)) * v;
    // A burst of noise marks the strike: it fades linearly to nothing over the first 90 samples,
    // about 2 ms.
    if (i < 90) x += (1.0 - i / 90.0) * Noise() * 0.5 * v;
    s[i] = static_cast<float>(x);
  }
  return s;
}

SfxSynth::Samples SfxSynth::Ipu(double d, double v, bool slap) {
  const double base = slap ? 260.0 : 140.0;
  const double delta = slap ? -80.0 : -70.0;
  const double k1 = slap ? 40.0 : 18.0;
  const double k2 = slap ? 60.0 : 90.0;
  const double m = slap ? 0.9 : 0.3;
  Samples s(static_cast<size_t>(SamplesOf(d)));
  double phase = 0.0, n = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i / RateD;
    // The phase is accumulated in cycles because the pitch glides; multiplying a changing
    // frequency by t would bend it wrongly. The glide ends after 1/12 s, at 180 Hz for a slap and
    // 70 Hz otherwise.
    phase += (base + delta * std::min(1.0, 12.0 * t)) / RateD;
    // A one-pole low-pass: n moves 30% of the way to each new noise value, which dulls the hiss.
    n += (Noise() - n) * 0.3;
    s[i] = static_cast<float>(
        (std::exp(-k1 * t) * std::sin(TwoPi * phase) + m * std::exp(-k2 * t) * n) * v);
  }
  return s;
}

SfxSynth::Samples SfxSynth::Bubble(double d, double v) {
  Samples s(static_cast<size_t>(SamplesOf(d)));
  const double len = static_cast<double>(s.size());
  double phase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double a = i / len;
    // The pitch rises slowly at first: 500 Hz at the start, 725 Hz halfway, close to 1400 Hz at
    // the end. The half-sine envelope below starts at zero and ends near it, so neither edge
    // clicks.
    phase += (500.0 + 900.0 * std::min(1.0, a * a)) / RateD;
    s[i] = static_cast<float>(std::sin(Pi * a) * std::sin(TwoPi * phase) * v);
  }
  return s;
}

SfxSynth::Samples SfxSynth::Splash(double d, double v) {
  Samples s(static_cast<size_t>(SamplesOf(d)));
  const double len = static_cast<double>(s.size());
  double phase = 0.0, n = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double b = i / len;
    phase += (900.0 - 600.0 * std::min(1.0, std::sqrt(b))) / RateD;
    // The filter coefficient falls from 0.5 to 0.05, so the noise grows duller as the splash dies
    // away, while the tone above drops from 900 to 300 Hz.
    n += (Noise() - n) * (0.5 - 0.45 * b);
    s[i] = static_cast<float>(std::min(1.0, i / 60.0) * std::pow(1.0 - b, 2.5) *
                              (0.35 * std::sin(TwoPi * phase) + 0.8 * n) * v);
  }
  return s;
}

SfxSynth::Samples SfxSynth::Shaker(double d, double v) {
  Samples s(static_cast<size_t>(SamplesOf(d)));
  double h = 0.0, previous = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i / RateD;
    const double e = Noise();
    // A one-pole high-pass: it feeds on the change between noise values, so slow movement fades
    // out and a bright rattle remains.
    h = 0.7 * (h + e - previous);
    previous = e;
    // Falls from 1 to 0 eight times a second, and cubing it sharpens each shake. A length of 0.6 s
    // holds five, the last one cut short.
    const double shake = 1.0 - (8.0 * t - std::floor(8.0 * t));
    s[i] = static_cast<float>((1.0 - t / d) * shake * shake * shake * h * v);
  }
  return s;
}

// A plucked string: a loop of noise one period long is replayed and smoothed on each pass. The
// period is a whole number of samples, so 784 Hz uses 56 rather than 56.25. f must be positive, as
// it divides the rate.
SfxSynth::Samples SfxSynth::Pluck(double f, double d, double v) {
  const int64_t p = std::max<int64_t>(2, static_cast<int64_t>(RateD / f));
  std::vector<double> buffer(static_cast<size_t>(p));
  for (double& x : buffer) x = Noise();
  Samples s(static_cast<size_t>(SamplesOf(d)));
  const double len = static_cast<double>(s.size());
  size_t k = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const size_t k1 = k + 1 == buffer.size() ? 0 : k + 1;
    s[i] = static_cast<float>((1.0 - i / len) * buffer[k] * v);
    // Averaging neighbours wears down high frequencies first, and 0.498 instead of 0.5 makes even
    // the lowest ones decay.
    buffer[k] = (buffer[k] + buffer[k1]) * 0.498;
    k = k1;
  }
  return s;
}

void SfxSynth::PluckInto(Samples& s, int64_t start, double f, double d, double v) {
  AddAt(s, start, Pluck(f, d, v));
}

void SfxSynth::AddAt(Samples& s, int64_t start, const Samples& src) {
  const int64_t size = static_cast<int64_t>(s.size());
  // Clips both ends: a start of -100 skips the first 100 source samples, and at 900 in a buffer of
  // 1000 only 100 are added.
  const int64_t from = std::max<int64_t>(0, -start);
  const int64_t to = std::min<int64_t>(static_cast<int64_t>(src.size()), size - start);
  for (int64_t i = from; i < to; ++i) s[start + i] += src[i];
}

SfxSynth::Samples SfxSynth::Uke(const std::vector<double>& notes, double gap, double v) {
  const int64_t gapSamples = SamplesOf(gap);
  const int64_t n = static_cast<int64_t>(notes.size());
  // The extra 22050 samples equal the 0.5 s of one pluck, so the last note fits whole.
  Samples s(static_cast<size_t>(gapSamples * n + 22050));
  for (int64_t i = 0; i < n; ++i) PluckInto(s, i * gapSamples, notes[i], 0.5, v);
  return s;
}

SfxSynth::Samples SfxSynth::Strum(const std::vector<double>& chord, double d, double v) {
  Samples s(static_cast<size_t>(SamplesOf(d) + 2000));
  // Strings start 300 samples apart, about 7 ms. The 2000 spare samples cover seven strings; an
  // eighth starts at 2100 and loses its last 100.
  for (size_t i = 0; i < chord.size(); ++i) PluckInto(s, static_cast<int64_t>(i) * 300, chord[i], d, v);
  return s;
}

SfxSynth::Samples SfxSynth::Mix(const Samples& a, const Samples& b, double delay) {
  const int64_t shift = SamplesOf(delay);
  // Long enough for both sounds, with b moved by the delay. A negative delay drops the head of b.
  const int64_t len = std::max(static_cast<int64_t>(a.size()), shift + static_cast<int64_t>(b.size()));
  Samples out(static_cast<size_t>(std::max<int64_t>(0, len)));
  for (int64_t i = 0; i < len; ++i) {
    double x = i < static_cast<int64_t>(a.size()) ? a[i] : 0.0;
    const int64_t j = i - shift;
    if (j >= 0 && j < static_cast<int64_t>(b.size())) x += b[j];
    out[i] = Clamp1(x);
  }
  return out;
}

SfxSynth::Samples SfxSynth::Steel(const std::vector<double>& notes, const std::vector<double>& lengths,
                                  double v) {
  // Notes without a length, or lengths without a note, are ignored.
  const size_t count = std::min(notes.size(), lengths.size());
  const double total = std::accumulate(lengths.begin(), lengths.begin() + count, 0.0) + 0.3;
  Samples s(static_cast<size_t>(SamplesOf(total)));
  double phase = 0.0;
  size_t at = 0;
  for (size_t n = 0; n < count && at < s.size(); ++n) {
    // Each note slides from the one before over 0.07 s; the first slides up from 6% below itself.
    const double from = n == 0 ? 0.94 * notes[0] : notes[n - 1];
    const double to = notes[n];
    const bool last = n + 1 == count;
    const size_t end = std::min(s.size(), at + static_cast<size_t>(SamplesOf(lengths[n])));
    for (size_t i = at; i < end; ++i) {
      const double t = (i - at) / RateD;
      double f = from + (to - from) * std::min(1.0, t / 0.07);
      // Vibrato at 5.5 Hz that deepens to 0.6% over the first quarter second of the note.
      f *= 1.0 + 0.006 * std::min(1.0, 4.0 * t) * std::sin(TwoPi * 5.5 * t);
      // The phase runs on across notes, so the wave does not jump when a new slide begins.
      phase += f / RateD;
      const double h = last ? std::exp(-1.6 * t) : 1.0;
      // The harmonics from one sine and cosine: sin 2x = 2 sin x cos x, sin 3x = sin x (3 - 4 sin^2 x),
      // sin 4x = 2 sin 2x cos 2x.
      const double sx = std::sin(TwoPi * phase), cx = std::cos(TwoPi * phase);
      const double s2 = 2.0 * sx * cx, c2 = 1.0 - 2.0 * sx * sx;
      const double tone = sx + 0.45 * s2 + 0.2 * sx * (3.0 - 4.0 * sx * sx) + 0.08 * 2.0 * s2 * c2;
      s[i] = static_cast<float>(std::min(1.0, t / 0.03) * h * tone * v * 0.55);
    }
    at = end;
  }
  // The tail rings out from wherever the last note stopped.
  for (size_t i = std::max<size_t>(at, 1); i < s.size(); ++i) s[i] = s[i - 1] * 0.995f;
  return s;
}

void SfxSynth::BellInto(Samples& s, int64_t start, double f, double v, double decay) {
  const int64_t size = static_cast<int64_t>(s.size());
  if (start >= size) return;
  const int64_t from = std::max<int64_t>(0, -start);
  // A bell lasts at most 66150 samples, 1.5 s. By then a decay of 2.6 has brought the fundamental
  // to about 2%, and 1.6 to about 9%.
  const int64_t n = std::min<int64_t>(66150, size - start);
  if (n <= from) return;
  const double w = TwoPi * f / RateD;
  const Partial partials[] = {
      {1.0, w, decay / RateD}, {0.35, 2.0 * w, (decay + 3.0) / RateD}, {0.15, 4.2 * w, (decay + 7.0) / RateD}};
  // The 40-sample ramp, under 1 ms, softens the onset without blunting the strike.
  AddPartials(s, start, from, n, v, partials, [](int64_t i) { return i < 40 ? i / 40.0 : 1.0; });
}

void SfxSynth::PadInto(Samples& s, int64_t start, int64_t len, double f, double v) {
  const int64_t size = static_cast<int64_t>(s.size());
  const int64_t n = std::min<int64_t>(len, size - start);
  const int64_t from = std::max<int64_t>(0, -start);
  if (n <= from) return;
  const double w = TwoPi * f / RateD;
  const Partial partials[] = {{1.0, w, 0.0}, {0.2, 2.003 * w, 0.0}};
  // Swells in over 0.6 s, fades out over the last 0.5 s.
  const double swell = 1.0 / (0.6 * RateD), fade = 1.0 / 22050.0;
  // The partials have no damping, so this envelope alone shapes the level. It measures the fade
  // from len, not n, so a pad cut by the buffer's end keeps its timing.
  AddPartials(s, start, from, n, v, partials, [len, swell, fade](int64_t i) {
    return std::min(1.0, i * swell) * std::min(1.0, static_cast<double>(len - i) * fade);
  });
}

SfxSynth::Samples SfxSynth::Music() { return MusicBox(); }

SfxSynth::Samples SfxSynth::MusicBox() {
  constexpr double Beat = 0.6818182;
  // Converts each position from the start of the track, so truncation errors do not add up from
  // note to note.
  const auto at = [](double beats) { return SamplesOf(beats * Beat); };
  Samples s(MusicSamples);

  static constexpr int Roots[8] = {53, 55, 52, 57, 53, 55, 48, 48};
  static constexpr int Arpeggio[8] = {0, 7, 12, 16, 19, 16, 12, 7};
  for (int bar = 0; bar < 16; ++bar) {
    const int root = Roots[bar % 8];
    const bool minor = bar % 8 == 2 || bar % 8 == 3;
    for (int j = 0; j < 8; ++j) {
      int interval = Arpeggio[j];
      // Lowers the third by a semitone: in bar 2 the root 52 plus 16 would be 68 and becomes 67.
      if (minor && (interval == 16 || interval == 4)) --interval;
      BellInto(s, at(4 * bar + j / 2.0), Midi(root + interval), 0.07, 2.6);
    }
    // The chord sits an octave above the root, and 120272 samples is one bar of four beats.
    for (int interval : {0, minor ? 3 : 4, 7}) PadInto(s, at(4 * bar), 120272, Midi(root + interval + 12), 0.025);
  }

  static constexpr int Melody[32] = {69, 72, 77, 77, 74, 76, 79, 79, 71, 76, 79, 76, 81, 81, 81, 79,
                                     77, 76, 74, 72, 74, 74, 67, 67, 76, 79, 84, 84, 84, 84, 84, 84};
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < 32; ++k) {
      // A repeat in an odd slot lets the previous note ring on: slot 3 repeats the 77 of slot 2
      // and is skipped. Even slots strike again even on the same note.
      if (k % 2 == 1 && Melody[k] == Melody[k - 1]) continue;
      // The second pass plays its last eight beats an octave lower, so 84 becomes 72.
      const int note = pass == 1 && k >= 24 ? Melody[k] - 12 : Melody[k];
      BellInto(s, at(32 * pass + k), Midi(note), 0.11, 1.6);
    }
  }

  // Overlapping bells and pads are added without a limit, so the range is enforced once here,
  // after the gain.
  for (float& x : s) x = Clamp1(x * 1.1);
  return s;
}

// The order here sets both the registration order and the noise each sound draws, so inserting a
// noisy sound changes the later noisy ones.
std::vector<std::pair<std::string, SfxSynth::Samples>> SfxSynth::Bank() {
  std::vector<std::pair<std::string, Samples>> bank;
  bank.reserve(14);
  bank.emplace_back("click", Wood(1500, 0.05, 0.35));
  bank.emplace_back("tap", Wood(1150, 0.08, 0.5));
  {
    // Built in its own statement because Wood and Ipu both draw noise, and C++ does not fix the
    // order in which arguments are evaluated.
    Samples wood = Wood(620, 0.12, 0.55);
    bank.emplace_back("drop", Mix(wood, Ipu(0.18, 0.35, false), 0));
  }
  bank.emplace_back("stack", Wood(480, 0.12, 0.5));
  {
    // These notes are frequencies in Hz, unlike the note numbers in MusicBox.
    Samples uke = Uke({784, 1047, 1319}, 0.045, 0.5);
    bank.emplace_back("pop", Mix(uke, Bubble(0.18, 0.25), 0));
  }
  bank.emplace_back("splash", Splash(0.35, 0.35));
  bank.emplace_back("reveal", Uke({659, 784, 988, 1319}, 0.05, 0.4));
  {
    Samples strum = Strum({392, 523.3, 659.3, 784}, 0.9, 0.16);
    // The melody enters 0.35 s into the strum, and Mix clamps the overlap.
    bank.emplace_back("win", Mix(strum, Steel({523, 659, 784, 1047}, {0.14, 0.14, 0.14, 1.1}, 0.32), 0.35));
  }
  bank.emplace_back("coin", Uke({1319, 1976}, 0.05, 0.4));
  bank.emplace_back("deny", Wood(300, 0.1, 0.4));
  bank.emplace_back("star", Uke({1568}, 0.05, 0.5));
  bank.emplace_back("hint", Steel({784, 1175}, {0.08, 0.45}, 0.28));
  bank.emplace_back("shuffle", Shaker(0.6, 0.3));
  bank.emplace_back("music", Music());
  return bank;
}
