#pragma once
// Handles to running tweens and sequences. A handle is a small value that names one tween of the
// manager (Tweens.h) by slot and generation: it never owns it and never dangles — once the tween
// completes or is killed every handle to it reports inactive and its calls do nothing.
//
// Setters chain and should be called right after creation, before the first update; settings of a
// tween placed in a sequence must be made before it is added. Defaults: ease OutQuad (sequences
// Linear), no delay, one loop, scaled time, no target, no link.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/tween/Ease.h"

enum class LoopType {
  Restart,  // every loop plays from the start
  Yoyo,     // odd loops play backwards
};

struct TweenId {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0 never names a tween
  bool sequence = false;
};

class TweenBase {
 public:
  TweenBase() = default;
  explicit TweenBase(TweenId id) : id(id) {}

  // True from creation until the tween completes or is killed (nested tweens: while their
  // sequence is active).
  bool IsActive() const;
  // Active, past its delay and not paused.
  bool IsPlaying() const;
  bool IsSequence() const { return id.sequence; }
  // Kill: stops where it is and fires OnKill; with complete, jumps to the end first.
  // Both are ignored on a tween that sits inside a sequence (act on the sequence).
  void Kill(bool complete = false);
  // Jumps to the end, firing the callbacks passed on the way and OnComplete, then dies. An
  // infinite loop ends at the end of its current loop (a yoyo back at its start).
  void Complete();
  void Pause();
  void Play();
  // Seconds of one loop (includeLoops false) or of all loops, delay excluded; -1 when infinite.
  float Duration(bool includeLoops = true) const;
  // Seconds played since creation, delay included.
  float Elapsed() const;
  TweenId Id() const { return id; }

 protected:
  void SetEaseImpl(Ease ease, float overshoot, float period);
  void SetDelayImpl(float seconds);
  void SetLoopsImpl(int loops, LoopType type);
  void SetUnscaledImpl(bool unscaled);
  void SetTargetImpl(const void* target);
  void SetLinkImpl(std::weak_ptr<const void> lifetime);
  void SetRelativeImpl(bool relative);
  enum class Callback { Start, Update, StepComplete, Complete, Kill };
  void SetCallbackImpl(Callback which, std::function<void()> callback);

  TweenId id;
};

// The chainable options, shared by tweens and sequences.
template <class Self>
class TweenOptions : public TweenBase {
 public:
  using TweenBase::TweenBase;

  // `overshoot`: the Back curves' overshoot or the Elastic amplitude; `period`: Elastic only.
  Self& SetEase(Ease ease, float overshoot = Easing::DefaultOvershoot, float period = 0.0f) {
    SetEaseImpl(ease, overshoot, period);
    return self();
  }
  // Seconds to wait before the first loop starts; start values are read when it starts.
  Self& SetDelay(float seconds) {
    SetDelayImpl(seconds);
    return self();
  }
  // loops -1 repeats forever (inside a sequence it counts as 1).
  Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
    SetLoopsImpl(loops, type);
    return self();
  }
  // Advance by the unscaled frame time (interface feedback); nested tweens follow their sequence.
  Self& SetUnscaled(bool unscaled = true) {
    SetUnscaledImpl(unscaled);
    return self();
  }
  // The key Tweens::Kill and Tweens::Complete find it by (node shortcuts set their node).
  Self& SetTarget(const void* target) {
    SetTargetImpl(target);
    return self();
  }
  // The tween dies, without completing, once this lifetime has expired.
  Self& SetLink(std::weak_ptr<const void> lifetime) {
    SetLinkImpl(std::move(lifetime));
    return self();
  }
  // The end value is an offset from the start value.
  Self& SetRelative(bool relative = true) {
    SetRelativeImpl(relative);
    return self();
  }
  Self& OnStart(std::function<void()> callback) { return On(Callback::Start, std::move(callback)); }
  Self& OnUpdate(std::function<void()> callback) { return On(Callback::Update, std::move(callback)); }
  // After every loop, the last included.
  Self& OnStepComplete(std::function<void()> callback) {
    return On(Callback::StepComplete, std::move(callback));
  }
  // When it reaches its end (by playing or by Complete); never when killed.
  Self& OnComplete(std::function<void()> callback) {
    return On(Callback::Complete, std::move(callback));
  }
  // When it dies for any reason: completed, killed, or its link expired.
  Self& OnKill(std::function<void()> callback) { return On(Callback::Kill, std::move(callback)); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  Self& On(Callback which, std::function<void()> callback) {
    SetCallbackImpl(which, std::move(callback));
    return self();
  }
};

class Tween : public TweenOptions<Tween> {
 public:
  using TweenOptions<Tween>::TweenOptions;
};

// A timeline of tweens, intervals and callbacks. Tweens added to it stop being updated on their
// own and play at their place in the timeline; a sequence can hold sequences. Adding is only
// possible before the sequence's first update, and only tweens that have not started and are in
// no other sequence can be added (anything else is ignored with a warning).
class Sequence : public TweenOptions<Sequence> {
 public:
  using TweenOptions<Sequence>::TweenOptions;

  operator Tween() const { return Tween(id); }

  // At the current end of the timeline.
  Sequence& Append(const TweenBase& tween);
  // At the same time as the last tween appended, joined or inserted.
  Sequence& Join(const TweenBase& tween);
  // At `time` seconds from the start.
  Sequence& Insert(float time, const TweenBase& tween);
  // At the start, moving everything else later.
  Sequence& Prepend(const TweenBase& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(float time, std::function<void()> callback);
};
