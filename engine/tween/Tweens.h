#pragma once
// The tween manager: owns every running tween and sequence and advances them once per frame.
// The frame loop calls Tweens::Update(deltaTime, unscaledDeltaTime) once per frame on the main
// thread; tweens flagged unscaled advance by the unscaled delta, the others by the scaled one.

class Tweens {
 public:
  static void Update(float deltaTime, float unscaledDeltaTime);
};
