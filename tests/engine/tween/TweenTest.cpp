/*
 * Checks single tweens made through Tweens: easing, delays, loops, clocks, links, targets,
 * handles, capacity, and the punch, shake and path forms. A test captures local variables in
 * getters and setters, advances time with Step or Tweens::Update, then compares the variables and
 * callback counters with values worked out by hand. The manager owns the running tweens, so a
 * returned handle can be dropped and the tween still plays. The captured locals must therefore
 * outlive their tweens or the manager must be reset before they go.
 */
#include <memory>
#include <vector>

#include "engine/Log.h"
#include "tests/engine/tween/TweenFixture.h"

namespace {

using TweenTest = TweenFixture;

TEST_F(TweenTest, PlaysFromStartToEndThenDies) {
  float value = 2.0f;
  int completed = 0, killed = 0;
  Tween t = FloatTo(value, 10.0f, 1.0f).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
  EXPECT_TRUE(t.IsActive());
  // Linear over a range of 8: 2 + 8 * 0.25 = 4, then 2 + 8 * 0.75 = 8 after the next step.
  Step(0.25f);
  EXPECT_FLOAT_EQ(value, 4.0f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 8.0f);
  Step(0.5f);  // overshooting the end lands on it
  EXPECT_FLOAT_EQ(value, 10.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(killed, 1);
  EXPECT_FALSE(t.IsActive());
  // A further update after death must not fire the completion callback a second time.
  Step(1.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndRelativeAddsToStart) {
  float value = 0.0f;
  Tweens::To<float>([&] { return value; }, [&](float v) { value = v; }, 4.0f, 1.0f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 3.0f);  // OutQuad(0.5) = 0.75

  float offset = 5.0f;
  // The end value becomes an offset, so the tween lands on 5 + 2 = 7 instead of 2.
  FloatTo(offset, 2.0f, 1.0f).SetRelative();
  Step(1.0f);
  EXPECT_FLOAT_EQ(offset, 7.0f);
}

TEST_F(TweenTest, DelayWaitsAndStartValueIsReadWhenItStarts) {
  float value = 0.0f;
  bool started = false;
  FloatTo(value, 10.0f, 1.0f).SetDelay(0.5f).OnStart([&] { started = true; });
  Step(0.25f);
  EXPECT_FALSE(started);
  value = 6.0f;  // changed during the delay: the tween starts from here
  // The delay ends exactly here with no time left over, so the tween starts, reads 6 and does not
  // move yet. Half a second later it is at 6 + (10 - 6) * 0.5 = 8.
  Step(0.25f);
  EXPECT_TRUE(started);
  EXPECT_FLOAT_EQ(value, 6.0f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 8.0f);
}

TEST_F(TweenTest, ZeroDurationJumpsToTheEndOnTheFirstUpdate) {
  float value = 1.0f;
  int completed = 0;
  FloatTo(value, 3.0f, 0.0f).OnComplete([&] { ++completed; });
  // No time has to pass: a tween without duration reaches its end and completes even when the
  // update is zero seconds long.
  Step(0.0f);
  EXPECT_FLOAT_EQ(value, 3.0f);
  EXPECT_EQ(completed, 1);
}

// One check of a three-loop tween from 0 to 10 with one second per loop: the play time, and the
// value expected then.
struct LoopCase {
  LoopType type;
  float at;
  float expected;
};

TEST_F(TweenTest, RestartAndYoyoLoops) {
  // At 1.25 a restart loop is a quarter into its second pass and gives 2.5, while a yoyo is a
  // quarter of the way back and gives 7.5. At 3.5 both have finished on 10.
  const LoopCase cases[] = {
      {LoopType::Restart, 0.5f, 5.0f}, {LoopType::Restart, 1.25f, 2.5f}, {LoopType::Restart, 2.75f, 7.5f},
      {LoopType::Restart, 3.5f, 10.0f}, {LoopType::Yoyo, 1.25f, 7.5f},   {LoopType::Yoyo, 2.25f, 2.5f},
      {LoopType::Yoyo, 3.5f, 10.0f},  // three loops: the third runs forward again
  };
  for (const LoopCase& c : cases) {
    // The tween of the previous case may still be running and its lambdas refer to that
    // iteration's locals, so it has to go before the next update.
    Tweens::Reset();
    float value = 0.0f;
    int steps = 0;
    FloatTo(value, 10.0f, 1.0f).SetLoops(3, c.type).OnStepComplete([&] { ++steps; });
    // Times advance in quarter seconds, so 1.25 takes five steps. The small margin keeps a
    // rounding difference from adding one more.
    for (float t = 0.0f; t < c.at - 1e-4f; t += 0.25f) Step(0.25f);
    EXPECT_NEAR(value, c.expected, 1e-4f) << (c.type == LoopType::Yoyo ? "yoyo" : "restart") << " at " << c.at;
    // Past 3 s all the loops are over, and the last one must count as a step too, not just as the
    // completion.
    if (c.at > 3.0f) {
      EXPECT_EQ(steps, 3);
    }
  }
}

TEST_F(TweenTest, YoyoWithEvenLoopsEndsAtTheStart) {
  float value = 1.0f;
  Tween t = FloatTo(value, 2.0f, 0.5f).SetLoops(2, LoopType::Yoyo);
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 2.0f);
  // The backward pass ends at 1.0 s; this goes to 1.1 to show that the overshoot still settles on
  // the start value.
  Step(0.6f);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, InfiniteLoopsRunUntilKilledAndCompleteToTheirRestPose) {
  float value = 1.0f;
  int completed = 0;
  Tween t = FloatTo(value, 1.04f, 0.6f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completed; });
  // Endless loops have no finite length, which Duration reports as -1.
  EXPECT_FLOAT_EQ(t.Duration(), -1.0f);
  Step(0.1f, 1000);  // 100 s
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(completed, 0);
  Step(0.3f);  // mid-way through a forward pass
  EXPECT_GT(value, 1.0f);
  t.Complete();  // a yoyo finishes back at its start
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.IsActive());

  float restart = 0.0f;
  Tween r = FloatTo(restart, 5.0f, 1.0f).SetLoops(-1);
  // Half of the third loop is done here, with the value at 2.5, so completing has to jump forward
  // to 5.
  Step(2.5f);
  r.Complete();  // a restart loop finishes its current loop
  EXPECT_FLOAT_EQ(restart, 5.0f);
}

TEST_F(TweenTest, ScaledAndUnscaledClocks) {
  float scaled = 0.0f, unscaled = 0.0f;
  FloatTo(scaled, 1.0f, 1.0f);
  FloatTo(unscaled, 1.0f, 1.0f).SetUnscaled();
  // The first argument is scaled game time and the second is real time. Passing different amounts
  // shows which clock each tween follows.
  Tweens::Update(0.0f, 0.5f);  // game time paused
  EXPECT_FLOAT_EQ(scaled, 0.0f);
  EXPECT_FLOAT_EQ(unscaled, 0.5f);
  Tweens::Update(0.25f, 0.5f);  // time scale 0.5
  EXPECT_FLOAT_EQ(scaled, 0.25f);
  EXPECT_FLOAT_EQ(unscaled, 1.0f);

  // The two calls add 1 and 10, so a single number tells which of them have fired.
  int fired = 0;
  Tweens::DelayedCall(1.0f, [&] { ++fired; });  // real time by default
  Tweens::DelayedCall(1.0f, [&] { fired += 10; }, false);
  // Only the real clock moves here, so the call made with false keeps waiting until the next
  // update advances game time.
  Tweens::Update(0.0f, 1.0f);
  EXPECT_EQ(fired, 1);
  Tweens::Update(1.0f, 0.0f);
  EXPECT_EQ(fired, 11);
}

TEST_F(TweenTest, DiesWithItsLinkWithoutCompleting) {
  auto owner = std::make_shared<int>(0);
  float value = 0.0f;
  int completed = 0, killed = 0, sets = 0;
  // Writes are counted as well as stored, since a repeated write of the same value would not show
  // in the value alone.
  Tween t = Tweens::To<float>([&] { return value; }, [&](float v) { value = v; ++sets; }, 1.0f, 1.0f)
                .SetLink(owner)
                .OnComplete([&] { ++completed; })
                .OnKill([&] { ++killed; });
  Step(0.25f);
  EXPECT_EQ(sets, 1);
  // Dropping the last owner ends the link, so the link itself must not keep the object alive. The
  // next update has to notice this before it calls the setter.
  owner.reset();
  Step(0.25f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(sets, 1);  // never touched its target again
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(killed, 1);

  // A sequence dies when a tween inside it loses its target, even one not yet reached.
  auto later = std::make_shared<int>(0);
  float a = 0.0f, b = 0.0f;
  bool called = false;
  Sequence s = Tweens::NewSequence();
  s.Append(FloatTo(a, 1.0f, 1.0f)).Append(FloatTo(b, 1.0f, 1.0f).SetLink(later)).AppendCallback([&] {
    called = true;
  });
  Step(0.5f);
  // The linked tween would begin at 1.0 s and the clock is at 0.5, so the sequence dies with a
  // still at 0.5 and its final callback is not run.
  later.reset();
  Step(2.0f);
  EXPECT_FALSE(s.IsActive());
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FALSE(called);
}

TEST_F(TweenTest, KillAndCompleteByTarget) {
  // Only the addresses matter: a target is a key for finding tweens, and the integers are not
  // changed.
  int nodeA = 0, nodeB = 0;  // stand-ins for two nodes
  float a1 = 0.0f, a2 = 0.0f, b = 0.0f, inSequence = 0.0f;
  int completedA = 0, killedB = 0;
  FloatTo(a1, 1.0f, 1.0f).SetTarget(&nodeA).OnComplete([&] { ++completedA; });
  FloatTo(a2, 1.0f, 2.0f).SetTarget(&nodeA).OnComplete([&] { ++completedA; });
  Tween tb = FloatTo(b, 1.0f, 1.0f).SetTarget(&nodeB).OnKill([&] { ++killedB; });
  Sequence s = Tweens::NewSequence();
  s.AppendInterval(0.5f).Append(FloatTo(inSequence, 1.0f, 1.0f).SetTarget(&nodeB));
  Step(0.25f);
  EXPECT_TRUE(Tweens::IsTweening(&nodeA));

  // The result is the number of tweens found. The second one had 1.75 s to go and still jumps to
  // its end, firing its completion.
  EXPECT_EQ(Tweens::Complete(&nodeA), 2);
  EXPECT_FLOAT_EQ(a1, 1.0f);
  EXPECT_FLOAT_EQ(a2, 1.0f);
  EXPECT_EQ(completedA, 2);
  EXPECT_FALSE(Tweens::IsTweening(&nodeA));

  // Killing B's tweens stops them where they are, sequences holding one included.
  EXPECT_EQ(Tweens::Kill(&nodeB), 2);
  EXPECT_FLOAT_EQ(b, 0.25f);
  EXPECT_EQ(killedB, 1);
  EXPECT_FALSE(tb.IsActive());
  EXPECT_FALSE(s.IsActive());
  Step(1.0f);
  EXPECT_FLOAT_EQ(b, 0.25f);
  EXPECT_FLOAT_EQ(inSequence, 0.0f);
  // Asking again finds nothing and returns 0.
  EXPECT_EQ(Tweens::Kill(&nodeB), 0);
}

TEST_F(TweenTest, CompletingATweenStillInItsDelay) {
  int node = 0;
  float value = 3.0f;
  int started = 0, completed = 0;
  FloatTo(value, 9.0f, 1.0f).SetDelay(5.0f).SetTarget(&node).OnStart([&] { ++started; }).OnComplete([&] {
    ++completed;
  });
  Step(1.0f);
  // One of the five seconds of delay has passed. Completing skips the rest, yet the start callback
  // still runs once, as it would in normal play.
  EXPECT_EQ(Tweens::Kill(&node, true), 1);  // kill with complete: the end value, every callback
  EXPECT_FLOAT_EQ(value, 9.0f);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(Tweens::IsTweening(&node));
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
  int node = 0;
  float value = 0.0f, next = 0.0f;
  Tween second;
  // Its own completion kills its target's tweens (itself included) and starts another.
  FloatTo(value, 1.0f, 0.5f).SetTarget(&node).OnComplete([&] {
    // The kill must come before the new tween is made: both use the same target, so the other
    // order would kill the new one as well.
    Tweens::Kill(&node);
    second = FloatTo(next, 1.0f, 1.0f).SetTarget(&node);
  });
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_TRUE(second.IsActive());
  EXPECT_FLOAT_EQ(next, 0.0f);  // made during the update: first moves on the next one
  Step(0.5f);
  EXPECT_FLOAT_EQ(next, 0.5f);

  // A tween killed by an earlier tween's callback in the same frame does not run.
  float victim = 0.0f;
  Tween v;
  // The call is made first so that it runs before the victim in the update. It captures the handle
  // by reference, which lets the handle be filled in on the next line.
  Tweens::DelayedCall(0.0f, [&] { v.Kill(); });
  v = FloatTo(victim, 1.0f, 1.0f);
  Step(1.0f);
  EXPECT_FLOAT_EQ(victim, 0.0f);
}

TEST_F(TweenTest, HandlesNeverComeBackToLife) {
  float value = 0.0f;
  Tween old = FloatTo(value, 1.0f, 0.1f);
  old.Kill();
  Step(0.1f);
  // The slot is reused by the next tween; the old handle stays dead.
  Tween fresh = FloatTo(value, 1.0f, 1.0f);
  EXPECT_FALSE(old.IsActive());
  // A stale handle must not reach the tween that took over its slot, so this kill has no effect on
  // the fresh one.
  old.Kill();
  EXPECT_TRUE(fresh.IsActive());
  Tween none;
  EXPECT_FALSE(none.IsActive());
  none.Complete();  // harmless
}

TEST_F(TweenTest, CapacityIsPresetAndGrowsWhenExceeded) {
  Tweens::SetCapacity(800, 200);
  EXPECT_EQ(Tweens::TweenCapacity(), 800);
  EXPECT_EQ(Tweens::SequenceCapacity(), 200);
  // Reset also drops the preset sizes and returns to the defaults.
  Tweens::Reset();
  EXPECT_EQ(Tweens::TweenCapacity(), Tweens::DefaultTweenCapacity);

  Log::Capture log;
  // The vector gets its full size up front because each tween keeps a reference to an element;
  // growing it later would move the elements and leave those references dangling.
  std::vector<float> values(Tweens::DefaultTweenCapacity + 5, 0.0f);
  for (float& v : values) FloatTo(v, 1.0f, 1.0f);
  for (int i = 0; i < Tweens::DefaultSequenceCapacity + 1; ++i) Tweens::NewSequence().AppendInterval(1.0f);
  EXPECT_GE(Tweens::TweenCapacity(), static_cast<int>(values.size()));
  EXPECT_GT(Tweens::SequenceCapacity(), Tweens::DefaultSequenceCapacity);
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Tween] more than 200 tweens"));
  EXPECT_EQ(Tweens::ActiveTweens(), static_cast<int>(values.size()));
  // One step finishes every tween and sequence at once, so growing must have kept the earlier
  // tweens working too.
  Step(1.0f);
  for (float v : values) EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
  EXPECT_EQ(Tweens::ActiveSequences(), 0);
}

TEST_F(TweenTest, PunchSwingsOutAndReturnsToStart) {
  TweenVector scale{1, 1, 1};
  float peak = 1.0f;
  Tween t = Tweens::Punch([&] { return scale; }, [&](TweenVector v) { scale = v; }, {0.25f, 0.25f, 0.0f}, 0.3f, 6, 1.0f);
  // Thirty steps of 0.01 add up to about 0.3 s, but rounding may leave the sum just short, so one
  // more step follows before the end is checked.
  for (int i = 0; i < 30; ++i) {
    Step(0.01f);
    peak = std::max(peak, scale.x);
    EXPECT_GE(scale.x, 1.0f);  // 6 a second over 0.3 s: a single swing out and back
  }
  EXPECT_NEAR(peak, 1.25f, 0.01f);
  Step(0.01f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(scale, (TweenVector{1, 1, 1}));

  // Longer punches swing back past the start, each swing smaller, as far as the elasticity says.
  for (float elasticity : {1.0f, 0.5f, 0.0f}) {
    float v = 0.0f, low = 0.0f;
    Tweens::Punch([&] { return TweenVector{v, 0, 0}; }, [&](TweenVector x) { v = x.x; }, {10, 0, 0}, 1.0f, 10,
                  elasticity);
    for (int i = 0; i < 100; ++i) {
      Step(0.01f);
      low = std::min(low, v);
    }
    Step(0.01f);
    EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_NEAR(low, -9.0f * elasticity, 0.3f) << elasticity;
  }
}

TEST_F(TweenTest, ShakeStaysWithinStrengthAndEndsAtStart) {
  TweenVector pos{100, 50, 0};
  float minX = 100.0f, maxX = 100.0f;
  Tweens::Shake([&] { return pos; }, [&](TweenVector v) { pos = v; }, 0.4f, {26, 0, 0}, 18, 0.0f);
  for (int i = 0; i < 40; ++i) {
    Step(0.01f);
    EXPECT_FLOAT_EQ(pos.y, 50.0f);  // no strength on y, no randomness: x only
    minX = std::min(minX, pos.x);
    maxX = std::max(maxX, pos.x);
  }
  Step(0.05f);
  // Strength 26 around a start of 100 allows 74 to 126, with a little room for rounding.
  EXPECT_GE(minX, 74.0f - 1e-3f);
  EXPECT_LE(maxX, 126.0f + 1e-3f);
  // A swing to one side can cover at most 26, so a range above 30 proves movement on both sides.
  EXPECT_GT(maxX - minX, 30.0f);  // it really shook both ways
  EXPECT_EQ(pos, (TweenVector{100, 50, 0}));

  // With randomness the swings turn but stay inside the strength box.
  TweenVector p{0, 0, 0};
  Tweens::Shake([&] { return p; }, [&](TweenVector v) { p = v; }, 0.5f, {10, 4, 0}, 20, 90.0f);
  for (int i = 0; i < 50; ++i) {
    Step(0.01f);
    EXPECT_LE(std::abs(p.x), 10.0f + 1e-3f);
    EXPECT_LE(std::abs(p.y), 4.0f + 1e-3f);
  }
}

TEST_F(TweenTest, CatmullRomPathPassesThroughItsPointsAtConstantSpeed) {
  TweenVector pos{0, 0, 0};
  const TweenVector control{50, 120, 0}, end{100, 0, 0};
  std::vector<TweenVector> seen;
  // The start point is not in the list: it comes from the getter, which makes the full path (0,0),
  // (50,120), (100,0).
  Tweens::Path([&] { return pos; }, [&](TweenVector v) { pos = v; seen.push_back(v); }, {control, end}, 1.0f,
               PathType::CatmullRom, 10)
      .SetEase(Ease::Linear);
  Step(0.5f);
  // Symmetric path: half the length is at the control point.
  EXPECT_NEAR(pos.x, 50.0f, 0.5f);
  EXPECT_NEAR(pos.y, 120.0f, 0.5f);
  Step(0.5f);
  EXPECT_EQ(pos, end);

  seen.clear();
  // The start is read from pos, so it has to be put back before the second path, and the samples
  // of the first run cleared.
  pos = {0, 0, 0};
  Tweens::Path([&] { return pos; }, [&](TweenVector v) { pos = v; seen.push_back(v); }, {control, end}, 1.0f)
      .SetEase(Ease::Linear);
  for (int i = 0; i < 20; ++i) Step(0.05f);
  // Equal time steps cover nearly equal lengths along the curve.
  float shortest = 1e9f, longest = 0.0f;
  // Each sample is compared with the one before it, so the loop begins at the second.
  for (size_t i = 1; i < seen.size(); ++i) {
    const float d = (seen[i] - seen[i - 1]).Length();
    shortest = std::min(shortest, d);
    longest = std::max(longest, d);
  }
  // Straight distances between samples cut the corners of a curve, so they differ a little even at
  // constant speed; the limit allows 15 percent.
  EXPECT_LT(longest / shortest, 1.15f);
}

TEST_F(TweenTest, PausedTweensHoldTheirPlace) {
  float value = 0.0f;
  Tween t = FloatTo(value, 1.0f, 1.0f);
  Step(0.25f);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 0.25f);
  t.Play();
  Step(0.5f);
  EXPECT_FLOAT_EQ(value, 0.75f);
  // Elapsed leaves out the half second spent paused: 0.25 + 0.5 = 0.75.
  EXPECT_FLOAT_EQ(t.Elapsed(), 0.75f);
}

}  // namespace
