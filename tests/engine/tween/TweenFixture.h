#pragma once
#include <gtest/gtest.h>

#include "engine/tween/Tweens.h"

// Every test starts and ends with an empty manager at the default capacity.
class TweenFixture : public ::testing::Test {
 protected:
  void SetUp() override { Tweens::Reset(); }
  void TearDown() override { Tweens::Reset(); }

  // Advances both clocks by dt, `frames` times.
  static void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) Tweens::Update(dt, dt);
  }
  // A float tween over `value`, linear unless told otherwise.
  static Tween FloatTo(float& value, float end, float duration) {
    return Tweens::To<float>([&value] { return value; }, [&value](float v) { value = v; }, end, duration)
        .SetEase(Ease::Linear);
  }
};
