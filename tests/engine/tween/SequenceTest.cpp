/*
 * Drives sequences of linear float tweens through hand-picked time steps and checks the tweened
 * values, the order of callbacks and which handles stay active. Each test builds its timeline on
 * local variables captured by reference and only then calls Step, since a sequence refuses new
 * steps once it has started. With linear easing, an expected value is the start plus the share of
 * that step's time that has passed. The fixture resets the shared manager around each test, so the
 * global counts can be compared with zero.
 */
#include <string>
#include <vector>

#include "engine/Log.h"
#include "tests/engine/tween/TweenFixture.h"

namespace {

using SequenceTest = TweenFixture;

TEST_F(SequenceTest, AppendJoinInsertIntervalsAndCallbacks) {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
  std::vector<std::string> calls;
  Sequence s = Tweens::NewSequence();
  s.Append(FloatTo(a, 1.0f, 1.0f))            // 0 .. 1
      .AppendInterval(0.5f)                   // 1 .. 1.5
      .Append(FloatTo(b, 1.0f, 0.5f))         // 1.5 .. 2
      .Join(FloatTo(c, 1.0f, 1.0f))           // 1.5 .. 2.5
      .Insert(0.25f, FloatTo(d, 1.0f, 0.5f))  // 0.25 .. 0.75
      .InsertCallback(0.0f, [&] { calls.push_back("start"); })
      .InsertCallback(1.25f, [&] { calls.push_back("middle"); })
      .AppendCallback([&] { calls.push_back("end"); })
      .OnComplete([&] { calls.push_back("complete"); });
  // The joined tween c starts together with b at 1.5 but outlasts it, so the length is 1.5 + 1.0 =
  // 2.5, not the 2.0 where b ends.
  EXPECT_FLOAT_EQ(s.Duration(), 2.5f);

  Step(0.5f);
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(d, 0.5f);
  EXPECT_FLOAT_EQ(b, 0.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"start"}));
  // The clock lands exactly on the middle callback: one whose time equals the new position fires
  // in this step, not the next.
  Step(0.75f);  // 1.25
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FLOAT_EQ(d, 1.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "middle"}));
  Step(0.5f);  // 1.75
  EXPECT_FLOAT_EQ(b, 0.5f);
  EXPECT_FLOAT_EQ(c, 0.25f);
  Step(0.5f);  // 2.25
  EXPECT_FLOAT_EQ(b, 1.0f);
  EXPECT_FLOAT_EQ(c, 0.75f);
  EXPECT_TRUE(s.IsActive());
  // This runs to 2.75, past the end at 2.5, so c must stop at 1 and the appended callback must
  // come before the completion one.
  Step(0.5f);
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "middle", "end", "complete"}));
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
}

TEST_F(SequenceTest, LaterStepsStartFromWhereEarlierOnesLeftEvenInOneLongFrame) {
  // The jar pop: up to 1.18, then down to 0, then hidden.
  float scale = 1.0f;
  bool hidden = false;
  Sequence s = Tweens::NewSequence();
  s.Append(FloatTo(scale, 1.18f, 0.12f)).Append(FloatTo(scale, 0.0f, 0.22f)).AppendCallback([&] { hidden = true; });
  // One frame crosses the boundary at 0.12. The second tween has to read its start only after the
  // first has landed on 1.18, which gives 1.18 * 0.5 = 0.59; a start read while building would be
  // 1.0 and give 0.5.
  Step(0.23f);  // 0.11 s into the second step
  EXPECT_NEAR(scale, 1.18f * 0.5f, 1e-4f);
  EXPECT_FALSE(hidden);
  Step(1.0f);
  EXPECT_FLOAT_EQ(scale, 0.0f);
  EXPECT_TRUE(hidden);
}

TEST_F(SequenceTest, NestedDelaysAndTheSequenceDelay) {
  float a = 0.0f;
  Sequence s = Tweens::NewSequence();
  s.Append(FloatTo(a, 1.0f, 1.0f).SetDelay(0.5f)).SetDelay(1.0f);
  // A nested tween's delay takes up room on the timeline, 0.5 + 1.0, while the sequence's own
  // delay of 1.0 is left out of Duration.
  EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
  Step(1.25f);
  EXPECT_FLOAT_EQ(a, 0.0f);
  // Total time is 1.75; minus 1.0 for the sequence delay and 0.5 for the nested one leaves 0.25 of
  // movement.
  Step(0.5f);
  EXPECT_FLOAT_EQ(a, 0.25f);
  Step(1.0f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, RestartLoopsRewindEveryStepAndRefireCallbacks) {
  // The tutorial hand: move to the cell, wait, jump back, forever.
  float x = 0.0f, y = 0.0f, set = 0.0f;
  int arrivals = 0, loopsDone = 0;
  Sequence s = Tweens::NewSequence();
  s.Append(FloatTo(x, 10.0f, 1.0f))
      .AppendCallback([&] { ++arrivals; })
      .Append(FloatTo(set, 1.0f, 0.0f))  // an instant step
      .Append(FloatTo(y, 5.0f, 0.5f))
      .SetLoops(-1)
      .OnStepComplete([&] { ++loopsDone; });
  Step(0.5f);
  EXPECT_FLOAT_EQ(set, 0.0f);
  // At 1.25 the instant step at 1.0 has been passed and y is 0.25 into its 0.5 s.
  Step(0.75f);
  EXPECT_FLOAT_EQ(x, 10.0f);
  EXPECT_FLOAT_EQ(set, 1.0f);
  EXPECT_FLOAT_EQ(y, 2.5f);
  // One loop lasts 1.0 + 0 + 0.5 = 1.5, so 1.75 is 0.25 into the next.
  Step(0.5f);  // 0.25 into the second loop
  EXPECT_FLOAT_EQ(x, 2.5f);
  EXPECT_FLOAT_EQ(y, 0.0f);  // rewound to their starts
  EXPECT_FLOAT_EQ(set, 0.0f);
  EXPECT_EQ(arrivals, 1);
  EXPECT_EQ(loopsDone, 1);
  // Each step equals one whole loop, so it crosses the arrival callback once: 1 + 4 = 5.
  Step(1.5f, 4);  // four more loops
  EXPECT_EQ(arrivals, 5);
  EXPECT_TRUE(s.IsActive());
}

TEST_F(SequenceTest, YoyoSequencesPlayBackwardsWithTheLastStepUndoneFirst) {
  float scale = 0.0f, alpha = 0.0f;
  std::vector<std::string> calls;
  Sequence s = Tweens::NewSequence();
  s.Append(FloatTo(scale, 1.0f, 1.0f))
      .AppendCallback([&] { calls.push_back("middle"); })
      .Append(FloatTo(alpha, 1.0f, 1.0f))
      .SetLoops(2, LoopType::Yoyo);
  // The turn is at 2.0, so 2.5 maps back to 4.0 - 2.5 = 1.5 on the timeline: scale is still full
  // and alpha is half undone.
  Step(2.5f);  // half a second into the backward loop
  EXPECT_FLOAT_EQ(scale, 1.0f);
  EXPECT_FLOAT_EQ(alpha, 0.5f);
  Step(1.0f);
  EXPECT_FLOAT_EQ(scale, 0.5f);
  EXPECT_FLOAT_EQ(alpha, 0.0f);
  EXPECT_EQ(calls.size(), 2u);  // crossed once each way
  // An even number of yoyo loops ends where it began, so 4.5, past the end at 4.0, leaves scale at
  // 0.
  Step(1.0f);
  EXPECT_FLOAT_EQ(scale, 0.0f);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, CompleteRunsEveryCallbackAndLandsOnTheEnd) {
  float a = 0.0f, b = 0.0f;
  int calls = 0, completed = 0;
  Sequence s = Tweens::NewSequence();
  int target = 0;
  s.Append(FloatTo(a, 1.0f, 1.0f).SetTarget(&target))
      .AppendCallback([&] { ++calls; })
      .Append(FloatTo(b, 2.0f, 1.0f))
      .AppendCallback([&] { ++calls; })
      .OnComplete([&] { ++completed; });
  Step(0.1f);
  // Only the first tween carries the target, yet the whole sequence is driven to its end,
  // including b, which has not begun at 0.1 s.
  Tweens::Complete(&target);  // found through the tween inside it
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FLOAT_EQ(b, 2.0f);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, NestedSequencesAndAnEmptyOne) {
  float a = 0.0f, b = 0.0f;
  Sequence inner = Tweens::NewSequence();
  inner.Append(FloatTo(a, 1.0f, 0.5f)).Append(FloatTo(b, 1.0f, 0.5f));
  Sequence outer = Tweens::NewSequence();
  outer.AppendInterval(0.5f).Append(inner).SetLoops(2, LoopType::Yoyo);
  // Loops count towards the length: (0.5 interval + 1.0 inner) * 2 = 3.0.
  EXPECT_FLOAT_EQ(outer.Duration(), 3.0f);
  Step(1.25f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  // Time 2.25 maps back to 3.0 - 2.25 = 0.75 on the outer timeline. Taking off the interval leaves
  // 0.25 in the inner one, halfway through a and before b.
  Step(1.0f);  // 0.75 into the backward loop
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 0.0f);
  Step(1.0f);
  EXPECT_FLOAT_EQ(a, 0.0f);
  EXPECT_FALSE(outer.IsActive());
  EXPECT_FALSE(inner.IsActive());

  bool done = false;
  Tweens::NewSequence().OnComplete([&] { done = true; });
  // An empty sequence has no length, so an update of zero seconds is enough to complete it.
  Step(0.0f);
  EXPECT_TRUE(done);
}

TEST_F(SequenceTest, OnlyFreshTweensJoinAnOpenSequence) {
  Log::Capture log;
  float a = 0.0f, b = 0.0f;
  Tween running = FloatTo(a, 1.0f, 1.0f);
  // This step is what makes the tween count as started, and so be refused below.
  Step(0.1f);
  Sequence s = Tweens::NewSequence();
  s.Append(running);  // already playing on its own
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Tween] Append ignored: the tween has already started"));
  EXPECT_FLOAT_EQ(s.Duration(), 0.0f);

  Tween fresh = FloatTo(b, 1.0f, 1.0f);
  Sequence other = Tweens::NewSequence();
  s.Append(fresh);
  other.Append(fresh);
  EXPECT_TRUE(log.Has("the tween is already in a sequence"));
  Step(0.1f);
  s.AppendInterval(1.0f);  // too late: it has started
  EXPECT_TRUE(log.Has("AppendInterval ignored"));
  EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
  // Kill on a nested tween is ignored; the sequence decides.
  fresh.Kill();
  EXPECT_TRUE(fresh.IsActive());
  s.Kill();
  EXPECT_FALSE(fresh.IsActive());
}

TEST_F(SequenceTest, KillFromInsideItsOwnCallbackStopsTheRest) {
  float a = 0.0f;
  int after = 0, killed = 0;
  Sequence s = Tweens::NewSequence();
  // The kill happens at time 0 of a step long enough to cover everything, so what follows it must
  // be skipped within the same update.
  s.AppendCallback([&] { s.Kill(); }).Append(FloatTo(a, 1.0f, 1.0f)).AppendCallback([&] { ++after; }).OnKill([&] {
    ++killed;
  });
  Step(2.0f);
  EXPECT_FLOAT_EQ(a, 0.0f);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(killed, 1);
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
  EXPECT_EQ(Tweens::ActiveSequences(), 0);
}

}  // namespace
