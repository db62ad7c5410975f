/*
 * Computes easing curves as closed formulas of the time fraction, without keeping any state.
 * Evaluate settles both ends first and then picks the formula by enum value; the bounce and
 * elastic cases share helpers for their common arithmetic. Name turns the same enum values into
 * text through a table that is indexed by them.
 */
#include "engine/tween/Ease.h"

#include <cmath>

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float HalfPi = Pi * 0.5f;
constexpr float TwoPi = Pi * 2.0f;

// Four parabolas of equal steepness that meet at 1, each later one with a higher low point. For t
// = 0.5 the second applies: t becomes about -0.045, giving 0.0156 + 0.75 = 0.766. The in and
// in-out bounces are built from this curve.
float OutBounce(float t) {
  if (t < 1.0f / 2.75f) return 7.5625f * t * t;
  if (t < 2.0f / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

// Amplitude below 1 falls back to 1 with a quarter-period phase, as in Penner's original.
void ElasticShape(float overshoot, float& period, float& amplitude, float& phase) {
  if (period <= 0.0f) period = 0.3f;
  amplitude = overshoot;
  if (amplitude < 1.0f) {
    amplitude = 1.0f;
    phase = period / 4.0f;
  } else {
    // This phase makes amplitude * sin(phase * TwoPi / period) equal 1, which lets OutElastic
    // start at 0 and InElastic end at 1. The amplitude is at least 1 here, so asin stays within
    // its domain.
    phase = period / TwoPi * std::asin(1.0f / amplitude);
  }
}

}  // namespace

float Easing::Evaluate(Ease ease, float t, float overshoot, float period) {
  // The ends are returned exactly because some formulas miss them: InExpo would give about 0.001
  // at 0. It also keeps the square roots of the Circ curves from going negative.
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  const float s = overshoot;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * HalfPi);
    case Ease::OutSine: return std::sin(t * HalfPi);
    case Ease::InOutSine: return -0.5f * (std::cos(Pi * t) - 1.0f);
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return -t * (t - 2.0f);
    case Ease::InOutQuad:
      // The in-out curves switch formula at the middle. Here t = 0.25 gives 0.125 and t = 0.75
      // gives 0.875, mirror images about 0.5.
      if (t < 0.5f) return 2.0f * t * t;
      return -2.0f * t * t + 4.0f * t - 1.0f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      const float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      // Over the second half u runs from -1 to 0, so t = 0.75 gives u = -0.5 and a result of
      // 0.9375.
      const float u = 2.0f * t - 2.0f;
      return 0.5f * u * u * u + 1.0f;
    }
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: {
      const float u = t - 1.0f;
      return 1.0f - u * u * u * u;
    }
    case Ease::InOutQuart: {
      if (t < 0.5f) return 8.0f * t * t * t * t;
      const float u = 2.0f * t - 2.0f;
      return 1.0f - 0.5f * u * u * u * u;
    }
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: {
      const float u = t - 1.0f;
      return u * u * u * u * u + 1.0f;
    }
    case Ease::InOutQuint: {
      if (t < 0.5f) return 16.0f * t * t * t * t * t;
      const float u = 2.0f * t - 2.0f;
      return 0.5f * u * u * u * u * u + 1.0f;
    }
    case Ease::InExpo: return std::pow(2.0f, 10.0f * (t - 1.0f));
    case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
      if (t < 0.5f) return 0.5f * std::pow(2.0f, 20.0f * t - 10.0f);
      return 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
    case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: {
      const float u = t - 1.0f;
      return std::sqrt(1.0f - u * u);
    }
    case Ease::InOutCirc: {
      if (t < 0.5f) return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t));
      const float u = 2.0f * t - 2.0f;
      return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
    }
    case Ease::InElastic: {
      float p = period, a, phase;
      ElasticShape(overshoot, p, a, phase);
      const float u = t - 1.0f;
      return -(a * std::pow(2.0f, 10.0f * u) * std::sin((u - phase) * TwoPi / p));
    }
    case Ease::OutElastic: {
      float p = period, a, phase;
      ElasticShape(overshoot, p, a, phase);
      return a * std::pow(2.0f, -10.0f * t) * std::sin((t - phase) * TwoPi / p) + 1.0f;
    }
    case Ease::InOutElastic: {
      // The default period is 0.45 for this curve, and it has to be set before ElasticShape would
      // fill in 0.3.
      float p = period > 0.0f ? period : 0.45f, a, phase;
      ElasticShape(overshoot, p, a, phase);
      const float u = 2.0f * t - 1.0f;
      if (u < 0.0f) return -0.25f * a * std::pow(2.0f, 10.0f * u) * std::sin((u - phase) * TwoPi / p);
      return a * std::pow(2.0f, -10.0f * u) * std::sin((u - phase) * TwoPi / p) * 0.25f + 1.0f;
    }
    // Negative while t is below s / (s + 1), which is the pull back before the start: with s =
    // 1.70158, t = 0.5 gives about -0.088.
    case Ease::InBack: return t * t * ((s + 1.0f) * t - s);
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return u * u * ((s + 1.0f) * u + s) + 1.0f;
    }
    case Ease::InOutBack: {
      // Both halves must use the same k; they then meet at 0.5 whatever its value.
      const float k = s * 1.525f;
      if (t < 0.5f) {
        const float u = 2.0f * t;
        return 0.5f * (u * u * ((k + 1.0f) * u - k));
      }
      const float u = 2.0f * t - 2.0f;
      return 0.5f * (u * u * ((k + 1.0f) * u + k) + 2.0f);
    }
    // The out curve turned round in both time and value, so t = 0.5 gives 1 - 0.766 = 0.234.
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      if (t < 0.5f) return 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t));
      return 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
  }
  // Reached only by a value outside the enum, which then eases linearly.
  return t;
}

const char* Easing::Name(Ease ease) {
  // The order must match the Ease enum, since the enum value is the index; a new curve needs its
  // name at the same place.
  static const char* const names[] = {
      "Linear",    "InSine",    "OutSine",    "InOutSine",    "InQuad",    "OutQuad",    "InOutQuad",
      "InCubic",   "OutCubic",  "InOutCubic", "InQuart",      "OutQuart",  "InOutQuart", "InQuint",
      "OutQuint",  "InOutQuint", "InExpo",    "OutExpo",      "InOutExpo", "InCirc",     "OutCirc",
      "InOutCirc", "InElastic", "OutElastic", "InOutElastic", "InBack",    "OutBack",    "InOutBack",
      "InBounce",  "OutBounce", "InOutBounce"};
  const int i = static_cast<int>(ease);
  if (i < 0 || i >= static_cast<int>(sizeof(names) / sizeof(names[0]))) return "?";
  return names[i];
}
