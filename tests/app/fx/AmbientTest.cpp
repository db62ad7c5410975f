/*
 * Attaches the drizzle to a backdrop and steps the headless clock, then judges it by the
 * backdrop's live children named Mote. One mote is followed from its first frame until it is gone.
 * The other tests freeze game time or destroy the backdrop, to show that spawning follows the
 * scaled clock and that no tween outlives its node.
 */
#include "app/fx/Ambient.h"

#include "engine/Image.h"
#include "engine/tween/Tweens.h"
#include "look/Theme.h"
#include "tests/app/fx/FxWorld.h"

namespace {

using AmbientTest = FxWorld;

int Motes(Node* n) {
  int count = 0;
  for (const auto& c : n->Children()) count += c->name == "Mote" && !c->IsDestroyed();
  return count;
}

TEST_F(AmbientTest, MotesDrizzleFromTheLowerHalfAndFadeAway) {
  Node* backdrop = Ui::Rect("Backdrop", screen);
  Ui::Place(backdrop, {0.5f, 0.5f}, {0, 0}, {600, 400});
  Ambient* ambient = Ambient::Attach(backdrop);
  ASSERT_NE(ambient, nullptr);
  EXPECT_EQ(ambient->kind, Theme::AmbientKind);
  Headless::Step(1);
  ASSERT_EQ(Motes(backdrop), 1);
  Node* first = backdrop->Find("Mote");
  const Vector2 start = first->anchoredPosition;
  EXPECT_LE(std::fabs(start.x), 300);
  // With a height of 400 the start lies between -220 and -80.
  EXPECT_GE(start.y, -400 * 0.55f);
  EXPECT_LE(start.y, -400 * 0.2f);
  EXPECT_GE(first->sizeDelta.x, 14);
  EXPECT_LE(first->sizeDelta.x, 34);
  EXPECT_LT(first->GetComponent<Image>()->color.a, 0.05f);  // fading in from nothing
  // The raw pointer dangles once the mote dies; the Ref reads null instead.
  Ref<Node> watch = first;

  Run(3.0f);
  const int spawned = Motes(backdrop);  // one every 0.27 to 0.63 s, none gone yet
  // Counting the first mote, 3 s gives 1 + 4 at the slowest pace and 1 + 11 at the fastest, with
  // one to spare.
  EXPECT_GE(spawned, 5);
  EXPECT_LE(spawned, 13);
  EXPECT_GT(first->anchoredPosition.y, start.y);
  EXPECT_GT(first->GetComponent<Image>()->color.a, 0.3f);
  Run(5.0f);
  EXPECT_FALSE(watch.Get());  // 4 to 7 s and it is gone
}

TEST_F(AmbientTest, PausedGameTimePausesTheDrizzle) {
  Node* backdrop = Ui::Rect("Backdrop", screen);
  backdrop->Stretch();
  Ambient::Attach(backdrop);
  Headless::Step(1);
  Time::timeScale = 0;
  Run(3.0f);
  EXPECT_EQ(Motes(backdrop), 1);
}

TEST_F(AmbientTest, DestroyingTheNodeKillsItsMotes) {
  Node* backdrop = Ui::Rect("Backdrop", screen);
  backdrop->Stretch();
  Ambient::Attach(backdrop);
  Run(2.0f);
  // Shows tweens were running, so the zero after the destroy means something. The count covers all
  // tweens, not just the motes'.
  EXPECT_GT(Tweens::ActiveTweens(), 0);
  Node::Destroy(backdrop);
  Headless::Step(1);
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
  EXPECT_EQ(Ambient::Attach(nullptr), nullptr);
}

}  // namespace
