#pragma once
// The standard easing curves (Robert Penner's set). Evaluate maps a linear fraction t in [0, 1]
// to the eased fraction: 0 at 0 and 1 at 1; Back and Elastic curves leave [0, 1] in between.
// `overshoot` is the Back curves' overshoot (1.70158 is the classic value) and the Elastic curves'
// amplitude; `period` is the Elastic period as a fraction of the duration (0 means 0.3).

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
};

struct Easing {
  static constexpr float DefaultOvershoot = 1.70158f;

  static float Evaluate(Ease ease, float t, float overshoot = DefaultOvershoot, float period = 0.0f);
  static const char* Name(Ease ease);
};
