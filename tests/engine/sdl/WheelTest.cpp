// The mouse wheel over scroll views, sent as the window back-end sends it (Headless::Wheel
// queues what SDL's wheel events become): the view under the pointer scrolls a fixed distance a
// notch, stops at its ends whatever its movement type, and never glides on afterwards.
#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/RectClip.h"
#include "engine/ScrollView.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

class Wheel : public UiTest {
 protected:
  // Two lists side by side, each 3000 units of content in a 1000-unit view.
  ScrollView* List(const char* name, float x) {
    Node* area = Box(name, nullptr, {x, 960}, {500, 1000});
    Node* viewport = Node::Create("Viewport", area);
    viewport->Stretch();
    viewport->AddComponent<Image>()->color = {1, 1, 1, 0.003f};
    viewport->AddComponent<RectClip>();
    Node* content = Node::Create("Content", viewport);
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 3000};
    Node* row = Box("Row", content, {0, -100}, {400, 100});  // something inside that is not the view
    Target(row);
    auto* view = area->AddComponent<ScrollView>();
    view->content = content;
    view->viewport = viewport;
    view->scrollSensitivity = 40;  // the kit's setting
    return view;
  }
  void SetUp() override {
    UiTest::SetUp();
    left = List("Left", 280);
    right = List("Right", 800);
  }
  void Notches(ScrollView* over, float notches) {
    Headless::Wheel(Px(over->GetNode()->anchoredPosition), {0, notches});
    Headless::Step();
  }
  ScrollView* left = nullptr;
  ScrollView* right = nullptr;
};

TEST_F(Wheel, ScrollsOnlyTheViewUnderThePointerAFixedDistanceANotch) {
  const float notch = 40 * Input::WheelStepsPerNotch;
  Notches(left, -1);  // towards the user: down the list
  EXPECT_FLOAT_EQ(left->ContentOffset(), notch);
  EXPECT_FLOAT_EQ(right->ContentOffset(), 0);
  Notches(left, -0.5f);  // a smooth wheel's half step
  EXPECT_FLOAT_EQ(left->ContentOffset(), 1.5f * notch);
  Notches(left, 1);
  EXPECT_FLOAT_EQ(left->ContentOffset(), 0.5f * notch);
  // Over a row inside the content: still the list's wheel.
  Headless::Wheel(Px({280, 960 + 500 - 100}), {0, -1});
  Headless::Step();
  EXPECT_FLOAT_EQ(left->ContentOffset(), 1.5f * notch);
}

TEST_F(Wheel, StopsAtTheEndsWithoutOvershootForEveryMovementType) {
  for (auto type : {ScrollView::Movement::Elastic, ScrollView::Movement::Clamped}) {
    left->movementType = type;
    left->SetContentOffset(0);
    Notches(left, 5);  // past the top
    EXPECT_FLOAT_EQ(left->ContentOffset(), 0);
    Notches(left, -100);  // far past the bottom
    EXPECT_FLOAT_EQ(left->ContentOffset(), 2000);
    Headless::Step(60);
    EXPECT_FLOAT_EQ(left->ContentOffset(), 2000) << "nothing to spring back from";
  }
}

TEST_F(Wheel, TheWheelEndsAGlideAndWaitsForADragToFinish) {
  Headless::Drag(Px({280, 900}), Px({280, 1300}), 4);  // a fling down the list
  ASSERT_GT(left->velocity.SqrMagnitude(), 0);
  Notches(left, -1);
  const float landed = left->ContentOffset();
  EXPECT_EQ(left->velocity.SqrMagnitude(), 0);
  Headless::Step(30);
  EXPECT_FLOAT_EQ(left->ContentOffset(), landed);

  Headless::Down(Px({280, 900}));
  Headless::Move(Px({280, 1000}));  // dragging now
  Headless::Step();
  const float held = left->ContentOffset();
  Notches(left, -3);
  EXPECT_FLOAT_EQ(left->ContentOffset(), held);
  Headless::Up(Px({280, 1000}));
}

}  // namespace
