#pragma once
// Frame time, set by the frame loop at the start of every frame. Scaled values follow timeScale
// (0 pauses game time); unscaled values follow the real clock (interface feedback runs on them).
// Scaled time never advances more than maximumDeltaTime in one frame (a stall is not replayed);
// unscaled time is the real time that passed.

class Time {
 public:
  static inline float deltaTime = 0;
  static inline float unscaledDeltaTime = 0;
  static inline float time = 0;
  static inline float unscaledTime = 0;
  static inline float timeScale = 1;
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  static inline int frameCount = 0;
  static inline double realtimeSinceStartup = 0;

  static void Reset() {
    deltaTime = unscaledDeltaTime = time = unscaledTime = 0;
    timeScale = 1;
    maximumDeltaTime = 1.0f / 3.0f;
    frameCount = 0;
    realtimeSinceStartup = 0;
  }
};
