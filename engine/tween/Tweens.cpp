#include "engine/tween/Tweens.h"

void Tweens::Update(float deltaTime, float unscaledDeltaTime) {
  (void)deltaTime;
  (void)unscaledDeltaTime;
}
