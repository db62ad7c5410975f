#pragma once
// The tween manager: creates, owns and advances every tween and sequence of the game.
//
// The frame loop calls Tweens::Update(deltaTime, unscaledDeltaTime) once per frame on the main
// thread; tweens flagged unscaled advance by the unscaled delta, the others by the scaled one.
// A tween created during an update (from a callback) first advances on the next one. Callbacks
// run inside Update (or inside Kill/Complete) and may create, kill and complete tweens freely.
//
// Capacity: room for a number of tweens and sequences is reserved up front (SetCapacity); going
// past it raises the capacity, with a warning, and never fails. Main thread only.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/tween/Tween.h"

// A small 3-component vector for the keyframed and path tweens (punch, shake, path).
struct TweenVector {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  friend TweenVector operator+(TweenVector a, TweenVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend TweenVector operator-(TweenVector a, TweenVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend TweenVector operator*(TweenVector a, float k) { return {a.x * k, a.y * k, a.z * k}; }
  friend bool operator==(TweenVector a, TweenVector b) = default;
  float Length() const;
};

// The easing a tween uses, as its plugin receives it.
struct EaseCurve {
  Ease ease = Ease::OutQuad;
  float overshoot = Easing::DefaultOvershoot;
  float period = 0.0f;
  float operator()(float t) const { return Easing::Evaluate(ease, t, overshoot, period); }
};

// What a tween animates. Start is called once, when the tween first starts (after its delay);
// Apply shows the tween at the linear fraction t of one loop (0..1), shaped by the ease.
class TweenPlugin {
 public:
  virtual ~TweenPlugin() = default;
  virtual void Start(bool relative) = 0;
  virtual void Apply(float t, const EaseCurve& ease) = 0;
};

// How To interpolates a value type; specialise for types without + - and * float.
template <class T>
struct TweenLerp {
  static T Lerp(const T& a, const T& b, float t) { return a + (b - a) * t; }
  static T Add(const T& a, const T& b) { return a + b; }
};

template <class T>
class ValuePlugin final : public TweenPlugin {
 public:
  ValuePlugin(std::function<T()> getter, std::function<void(T)> setter, T end)
      : getter(std::move(getter)), setter(std::move(setter)), end(end), from(end), to(end) {}
  void Start(bool relative) override {
    from = getter();
    to = relative ? TweenLerp<T>::Add(from, end) : end;
  }
  void Apply(float t, const EaseCurve& ease) override { setter(TweenLerp<T>::Lerp(from, to, ease(t))); }

 private:
  std::function<T()> getter;
  std::function<void(T)> setter;
  T end, from, to;
};

enum class PathType {
  Linear,      // straight segments between the points
  CatmullRom,  // a smooth curve through every point
};

class Tweens {
 public:
  static constexpr int DefaultTweenCapacity = 200;
  static constexpr int DefaultSequenceCapacity = 50;

  static void Update(float deltaTime, float unscaledDeltaTime);

  // A tween of any value from its value at start to `end`.
  template <class T>
  static Tween To(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
    return Create(std::make_unique<ValuePlugin<T>>(std::move(getter), std::move(setter), end), duration);
  }
  // A tween driven by a plugin of one's own.
  static Tween Create(std::unique_ptr<TweenPlugin> plugin, float duration);
  // A tween of a plain number handed to `onValue` (no target).
  static Tween Float(float from, float to, float duration, std::function<void(float)> onValue);
  // Calls `callback` after `delay` seconds, by default on the unscaled clock (real time).
  static Tween DelayedCall(float delay, std::function<void()> callback, bool unscaled = true);
  static Sequence NewSequence();

  // Shakes the value away from its start by `punch` and back, `vibrato` times a second, each
  // swing back `elasticity` (0..1) as far as the first; ends exactly at the start value.
  static Tween Punch(std::function<TweenVector()> getter, std::function<void(TweenVector)> setter,
                     TweenVector punch, float duration, int vibrato = 10, float elasticity = 1.0f,
                     bool snapping = false);
  // Shakes the value around its start within `strength` per axis, `vibrato` times a second, each
  // swing turned by up to `randomness` degrees; fading shrinks the swings to nothing. Ends exactly
  // at the start value.
  static Tween Shake(std::function<TweenVector()> getter, std::function<void(TweenVector)> setter,
                     float duration, TweenVector strength, int vibrato = 10, float randomness = 90.0f,
                     bool snapping = false, bool fadeOut = true);
  // Moves the value from its start through `waypoints` at constant speed along the curve;
  // `resolution` is the number of samples per segment used to measure it.
  static Tween Path(std::function<TweenVector()> getter, std::function<void(TweenVector)> setter,
                    std::vector<TweenVector> waypoints, float duration,
                    PathType type = PathType::CatmullRom, int resolution = 10);

  // Kill or complete every tween whose target is `target`, and every sequence holding one.
  // They return how many tweens (sequences counted once) were found.
  static int Kill(const void* target, bool complete = false);
  // The same for many targets at once (one pass, for whole screens).
  static int Kill(const std::vector<const void*>& targets, bool complete = false);
  static int Complete(const void* target);
  static int KillAll(bool complete = false);
  static bool IsTweening(const void* target);

  // Reserves room; never shrinks below what is already reserved.
  static void SetCapacity(int tweens, int sequences);
  static int TweenCapacity();
  static int SequenceCapacity();
  // Active tweens and sequences, nested ones included.
  static int ActiveTweens();
  static int ActiveSequences();

  // Drops every tween without callbacks and restores the default capacity (tests, restart).
  static void Reset();
};
