/*
 * Drives a ScrollView with synthetic drags, wheel events and direct offset calls, and checks where
 * the content comes to rest. The fixture puts 3000 units of content in a 1000-unit viewport, so
 * offsets run from 0 at the top to 2000 at the bottom. Input points are canvas units halved by Px,
 * and spring or inertia results are read only after Headless::Step has run frames.
 */
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/RectClip.h"
#include "engine/ScrollView.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

class Scroll : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    area = Box("Area", nullptr, {540, 960}, {800, 1000});
    Node* viewport = Node::Create("Viewport", area);
    viewport->Stretch();
    auto* catcher = viewport->AddComponent<Image>();
    catcher->color = {1, 1, 1, 0.003f};
    viewport->AddComponent<RectClip>();
    content = Node::Create("Content", viewport);
    // Both y anchors and the pivot sit on the top edge, so sizeDelta.y is the full height and
    // offset 0 shows the content's top.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 3000};
    view = area->AddComponent<ScrollView>();
    view->content = content;
    view->viewport = viewport;
    view->scrollSensitivity = 40;
    view->onValueChanged.Subscribe([this](Vector2) { ++notices; });
  }
  Node* area = nullptr;
  Node* content = nullptr;
  ScrollView* view = nullptr;
  int notices = 0;
};

TEST_F(Scroll, DragMovesContentAndElasticEndsSpringBack) {
  Headless::Drag(Px({540, 900}), Px({540, 1300}), 8);  // finger up: content scrolls down
  EXPECT_NEAR(view->ContentOffset(), 400, 1);
  EXPECT_GT(notices, 0);
  Headless::Step(120);  // inertia fades, still in range
  const float after = view->ContentOffset();
  EXPECT_GE(after, 400);
  EXPECT_LE(after, 2000);

  // Start the second drag from rest at the top, so that no speed left from the first one adds to
  // the pull.
  view->SetContentOffset(0);
  view->StopMovement();
  Headless::Step();
  Headless::Drag(Px({540, 1300}), Px({540, 900}), 8);  // pull past the top
  const float pulled = view->ContentOffset();
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -400) << "rubber band resists";
  Headless::Step(120);
  EXPECT_NEAR(view->ContentOffset(), 0, 0.5f);
}

TEST_F(Scroll, WheelUsesSensitivityAndClampedNeverOvershoots) {
  EventSystem::Scroll(Px({540, 960}), {0, -1});  // wheel down
  EXPECT_NEAR(view->ContentOffset(), 40, 1e-3);
  view->movementType = ScrollView::Movement::Clamped;
  view->SetContentOffset(0);
  // Three notches up would be 3 x 40 = 120 units above the top; Clamped holds the offset at 0 at
  // once, with no frame stepped.
  EventSystem::Scroll(Px({540, 960}), {0, 3});
  EXPECT_NEAR(view->ContentOffset(), 0, 1e-3);
  view->SetVerticalNormalizedPosition(0);  // the bottom
  EXPECT_NEAR(view->ContentOffset(), 2000, 1e-2);
  EXPECT_NEAR(view->CalculateOffset({}).y, 0, 1e-3);
}

TEST_F(Scroll, ShortContentStaysAtTheTop) {
  content->sizeDelta.y = 300;
  view->SetContentOffset(120);
  Headless::Step(120);
  EXPECT_NEAR(view->ContentOffset(), 0, 0.5f);
}

}  // namespace
