#pragma once
// Short tweened effects used across the game: pop-in and pop-out of panels, a shake for refusals,
// a breathing pulse for buttons that want attention, flights of candles and coins toward a
// counter, confetti and star bursts. All run on the unscaled clock and are fire-and-forget:
// every piece they create lives on Layer and destroys itself at the end of its sequence.
//
// Layer is the controller's dialog layer, set by the controller; while it is empty the effects
// that create pieces do nothing. Distances are canvas units times k, the layer's world scale on
// x, so the effects look the same at any screen size. Randomness comes from one seeded
// generator, so a run after Reset() is reproducible. Main thread only.

#include <functional>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/tween/Tween.h"

class Node;

class Fx {
 public:
  static inline Ref<Node> Layer;

  static constexpr int MaxCandles = 6;
  static constexpr int MaxCoins = 12;

  // Scale from 0.6 to 1 with an overshoot, after `delay` seconds.
  static Tween PopIn(Node* t, float delay = 0);
  // Shrinks and fades t (adding a group when it has none); `done` runs at the end (at once
  // without a node).
  static Sequence PopOut(Node* t, std::function<void()> done = nullptr);
  // Finishes whatever t was doing, then shakes it sideways.
  static Tween Shake(Node* t);
  // A gentle pulse forever; a pressed button resumes it after its press animation.
  static void Breathe(Node* t);

  // Up to 6 candles fan out above `from` and curve to `to` (or, without it, to a point above
  // the middle of the layer); `onEach` runs as each one lands.
  static void CandleFly(Node* from, Node* to, int count, std::function<void()> onEach = nullptr);
  // Up to 12 coins scatter from `from` and curve into `to`; `onEach` runs as each one lands.
  static void CoinFly(Node* from, Node* to, int count, std::function<void()> onEach = nullptr);
  static void Confetti(Node* at, int count, float power);
  static void StarBurst(Node* at, int count, float radius);

  // The layer scale k (1 without a layer).
  static float LayerScale();
  // The next value of the effects' generator, uniform in [lo, hi).
  static float Range(float lo, float hi);

  // No layer, a fresh generator, no breathing hook (tests).
  static void Reset();
};
