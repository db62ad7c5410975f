/*
 * Checks the synthesised sounds sample by sample at 44100 samples a second: lengths, range,
 * repeatability, and values against formulas written out here. Sounds are plain float buffers;
 * some functions return a new one, while the AddAt and Into functions add to a buffer the caller
 * has sized. The noise comes from one generator shared by the sounds, so what a noisy sound
 * contains depends on what was drawn before it, and the fixture resets that generator before each
 * test.
 */
#include "look/SfxSynth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Samples = SfxSynth::Samples;

class SfxSynthTest : public ::testing::Test {
 protected:
  void SetUp() override { SfxSynth::ResetNoise(); }
};

// Largest absolute sample, 0 for an empty buffer. A NaN is passed over, because std::max keeps its
// first argument when the comparison is false, so finiteness needs its own check.
double Peak(const Samples& s) {
  double peak = 0;
  for (float x : s) peak = std::max(peak, std::fabs(static_cast<double>(x)));
  return peak;
}

TEST_F(SfxSynthTest, BankHoldsEverySoundInOrderWithItsLength) {
  const struct {
    const char* name;
    size_t length;
  } expected[] = {
      {"click", 2205},     // 0.05 s
      {"tap", 3528},       // 0.08 s
      {"drop", 7938},      // the 0.18 s drum outlasts the knock
      {"stack", 5292},     //
      {"pop", 28002},      // 3 x 1984 + 22050
      {"splash", 15434},   // 0.35 s truncates to 15434
      {"reveal", 30870},   // 4 x 2205 + 22050
      {"win", 95696},      // 15434 + (1.52 + 0.3) s of slide
      {"coin", 26460},     //
      {"deny", 4410},      //
      {"star", 24255},     //
      {"hint", 36603},     // (0.53 + 0.3) s
      {"shuffle", 26460},  //
      {"music", 1924363},  // 64 beats at 88 per minute
  };
  const auto bank = SfxSynth::Bank();
  ASSERT_EQ(bank.size(), std::size(expected));
  for (size_t i = 0; i < bank.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(bank[i].first, expected[i].name);
    EXPECT_EQ(bank[i].second.size(), expected[i].length);
    // ASSERT stops at the first bad sample; with EXPECT a broken music track could report almost
    // two million failures.
    for (float x : bank[i].second) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f);
    EXPECT_GT(Peak(bank[i].second), 0.05);
  }
}

TEST_F(SfxSynthTest, SameSeedGivesTheSameBank) {
  const auto first = SfxSynth::Bank();
  // Drawn after the whole bank and before the reset, so its noise starts further along than that
  // of the click, which has the same 0.05 s length.
  const auto continued = SfxSynth::Wood(1500, 0.05, 0.35);
  SfxSynth::ResetNoise();
  const auto second = SfxSynth::Bank();
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].second, second[i].second) << first[i].first;
  // The noise runs on across sounds: the same knock drawn later sounds different.
  EXPECT_NE(continued, first[0].second);
}

TEST_F(SfxSynthTest, WoodNoiseOnlyInItsFirst90Samples) {
  const Samples a = SfxSynth::Wood(800, 0.05, 0.5);
  const Samples b = SfxSynth::Wood(800, 0.05, 0.5);
  // Two equal calls differ only through the noise, which has moved on between them. Exact equality
  // from sample 90 onwards shows that none is mixed in after that.
  EXPECT_NE(a[10], b[10]);
  for (size_t i = 90; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
  // Past the click, a decaying pair of partials.
  const double t = 200 / 44100.0;
  // Keep 6.2832 rather than a more exact 2 pi: at sample 200 the phase would differ by about 5e-5
  // radians, enough to move the result by some 3e-6 and past the tolerance.
  const double want = std::exp(-55 * t) * (0.7 * std::sin(6.2832 * 800 * t) + 0.25 * std::sin(6.2832 * 2.71 * 800 * t)) * 0.5;
  EXPECT_NEAR(a[200], want, 1e-6);
}

TEST_F(SfxSynthTest, MixDelaysClampsAndKeepsTheLongerLength) {
  const Samples a(100, 0.7f), b(50, 0.6f);
  // The added 1e-9 s keeps a product just under 80 from being cut to 79. The second sound then
  // covers samples 80 to 129, so the length is max(100, 80 + 50) = 130.
  const Samples m = SfxSynth::Mix(a, b, 80 / 44100.0 + 1e-9);
  ASSERT_EQ(m.size(), 130u);
  EXPECT_FLOAT_EQ(m[79], 0.7f);
  EXPECT_FLOAT_EQ(m[80], 1.0f);  // 1.3 clamped
  EXPECT_FLOAT_EQ(m[100], 0.6f);
  EXPECT_EQ(SfxSynth::Mix(a, b, 0).size(), 100u);
}

TEST_F(SfxSynthTest, PluckIsAKarplusStrongStringOfItsPeriod) {
  // 44100 / 441 gives the period of 100. The output also fades linearly to zero over its 4410
  // samples, so the check divides by 1 - i / 4410 to get back the loop's own values. The factor
  // 0.498 is an average of two neighbours with a slight loss.
  const Samples s = SfxSynth::Pluck(441, 0.1, 1.0);  // period 100 samples
  ASSERT_EQ(s.size(), 4410u);
  // Each output repeats the averaged buffer value one period later.
  for (size_t i : {0u, 37u, 1000u}) {
    const double expected = (s[i] / (1 - i / 4410.0) + s[i + 1] / (1 - (i + 1) / 4410.0)) * 0.498;
    EXPECT_NEAR(s[i + 100] / (1 - (i + 100) / 4410.0), expected, 1e-5) << i;
  }
  // A frequency above half the rate still plays on a two-sample loop.
  EXPECT_EQ(SfxSynth::Pluck(40000, 0.01, 1.0).size(), 441u);
}

TEST_F(SfxSynthTest, AddingFunctionsDropWhatFallsOutside) {
  Samples s(10, 0.0f);
  // Starting at -2, the first two of the five ones are dropped and three land on 0 to 2. Starting
  // at 8, two land and three are dropped; starting at 20, none land.
  SfxSynth::AddAt(s, -2, Samples(5, 1.0f));
  SfxSynth::AddAt(s, 8, Samples(5, 1.0f));
  SfxSynth::AddAt(s, 20, Samples(5, 1.0f));
  const Samples want = {1, 1, 1, 0, 0, 0, 0, 0, 1, 1};
  EXPECT_EQ(s, want);
  Samples bells(100, 0.0f);
  SfxSynth::BellInto(bells, 90, 440, 0.5, 2);
  SfxSynth::BellInto(bells, 500, 440, 0.5, 2);
  SfxSynth::PluckInto(bells, 95, 440, 0.5, 0.5);
  EXPECT_EQ(bells.size(), 100u);
  EXPECT_EQ(bells[89], 0.0f);
}

// The bell and pad partials run on phasors for speed; they must match the plain formulas.
TEST_F(SfxSynthTest, BellAndPadMatchTheirFormulas) {
  Samples bell(70000, 0.0f);
  SfxSynth::BellInto(bell, 100, 523.25, 0.11, 1.6);
  // 39 and 40 lie on either side of the end of the 40-sample attack, and 66149 is the last sample
  // of 1.5 s. The late ones would show any drift the phasors build up.
  for (int i : {0, 7, 39, 40, 1234, 30000, 66149}) {
    const double t = i / 44100.0, f = 523.25;
    const double want = std::min(1.0, i / 40.0) * std::exp(-1.6 * t) *
                        (std::sin(6.2832 * f * t) + 0.35 * std::exp(-3 * t) * std::sin(6.2832 * 2 * f * t) +
                         0.15 * std::exp(-7 * t) * std::sin(6.2832 * 4.2 * f * t)) * 0.11;
    EXPECT_NEAR(bell[100 + i], want, 1e-6) << i;
  }
  EXPECT_EQ(bell[100 + 66150], 0.0f);  // at most 1.5 s

  Samples pad(130000, 0.0f);
  SfxSynth::PadInto(pad, 0, 120272, 349.23, 0.025);
  // The attack ends at 0.6 s, sample 26460, and the release covers the last 22050 samples, from
  // 98222 on. The indices fall on both sides of each bend and on the last sample.
  for (int i : {0, 100, 26459, 26461, 60000, 100000, 120271}) {
    const double t = i / 44100.0, f = 349.23;
    const double want = std::min(1.0, t / 0.6) * std::min(1.0, (120272 - i) / 22050.0) *
                        (std::sin(6.2832 * f * t) + 0.2 * std::sin(6.2832 * 2.003 * f * t)) * 0.025;
    EXPECT_NEAR(pad[i], want, 1e-6) << i;
  }
  EXPECT_EQ(pad[120272], 0.0f);
}

TEST_F(SfxSynthTest, SteelSlidesIntoEachNoteAndRingsOut) {
  const Samples s = SfxSynth::Steel({784, 1175}, {0.08, 0.45}, 0.28);
  ASSERT_EQ(s.size(), 36603u);
  EXPECT_EQ(s[0], 0.0f);  // soft attack
  // The notes take 0.08 s and 0.45 s, or 3528 + 19845 samples, and 0.3 s of ringing (13230) makes
  // up the 36603. In that tail each sample is 0.995 of the one before, so the loop starts one past
  // the end to have both samples inside it.
  const size_t end = 3528 + 19845;
  for (size_t i = end + 1; i < s.size(); i += 997) EXPECT_FLOAT_EQ(s[i], s[i - 1] * 0.995f);
  EXPECT_GT(Peak(s), 0.2);
}

TEST_F(SfxSynthTest, MusicStartsOnTheBeatAndStaysInRange) {
  const Samples m = SfxSynth::MusicBox();
  ASSERT_EQ(m.size(), 1924363u);
  EXPECT_EQ(m[0], 0.0f);
  EXPECT_GT(Peak(m), 0.2);
  EXPECT_LE(Peak(m), 1.0);
  // Peak alone would accept a nearly silent track with one loud click; the root mean square bounds
  // the overall loudness from both sides.
  double energy = 0;
  for (float x : m) energy += x * x;
  const double rms = std::sqrt(energy / m.size());
  EXPECT_GT(rms, 0.02);
  EXPECT_LT(rms, 0.3);
  EXPECT_DOUBLE_EQ(SfxSynth::Midi(69), 440.0);
  EXPECT_NEAR(SfxSynth::Midi(60), 261.6256, 1e-4);
}

}  // namespace
