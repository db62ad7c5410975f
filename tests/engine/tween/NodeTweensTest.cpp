/*
 * Runs tweens on real nodes and components and checks where the values land, what each kill
 * reaches and what happens when a target is destroyed. Most tests advance the tween system
 * directly by a fixed time step; the last goes through the engine's frame loop, where game time
 * and unscaled time can differ. Nodes and tweens live in global state, so both are reset around
 * each test.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/tween/NodeTweens.h"

namespace {

// Tweens are cleared before the engine on the way out, so none is left holding a node when the
// engine resets.
class NodeTweensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Tweens::Reset();
    node = Node::Create("Jar");
  }
  void TearDown() override {
    Tweens::Reset();
    Engine::Reset();
  }
  // Passes the same step for both clocks, so scaled and unscaled tweens advance alike here and no
  // node updates run.
  static void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) Tweens::Update(dt, dt);
  }
  Node* node = nullptr;
};

TEST_F(NodeTweensTest, NodePropertiesReachTheirTargets) {
  Node* child = Node::Create("Child", node);
  DOAnchorPos(node, {100, -40}, 0.5f);
  DOScale(node, 1.5f, 0.5f);
  DOAnchorPosY(child, 8, 0.5f);
  DOSizeDelta(child, {30, 20}, 0.5f);
  // 0.75 s in total, past the 0.5 s duration: a tween that overruns has to stop on its target,
  // hence the exact comparisons.
  Step(0.25f, 3);
  EXPECT_EQ(node->anchoredPosition, (Vector2{100, -40}));
  EXPECT_EQ(node->localScale, (Vector3{1.5f, 1.5f, 1.5f}));
  EXPECT_FLOAT_EQ(child->anchoredPosition.y, 8.0f);
  EXPECT_EQ(child->sizeDelta, (Vector2{30, 20}));

  DOLocalMoveY(child, -2, 0.2f);
  // Moves the parent in world space while the child moves in local space; the child's local y must
  // come out as if the parent had stood still.
  DOMove(node, {10, 20, 0}, 0.2f);
  Step(0.25f);
  EXPECT_NEAR(child->LocalPosition().y, -2.0f, 1e-4f);
  EXPECT_NEAR(node->Position().x, 10.0f, 1e-3f);
  EXPECT_NEAR(node->Position().y, 20.0f, 1e-3f);
}

TEST_F(NodeTweensTest, RotationModes) {
  node->localRotation = 350;
  // From 350 to 10 is -340 degrees directly but +20 the short way, so the rotation ends at 370. It
  // is not wrapped back to 10.
  DORotate(node, 10, 1.0f).SetEase(Ease::Linear);  // the short way: through 360
  Step(0.5f);
  EXPECT_NEAR(node->localRotation, 360.0f, 1e-3f);
  Step(0.5f);
  EXPECT_NEAR(node->localRotation, 370.0f, 1e-3f);

  node->localRotation = 0;
  DORotate(node, 720, 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
  Step(0.5f);
  EXPECT_NEAR(node->localRotation, 360.0f, 1e-3f);
  Step(0.5f);
  // Relative to the 720 reached just before: 720 - 90 = 630. Without SetRelative the target would
  // be -90 itself.
  DORotate(node, -90, 1.0f, RotateMode::FastBeyond360).SetRelative();  // a spin by an angle
  Step(1.0f);
  EXPECT_NEAR(node->localRotation, 630.0f, 1e-3f);
}

TEST_F(NodeTweensTest, GraphicsAndGroupsFadeOnTheirOwnTargets) {
  auto* image = node->AddComponent<Image>();
  auto* group = node->AddComponent<CanvasGroup>();
  image->type = Image::Type::Filled;
  image->fillAmount = 0;
  DOColor(image, Color(1, 0, 0, 1), 0.5f);
  DOFillAmount(image, 1.0f, 0.5f);
  DOFade(group, 0.0f, 0.5f);
  DOScale(node, 2.0f, 0.5f);
  Step(0.1f);
  // Killing the node's tweens leaves its components' tweens running, and the other way round.
  EXPECT_EQ(DOKill(node), 1);
  EXPECT_EQ(DOKill(group), 1);
  Step(0.5f);
  EXPECT_EQ(image->color, Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(image->fillAmount, 1.0f);
  // Killed after 0.1 s of 0.5, the fade stays where it was instead of jumping to its end value.
  EXPECT_GT(group->alpha, 0.0f);
  EXPECT_LT(node->localScale.x, 2.0f);

  DOFade(image, 0.25f, 0.2f);
  Step(0.2f);
  EXPECT_FLOAT_EQ(image->color.a, 0.25f);
}

TEST_F(NodeTweensTest, KillTweensInChildrenStopsAWholeScreen) {
  Node* panel = Node::Create("Panel", node);
  Node* button = Node::Create("Button", panel);
  auto* label = button->AddComponent<Image>();
  Node* other = Node::Create("Other");
  DOScale(panel, 2.0f, 1.0f);
  // Loops without end, so only a kill can stop it.
  DOAnchorPosX(button, 50, 1.0f).SetLoops(-1, LoopType::Yoyo);
  DOFade(label, 0.0f, 1.0f);
  DOScale(other, 2.0f, 1.0f);
  // The three are the panel's scale, the button's position and the fade on the button's image, so
  // components of descendants count too.
  EXPECT_EQ(KillTweensInChildren(node), 3);
  EXPECT_TRUE(Tweens::IsTweening(other));
  EXPECT_EQ(Tweens::ActiveTweens(), 1);
}

TEST_F(NodeTweensTest, DiesWithItsNode) {
  Node* jar = Node::Create("Piece3", node);
  auto* fill = jar->AddComponent<Image>();
  int killed = 0, completed = 0;
  DOScale(jar, 1.06f, 0.12f).OnKill([&] { ++killed; }).OnComplete([&] { ++completed; });
  DOFade(fill, 0.0f, 0.5f).OnKill([&] { ++killed; });
  Sequence s = Tweens::NewSequence();
  // The move inside the sequence has not begun when the node dies, since the first 0.1 s is an
  // interval. Losing its target still has to end the whole sequence, including the callback after
  // it.
  s.AppendInterval(0.1f).Append(DOAnchorPosX(jar, 10, 0.2f)).AppendCallback([&] { ++completed; });
  Step(0.05f);
  Node::DestroyImmediate(jar);  // freed: the tweens must never touch it again
  // Another 0.5 s, long enough for each of these tweens to have finished had it survived, so a
  // late completion would be counted.
  Step(0.05f, 10);
  // Two, because the move inside the sequence has no OnKill callback of its own.
  EXPECT_EQ(killed, 2);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
}

TEST_F(NodeTweensTest, PunchShakeAndPathOnNodes) {
  node->localScale = {1, 1, 1};
  DOPunchScale(node, {0.12f, 0.12f, 0.12f}, 0.3f, 6, 1.0f);
  node->anchoredPosition = {40, 0};
  DOShakeAnchorPos(node, 0.3f, {14, 0}, 30, 0.0f);
  float maxScale = 1.0f, maxDx = 0.0f;
  // Samples every 0.01 s because a punch and a shake both return to the start, so their end values
  // alone would not show that anything moved.
  for (int i = 0; i < 30; ++i) {
    Step(0.01f);
    maxScale = std::max(maxScale, node->localScale.x);
    maxDx = std::max(maxDx, std::abs(node->anchoredPosition.x - 40));
  }
  // A little extra time, since thirty float steps of 0.01 may add up to just under 0.3.
  Step(0.02f);
  EXPECT_NEAR(maxScale, 1.12f, 0.01f);
  EXPECT_GT(maxDx, 7.0f);
  EXPECT_EQ(node->localScale, (Vector3{1, 1, 1}));
  EXPECT_EQ(node->anchoredPosition, (Vector2{40, 0}));

  Node* candle = Node::Create("FlyFlame");
  candle->SetPosition({0, 0, 0});
  // The path starts from the candle's current position; the listed points are the ones still to
  // visit, and the last is where it must end.
  DOPath(candle, {{50, 120, 0}, {100, 0, 0}}, 0.65f, PathType::CatmullRom, 10).SetEase(Ease::InCubic);
  Step(0.65f);
  EXPECT_NEAR(candle->Position().x, 100.0f, 1e-3f);
  EXPECT_NEAR(candle->Position().y, 0.0f, 1e-3f);
}

TEST_F(NodeTweensTest, TheFrameLoopDrivesBothClocks) {
  Node* bob = Node::Create("Tap", node);
  Node* breathe = Node::Create("Play", node);
  DOAnchorPosY(bob, -8, 0.45f).SetEase(Ease::Linear);                 // game time
  DOScale(breathe, 1.04f, 0.6f).SetEase(Ease::Linear).SetUnscaled();  // interface feedback
  Time::timeScale = 0;  // paused game
  // 0.3 s of real time: half of the 0.6 s scale gives 1 + 0.04 / 2 = 1.02, while the tween on game
  // time does not move.
  for (int i = 0; i < 6; ++i) Engine::Step(0.05f);
  EXPECT_FLOAT_EQ(bob->anchoredPosition.y, 0.0f);
  EXPECT_NEAR(breathe->localScale.x, 1.02f, 1e-4f);
  Time::timeScale = 1;
  // 0.45 s more completes the move on game time exactly and takes the unscaled one past its end.
  for (int i = 0; i < 9; ++i) Engine::Step(0.05f);
  EXPECT_NEAR(bob->anchoredPosition.y, -8.0f, 1e-4f);
  EXPECT_NEAR(breathe->localScale.x, 1.04f, 1e-4f);

  // A node destroyed the usual way (at the end of the frame) stops its tweens.
  int killed = 0;
  DOAnchorPosX(bob, 100, 1.0f).OnKill([&] { ++killed; });
  Node::Destroy(bob);
  Engine::Step(0.05f);
  Engine::Step(0.05f);
  EXPECT_EQ(killed, 1);
  // The earlier tweens have finished by now, so the count also shows that completed tweens are
  // removed.
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
}

}  // namespace
