/*
 * Fires the flights, bursts and panel animations between placed nodes and samples them as the
 * headless clock advances. Flying pieces are children of the effects layer, so a test finds them
 * there by name, and an empty layer means the effect has cleaned up. Steps of 10 ms are used where
 * a leg must be caught at its end, and longer runs where just the outcome counts. Distances given
 * to an effect are in canvas units and are multiplied by K before they are compared with world
 * positions.
 */
#include "app/fx/Fx.h"

#include <cmath>
#include <map>
#include <numbers>

#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/tween/NodeTweens.h"
#include "look/Theme.h"
#include "tests/app/fx/FxWorld.h"

namespace {

using FxTest = FxWorld;

// Depth is dropped, so the distance is measured on the screen plane.
float Dist(Vector3 a, Vector3 b) { return (a - b).xy().Magnitude(); }

TEST_F(FxTest, CandleCountIsCappedAtSixAndAtLeastOne) {
  const struct {
    // A request of 9 is cut to 6, while 0 and -3 are raised to 1; 3 passes unchanged.
    int count, flies;
  } table[] = {{9, 6}, {0, 1}, {-3, 1}, {3, 3}};
  Node* from = Spot("From", 0, -400);
  Node* to = Spot("To", 0, 600);
  for (const auto& row : table) {
    int landed = 0;
    // The callback runs once per candle, not once per flight. It holds a reference to this row's
    // counter, so the run below must outlast the last landing.
    Fx::CandleFly(from, to, row.count, [&] { ++landed; });
    const auto candles = Pieces("FlyFlame");
    EXPECT_EQ(static_cast<int>(candles.size()), row.flies) << row.count;
    ASSERT_FALSE(candles.empty());
    // No frame has passed yet: a candle starts at scale zero and grows from there.
    EXPECT_EQ(candles[0]->localScale.x, 0);
    EXPECT_NE(candles[0]->Find("Candle"), nullptr);
    Run(2.0f);
    EXPECT_EQ(landed, row.flies) << row.count;
    EXPECT_TRUE(Pieces("FlyFlame").empty());
    EXPECT_FLOAT_EQ(to->localScale.x, 1);  // the punch ends where it started
  }
}

TEST_F(FxTest, CandlesFanOutAboveTheStartThenLandOnTheTarget) {
  Node* from = Spot("From", 100, -400);
  Node* to = Spot("To", -200, 600);
  const Vector3 S = from->Position(), E = to->Position();
  std::vector<Vector3> landed;
  // The position is taken inside the callback, because the candle is destroyed by the time the
  // flight is over.
  Fx::CandleFly(from, to, 3, [&] { landed.push_back(LandedAt()); });
  const auto candles = Pieces("FlyFlame");
  ASSERT_EQ(candles.size(), 3u);
  // Candles die while the loop is still running, so they are held by Refs that turn null rather
  // than by raw pointers.
  std::vector<Ref<Node>> refs(candles.begin(), candles.end());
  // 10 ms frames, so candle i reaches its rise point at frame 30 + 12 i exactly.
  for (int frame = 1; frame <= 200; ++frame) {
    Headless::Step(1, 0.01f);
    for (int i = 0; i < 3; ++i) {
      Node* c = refs[i].Get();
      if (c && frame == 30 + 12 * i) {
        // The fan is 90 units per candle, centred on the middle one: candle 0 is at -90 on frame
        // 30, candle 1 straight above the start on frame 42, candle 2 at +90 on frame 54. All rise
        // 160 units.
        const Vector3 R{S.x + K * 90 * (i - 1), S.y + K * 160};
        EXPECT_LT(Dist(c->Position(), R), 0.5f) << i;
      }
    }
  }
  ASSERT_EQ(landed.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(refs[i].Get()) << i;
    EXPECT_LT(Dist(landed[i], E), 0.5f) << i;
  }
}

TEST_F(FxTest, CandlesWithoutATargetFlyAboveTheMiddle) {
  Node* from = Spot("From", 0, -400);
  Vector3 last;
  Fx::CandleFly(from, nullptr, 1, [&] { last = LandedAt(); });
  Run(1.5f);
  // The layer fills the 540 x 960 window: its centre is (270, 480), and 0.42 x 1920 x k above.
  EXPECT_NEAR(last.x, 270, 0.5f);
  EXPECT_NEAR(last.y, 480 + 0.42f * 1920 * K, 0.5f);
}

TEST_F(FxTest, CoinsNeedATargetAndAreCappedAtTwelve) {
  Node* from = Spot("From", 0, 0);
  Node* to = Spot("To", 300, 800);
  // Unlike candles, coins have no fallback goal: a null at either end spawns nothing.
  Fx::CoinFly(from, nullptr, 5);
  EXPECT_TRUE(Pieces("FlyCoin").empty());
  Fx::CoinFly(nullptr, to, 5);
  EXPECT_TRUE(Pieces("FlyCoin").empty());

  const struct {
    // The cap is twelve, and a count of zero still sends one coin.
    int count, flies;
  } table[] = {{20, 12}, {0, 1}, {5, 5}};
  for (const auto& row : table) {
    std::vector<Vector3> last;
    Fx::CoinFly(from, to, row.count, [&] { last.push_back(LandedAt()); });
    ASSERT_EQ(static_cast<int>(Pieces("FlyCoin").size()), row.flies) << row.count;
    Run(2.0f);
    EXPECT_EQ(static_cast<int>(last.size()), row.flies) << row.count;
    EXPECT_TRUE(Pieces("FlyCoin").empty());
    for (const Vector3& p : last) EXPECT_LT(Dist(p, to->Position()), 0.5f);
    EXPECT_FLOAT_EQ(to->localScale.x, 1);
  }
}

TEST_F(FxTest, CoinsScatterWithinTheirCircleBeforeTheCurve) {
  Node* from = Spot("From", 0, 0);
  Node* to = Spot("To", 300, 800);
  Fx::CoinFly(from, to, 1);
  Node* coin = Pieces("FlyCoin").at(0);
  Headless::Step(14, 0.01f);  // the scatter leg is 0.14 s
  // The scatter point is random, so just its radius of 70 units is checked, with half a pixel of
  // tolerance.
  EXPECT_LE(Dist(coin->Position(), from->Position()), 70 * K + 0.5f);
  EXPECT_NEAR(coin->localScale.x, 1.15f, 0.01f);
}

TEST_F(FxTest, FlightToADestroyedTargetEndsQuietly) {
  Node* from = Spot("From", 0, 0);
  Node* to = Spot("To", 300, 800);
  int landed = 0;
  Fx::CoinFly(from, to, 3, [&] { ++landed; });
  // Long enough for the coins to be in the air when their target goes. They must still be removed,
  // but without reporting a landing.
  Run(0.2f);
  Node::Destroy(to);
  Run(2.0f);
  EXPECT_EQ(landed, 0);
  EXPECT_TRUE(Pieces("FlyCoin").empty());
}

TEST_F(FxTest, ConfettiMixesStarsAndStripsInPaletteOrder) {
  Node* at = Spot("At", 0, 0);
  Fx::Confetti(at, 36, 620);
  const Color palette[] = {Theme::Gold, Theme::Ruby, Theme::Go, Theme::Candle, Theme::Violet, Theme::Frost};
  std::vector<Node*> pieces;
  // Children are read in creation order, which the shape and colour checks below rely on. No frame
  // runs before those checks, so raw pointers will do.
  for (const auto& c : layer->Children()) pieces.push_back(c.get());
  ASSERT_EQ(pieces.size(), 36u);
  int stars = 0;
  for (int i = 0; i < 36; ++i) {
    // Shape repeats every 4 pieces and colour every 6, independently: piece 4 is a violet star,
    // piece 6 a gold strip. Stars fall on 0, 4, ... 32, which makes nine of 36.
    const bool star = i % 4 == 0;
    stars += star;
    EXPECT_EQ(pieces[i]->name, star ? "Star" : "Confetti") << i;
    EXPECT_EQ(pieces[i]->GetComponent<Image>()->color, palette[i % 6]) << i;
    const Vector2 size = pieces[i]->sizeDelta;
    if (star) {
      EXPECT_GE(size.x, 36);
      EXPECT_LE(size.x, 60);
    } else {
      // One random factor from 0.8 to 1.3 scales both sides of a 16 by 30 strip, so widths run
      // from 12.8 to 20.8 and the proportion holds.
      EXPECT_NEAR(size.y / size.x, 30.f / 16.f, 1e-4f);
      EXPECT_GE(size.x, 16 * 0.8f - 1e-4f);
      EXPECT_LE(size.x, 16 * 1.3f + 1e-4f);
    }
  }
  EXPECT_EQ(stars, 9);
  Run(1.8f);
  EXPECT_EQ(layer->ChildCount(), 0);
  // Here a zero count really means none, whereas the flights raise it to one.
  Fx::Confetti(at, 0, 620);
  Fx::Confetti(nullptr, 10, 620);
  EXPECT_EQ(layer->ChildCount(), 0);
}

TEST_F(FxTest, ConfettiRisesThenFallsAndFades) {
  Node* at = Spot("At", 0, 0);
  Fx::Confetti(at, 8, 620);
  std::vector<Ref<Node>> refs;
  for (const auto& c : layer->Children()) refs.push_back(c.get());
  const Vector3 P = at->Position();
  // The extreme starting values make sure the first sampled frame replaces them.
  std::vector<float> peak(refs.size(), -1e9f);
  std::vector<float> lowest(refs.size(), 1e9f);
  for (int frame = 0; frame < 200; ++frame) {
    Headless::Step(1, 0.01f);
    for (size_t i = 0; i < refs.size(); ++i) {
      if (Node* p = refs[i].Get()) {
        peak[i] = std::max(peak[i], p->Position().y);
        lowest[i] = std::min(lowest[i], p->Position().y);
      }
    }
  }
  for (size_t i = 0; i < refs.size(); ++i) {
    EXPECT_FALSE(refs[i].Get());
    const float rise = peak[i] - P.y;
    // The weakest launch is 0.45 of the power at 20 degrees: 0.45 * 620 * 0.342 is about 95 units.
    // The strongest possible rise is the full 620.
    EXPECT_GT(rise, K * 0.45f * 620 * std::sin(20 * std::numbers::pi_v<float> / 180) - 1) << i;
    EXPECT_LT(rise, K * 620 + 1) << i;
    // The full fall is 500 units, of which at least 450 must show between peak and lowest point.
    EXPECT_LT(lowest[i], peak[i] - K * 500 * 0.9f) << i;  // most of the fall, at least
  }
}

TEST_F(FxTest, StarBurstSpreadsEvenlyAndAlternatesColours) {
  Node* at = Spot("At", 0, 0);
  const Vector3 P = at->Position();
  Fx::StarBurst(at, 8, 320);
  const auto stars = Pieces("Star");
  ASSERT_EQ(stars.size(), 8u);
  Headless::Step(50, 0.01f);  // the outward leg is 0.5 s
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(stars[i]->GetComponent<Image>()->color, i % 2 ? Theme::Moon : Theme::Gold) << i;
    const Vector2 d = (stars[i]->Position() - P).xy();
    EXPECT_NEAR(d.Magnitude(), K * 320, 0.5f) << i;
    float angle = std::atan2(d.y, d.x);
    const float want = 2 * std::numbers::pi_v<float> * i / 8;
    // atan2 answers within -pi to pi while the wanted angle grows to 7/4 pi, so the difference is
    // folded by whole turns. Star 6 wants 4.71 and reads about -1.57; the raw gap of -6.28 folds
    // to 0.
    float diff = std::remainder(angle - want, 2 * std::numbers::pi_v<float>);
    // Each star may stray up to 0.2 radians from its even 45 degree place.
    EXPECT_LE(std::fabs(diff), 0.2f + 1e-3f) << i;
    EXPECT_NEAR(stars[i]->localRotation, 180, 0.01f);
    EXPECT_NEAR(stars[i]->localScale.x, 1, 1e-3f);
  }
  Headless::Step(30, 0.01f);
  EXPECT_TRUE(Pieces("Star").empty());
}

TEST_F(FxTest, EffectsNeedALayer) {
  Node* a = Spot("A", 0, 0);
  Node* b = Spot("B", 100, 100);
  // Only the reference is cleared; the layer node lives on, so stray pieces would still be counted
  // there. The screen must keep just the two spots, which rules out a fallback parent.
  Fx::Layer.Reset();
  Fx::CandleFly(a, b, 3);
  Fx::CoinFly(a, b, 3);
  Fx::Confetti(a, 10, 500);
  Fx::StarBurst(a, 10, 300);
  EXPECT_EQ(layer->ChildCount(), 0);
  EXPECT_EQ(screen->ChildCount(), 2);
  EXPECT_FLOAT_EQ(Fx::LayerScale(), 1);
}

TEST_F(FxTest, EffectsRunOnTheUnscaledClock) {
  Node* at = Spot("At", 0, 0);
  // With game time frozen, both effects must still finish.
  Time::timeScale = 0;
  Fx::StarBurst(at, 4, 200);
  Fx::PopIn(at);
  Run(1.0f);
  EXPECT_TRUE(Pieces("Star").empty());
  EXPECT_FLOAT_EQ(at->localScale.x, 1);
}

TEST_F(FxTest, PopInOvershootsToOneAfterItsDelay) {
  Node* panel = Spot("Panel", 0, 0);
  Fx::PopIn(panel, 0.1f);
  // The small scale is set by the call itself, so the panel does not show at full size during the
  // delay.
  EXPECT_FLOAT_EQ(panel->localScale.x, 0.6f);
  Headless::Step(10, 0.01f);
  EXPECT_FLOAT_EQ(panel->localScale.x, 0.6f);
  float top = 0;
  // The delay has used 0.1 s; these 0.32 s cover the whole pop, and the highest scale seen proves
  // the overshoot.
  for (int i = 0; i < 32; ++i) {
    Headless::Step(1, 0.01f);
    top = std::max(top, panel->localScale.x);
  }
  EXPECT_GT(top, 1.02f);  // OutBack with overshoot 1.6
  EXPECT_FLOAT_EQ(panel->localScale.x, 1);
}

TEST_F(FxTest, PopOutShrinksFadesThenCallsDone) {
  Node* panel = Spot("Panel", 0, 0);
  int done = 0;
  Fx::PopOut(panel, [&] { ++done; });
  CanvasGroup* group = panel->GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr);
  // The two checks bracket the end: not done at 0.14 s, done by 0.16 s. The panel stops at 0.85 of
  // its size and vanishes through its alpha.
  Headless::Step(14, 0.01f);
  EXPECT_EQ(done, 0);
  Headless::Step(2, 0.01f);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(panel->localScale.x, 0.85f);
  EXPECT_FLOAT_EQ(group->alpha, 0);
  // A group already there is the one faded.
  Node* other = Spot("Other", 0, 0);
  // The pointer is kept from before the call, so a fade on some second group would leave this
  // alpha untouched.
  CanvasGroup* own = other->AddComponent<CanvasGroup>();
  Fx::PopOut(other);
  Run(0.2f);
  EXPECT_FLOAT_EQ(own->alpha, 0);
}

TEST_F(FxTest, ShakeCompletesAPopInFirstAndComesBackToRest) {
  Node* panel = Spot("Panel", 0, 0);
  const Vector3 home = panel->Position();
  Fx::PopIn(panel);
  // At 0.03 s the pop is still under way. Shake must finish it at once, with no frame in between,
  // or the panel could stay part-sized.
  Headless::Step(3, 0.01f);
  Fx::Shake(panel);
  EXPECT_FLOAT_EQ(panel->localScale.x, 1);
  float widest = 0;
  for (int i = 0; i < 40; ++i) {
    Headless::Step(1, 0.01f);
    widest = std::max(widest, std::fabs(panel->Position().x - home.x));
    EXPECT_FLOAT_EQ(panel->Position().y, home.y);
  }
  EXPECT_GT(widest, 5);
  // The swing is at most 26 units to either side and purely horizontal, which the exact y check in
  // the loop confirms.
  EXPECT_LE(widest, 26 * K + 0.01f);
  EXPECT_NEAR(panel->Position().x, home.x, 1e-3f);
}

TEST_F(FxTest, BreathePulsesAndSurvivesAPress) {
  Node* button = Ui::Button(screen, "Play", Theme::Go);
  // An odd starting scale shows that the pulse begins from 1 and not from whatever the button had.
  button->localScale = {0.9f, 0.9f, 0.9f};
  Fx::Breathe(button);
  EXPECT_FLOAT_EQ(button->localScale.x, 1);
  auto* press = button->GetComponent<PressFeedback>();
  ASSERT_NE(press, nullptr);
  EXPECT_TRUE(press->Breathing);
  // The hook is checked before it is called directly below, as calling an empty one would fail.
  ASSERT_TRUE(PressFeedback::Breathe);
  Headless::Step(60, 0.01f);
  // Half a cycle lasts 0.6 s: up to 1.04 here, back to 1 after the next sixty frames.
  EXPECT_NEAR(button->localScale.x, 1.04f, 1e-3f);
  Headless::Step(60, 0.01f);
  EXPECT_NEAR(button->localScale.x, 1, 1e-3f);

  // The press animation kills the pulse; when it ends the pulse starts again.
  PressFeedback::Breathe(button);
  EXPECT_TRUE(Tweens::IsTweening(button));
  Node* plain = Spot("Plain", 0, 0);
  Fx::Breathe(plain);  // no press feedback: only the pulse
  // At 0.3 s the pulse is half way to its peak, so the scale must already have passed 1.01.
  Headless::Step(30, 0.01f);
  EXPECT_GT(plain->localScale.x, 1.01f);
}

}  // namespace
