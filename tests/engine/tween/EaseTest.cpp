/*
 * Checks the easing curves as pure functions from a time fraction to a progress value. One test
 * compares single points with values worked out by hand, one holds the curves to shared rules at
 * and beyond their ends, and one samples a curve to find its peak. Nothing is kept between calls,
 * so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/tween/Ease.h"

namespace {

// Rows that leave out the last value use the default overshoot. For the elastic row the same
// parameter is the amplitude.
struct Point {
  Ease ease;
  float t;
  float expected;
  float overshoot = Easing::DefaultOvershoot;
};

TEST(Ease, ValuesAtKnownPoints) {
  // The values follow from the usual formulas. OutCirc at 0.4 is sqrt(1 - 0.6 * 0.6) = 0.8.
  // OutBack at 0.5 with overshoot 1.6 is 1 - 2.6 * 0.125 + 1.6 * 0.25 = 1.075. InBounce mirrors
  // OutBounce: 1 - 0.765625 = 0.234375.
  const Point points[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.25f, 0.1464466f},
      {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.5f, 0.5f},
      {Ease::InCirc, 0.6f, 0.2f},
      {Ease::OutCirc, 0.4f, 0.8f},
      {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::OutBack, 0.5f, 1.075f, 1.6f},  // the pop-in's overshoot
      {Ease::InOutBack, 0.5f, 0.5f},
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::OutElastic, 0.075f, 1.0f, 1.0f},  // amplitude 1: back at 1 a quarter period in
  };
  for (const Point& p : points)
    EXPECT_NEAR(Easing::Evaluate(p.ease, p.t, p.overshoot), p.expected, 1e-4f)
        << Easing::Name(p.ease) << " at " << p.t;
}

TEST(Ease, EveryCurveRunsFromZeroToOne) {
  // Walks the enum by number, so it relies on the values having no gaps and on InOutBounce being
  // the last; a curve added after it would not be tested.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    const Ease ease = static_cast<Ease>(i);
    EXPECT_FLOAT_EQ(Easing::Evaluate(ease, 0.0f), 0.0f) << Easing::Name(ease);
    EXPECT_FLOAT_EQ(Easing::Evaluate(ease, 1.0f), 1.0f) << Easing::Name(ease);
    // Out of range fractions clamp.
    EXPECT_FLOAT_EQ(Easing::Evaluate(ease, -0.5f), 0.0f) << Easing::Name(ease);
    EXPECT_FLOAT_EQ(Easing::Evaluate(ease, 1.5f), 1.0f) << Easing::Name(ease);
    // Near the ends the curve is near its end values (no jumps; circular and elastic ends are steep).
    const float slack = std::string(Easing::Name(ease)).find("Elastic") != std::string::npos ? 0.06f : 0.03f;
    // The slack has to cover steep ends: InCirc at 0.9999 is still about 0.014 short of 1.
    EXPECT_NEAR(Easing::Evaluate(ease, 0.9999f), 1.0f, slack) << Easing::Name(ease);
    EXPECT_NEAR(Easing::Evaluate(ease, 0.0001f), 0.0f, slack) << Easing::Name(ease);
  }
}

TEST(Ease, OutBackOvershootsByItsParameter) {
  float peak = 0.0f, peakStrong = 0.0f;
  for (int i = 0; i <= 1000; ++i) {
    peak = std::max(peak, Easing::Evaluate(Ease::OutBack, i / 1000.0f));
    // An overshoot of 3 peaks at about 1.25 against 1.1 for the default, well clear of the margin
    // asked for below.
    peakStrong = std::max(peakStrong, Easing::Evaluate(Ease::OutBack, i / 1000.0f, 3.0f));
  }
  EXPECT_NEAR(peak, 1.1f, 0.005f);  // the classic 10 % overshoot
  EXPECT_GT(peakStrong, peak + 0.05f);
}

}  // namespace
