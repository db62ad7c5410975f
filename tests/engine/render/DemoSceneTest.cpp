// The demo scene works headless: press feedback and click, scrolling, the looping tween.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/headless/Headless.h"
#include "tools/enginedemo/DemoScene.h"

namespace {

// Corners 0 and 2 lie opposite each other, so their mean is the centre: (10, 20) and (50, 60) give
// (30, 40). It also holds for a rotated rectangle.
Vector2 CentreOf(const Node* n) {
  Vector2 c[4];
  n->GetWorldCorners(c);
  return (c[0] + c[2]) * 0.5f;
}

TEST(DemoScene, ButtonScrollAndTweensRespond) {
  Headless::Start(540, 960);
  Node* canvas = DemoScene::Build();
  Headless::Step(2);
  Node* button = canvas->Find("Safe/Btn Press");
  ASSERT_NE(button, nullptr);
  const Vector2 at = CentreOf(button);
  Headless::Down(at);
  // The press is animated, so the scale is read only after ten frames; the release below likewise
  // gets twenty to settle.
  Headless::Step(10);
  EXPECT_LT(button->localScale.x, 0.95f) << "pressed down";
  Headless::Up(at);
  Headless::Step(20);
  EXPECT_NEAR(button->localScale.x, 1.0f, 0.01f);
  EXPECT_EQ(button->Find("Face/Text")->GetComponent<Label>()->text, "Clicked 1");

  Node* list = canvas->Find("Safe/List");
  auto* scroll = list->GetComponent<ScrollView>();
  const float before = scroll->ContentOffset();
  const Vector2 c = CentreOf(list);
  Headless::Drag(c, c + Vector2{0, 80}, 6);
  // The offset must grow by over 100 although the pointer moves only 80, so the two are not one to
  // one.
  EXPECT_GT(scroll->ContentOffset(), before + 100);

  Node* gem = canvas->Find("Safe/Gem");
  const float x0 = gem->anchoredPosition.x;
  Headless::Step(20);
  EXPECT_NE(gem->anchoredPosition.x, x0) << "the looping sequence runs";
  Engine::Reset();  // its sound source goes before the mixer's statics
}

}  // namespace
