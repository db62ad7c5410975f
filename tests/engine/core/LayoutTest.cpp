/*
 * Checks how node rectangles follow from anchors, pivots, offsets, scale and rotation, and how a
 * canvas maps units to pixels. Many tests use a canvas of 1080 x 1920 units on 540 x 960 pixels,
 * so lengths in units are halved in world space. Local positions are measured from the parent's
 * pivot, with y pointing up. Later tests step whole frames to check size notices and that what is
 * drawn matches the size of that same frame.
 */
#include <gtest/gtest.h>

#include "engine/Canvas.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/headless/Headless.h"

namespace {

void ExpectNear(Vector2 a, Vector2 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

// A canvas of exactly 1080 x 1920 units at 540 x 960 pixels (scale 0.5).
Node* MakeCanvas() {
  Node* n = Node::Create("Canvas");
  n->AddComponent<Canvas>();
  auto* s = n->AddComponent<CanvasScaler>();
  s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  s->referenceResolution = {1080, 1920};
  // With 1 the height alone decides the scale: 960 / 1920 = 0.5, which makes the width 540 / 0.5 =
  // 1080 units.
  s->matchWidthOrHeight = 1;
  return n;
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override { Headless::Start(540, 960); }
};

TEST_F(Layout, AnchoredStretchedAndMixedRects) {
  Node* canvas = MakeCanvas();
  ExpectNear(canvas->Size(), {1080, 1920});
  Node* a = Node::Create("A", canvas);  // anchored at the top centre
  a->anchorMin = a->anchorMax = {0.5f, 1};
  a->anchoredPosition = {0, -760};
  a->sizeDelta = {1040, 1100};
  // The anchor lies on the canvas's top edge, 960 units above its centre, so the pivot ends up at
  // 960 - 760 = 200.
  ExpectNear(a->LocalPosition().xy(), {0, 960 - 760});
  Vector2 c[4];
  a->GetWorldCorners(c);  // world = pixels
  // Corner 0 is the lower left and corner 2 the upper right. From the canvas's lower left, corner
  // 0 is at (540 - 520, 960 + 200 - 550) = (20, 610) units, or (10, 305) pixels.
  ExpectNear(c[0], {(540 - 1040 / 2.f) / 2 + 0, (960 + 200 - 550) / 2.f});
  ExpectNear(c[2], {(540 + 520) / 2.f, (960 + 200 + 550) / 2.f});

  Node* s = Node::Create("S", a);  // stretched with insets
  s->Stretch(56, 50, 56, 84);
  // The insets run left, bottom, right, top: the width loses 56 + 56 and the height 50 + 84. The
  // right and top ones come back negative from OffsetMax.
  ExpectNear(s->Size(), {1040 - 112, 1100 - 134});
  ExpectNear(s->OffsetMin(), {56, 50});
  ExpectNear(s->OffsetMax(), {-56, -84});

  Node* m = Node::Create("M", a);  // stretched across, fixed height at the top
  m->anchorMin = {0, 1};
  m->anchorMax = {1, 1};
  m->pivot = {0.5f, 1};
  m->sizeDelta = {0, 300};
  m->anchoredPosition = {0, -20};
  const Rect r = m->GetRect();
  ExpectNear(r.size(), {1040, 300});
  // The parent's top edge is 1100 / 2 = 550 above its pivot, and this node's own pivot hangs 20
  // below that edge.
  ExpectNear(m->LocalPosition().xy(), {0, 550 - 20});
}

TEST_F(Layout, PivotScaleRotationAndWorldCorners) {
  Node* canvas = MakeCanvas();
  Node* n = Node::Create("N", canvas);
  n->sizeDelta = {200, 100};
  n->pivot = {0, 0};
  n->anchoredPosition = {100, 0};
  // The rect is relative to the pivot, so a pivot in the lower left corner puts its minimum at (0,
  // 0).
  ExpectNear(n->GetRect().min(), {0, 0});
  n->localScale = {2, 1, 1};
  n->localRotation = 90;
  Vector2 c[4];
  n->GetWorldCorners(c);
  // Pivot at canvas centre + (100, 0) units = pixels (270 + 50, 480).
  ExpectNear(c[0], {320, 480});
  ExpectNear(c[3], {320, 480 + 200});  // bottom-right: x axis turned to +y, scaled 2, canvas 0.5
  // After the quarter turn the node's y axis points to -x; 100 units at y scale 1 and canvas scale
  // 0.5 make 50 pixels.
  ExpectNear(c[1], {320 - 50, 480});
  ExpectNear(n->ScreenToLocal(c[2]), {200, 100});
  // The node's own 2 times the canvas's 0.5.
  EXPECT_NEAR(n->LossyScale().x, 1.0f, 1e-5);
  n->SetPosition(Vector3{100, 100, 0});
  ExpectNear(n->Position().xy(), {100, 100});
}

TEST_F(Layout, OffsetsRoundTripForAnyPivot) {
  Node* canvas = MakeCanvas();
  Node* n = Node::Create("N", canvas);
  for (Vector2 pivot : {Vector2{0, 0}, Vector2{0.5f, 1}, Vector2{0.3f, 0.7f}}) {
    n->pivot = pivot;
    n->anchorMin = {0.2f, 0.1f};
    n->anchorMax = {0.8f, 0.4f};
    n->SetOffsetMin({10, 20});
    n->SetOffsetMax({-30, -40});
    ExpectNear(n->OffsetMin(), {10, 20});
    ExpectNear(n->OffsetMax(), {-30, -40});
    // The anchors span 0.6 of the width and 0.3 of the height, 648 x 576 units; the offsets take
    // off 10 + 30 and 20 + 40, leaving 608 x 516.
    ExpectNear(n->Size(), {1080 * 0.6f - 40, 1920 * 0.3f - 60});
  }
}

TEST_F(Layout, CanvasMatchRuleForPhoneAndTabletAspects) {
  struct Case { int w, h; float match; Vector2 size; };
  // Matching height, 1200 x 1600 has scale 1600 / 1920 = 5/6, so the width is 1200 x 6/5 = 1440
  // units. Matching width, 540 x 1170 has scale 0.5 and a height of 2340 units.
  const Case cases[] = {
      {1200, 1600, 1, {1440, 1920}},  // 3:4 tablet, wider than 9:16: match height
      {540, 1170, 0, {1080, 2340}},   // 9:19.5 phone: match width
      {720, 1280, 0, {1080, 1920}},   // exactly 9:16
      {1080, 1920, 1, {1080, 1920}},
  };
  for (const auto& c : cases) {
    Headless::Start(c.w, c.h);
    Node* n = Node::Create("Canvas");
    n->AddComponent<Canvas>();
    auto* s = n->AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = {1080, 1920};
    s->matchWidthOrHeight = c.match;
    ExpectNear(n->GetComponent<Canvas>()->Size(), c.size, 0.05f);
  }
}

TEST_F(Layout, SizeChangeNoticeAndSafeArea) {
  struct Watch : Component {
    int changes = 0;
    void OnRectSizeChanged() override { ++changes; }
  };
  Node* canvas = MakeCanvas();
  Node* n = Node::Create("N", canvas);
  n->Stretch();
  auto* w = n->AddComponent<Watch>();
  Headless::Step();
  // How many notices the first step sends is left open; only the changes after it are counted.
  const int first = w->changes;
  Headless::Step();
  EXPECT_EQ(w->changes, first) << "no notice without a change";
  Screen::SetSize(600, 960);
  Headless::Step();
  EXPECT_EQ(w->changes, first + 1);
  Screen::insetTop = 40;
  Screen::insetBottom = 20;
  // The rect's y counts from the bottom, so it equals the bottom inset, and the height is 960 - 40
  // - 20 = 900.
  const Rect safe = Screen::SafeArea();
  EXPECT_EQ(safe.y, 20);
  EXPECT_EQ(safe.height, 900);
}

TEST_F(Layout, CanvasesDrawBySortingOrder) {
  Node* top = Node::Create("Toasts");
  // Made first but given the higher order, so creation order alone would give the wrong result.
  top->AddComponent<Canvas>()->sortingOrder = 32000;
  Node* main = Node::Create("Main");
  main->AddComponent<Canvas>()->sortingOrder = 100;
  const auto sorted = Canvas::Sorted();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0]->GetNode(), main);
  EXPECT_EQ(sorted[1]->GetNode(), top);
}

}  // namespace

// A shape that follows its size (a round button's face): red when wide, blue otherwise.
struct Shape : Component {
  void OnRectSizeChanged() override {
    const Vector2 s = GetNode()->Size();
    // Expects an Image on the same node.
    GetComponent<Image>()->color = s.x > s.y ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1};
  }
};

TEST_F(Layout, AFrameDrawsTheShapeOfItsOwnSize) {
  struct Case {
    const char* what;
    bool resize;  // false: a node made this frame
  };
  for (const Case c : {Case{"a new node", false}, Case{"a resized node", true}}) {
    SCOPED_TRACE(c.what);
    Headless::Start(540, 960);
    Node* canvas = MakeCanvas();
    Node* n = Node::Create("Face", canvas);
    n->sizeDelta = c.resize ? Vector2{100, 200} : Vector2{200, 100};
    n->AddComponent<Image>()->color = Color{0, 1, 0, 1};
    n->AddComponent<Shape>();
    if (c.resize) {
      // Settles the node at its tall size first, so the next step has a real change to report.
      Headless::Step();
      n->sizeDelta = {200, 100};
    }
    Headless::Step();
    const DrawList& list = Engine::LastDrawList();
    ASSERT_FALSE(list.vertices.empty());
    // The face is the only image here, so the last vertex belongs to it. Green would mean that no
    // notice came before drawing, blue that the notice saw the tall size.
    const DrawVertex& v = list.vertices.back();
    EXPECT_EQ(v.r, 255);
    EXPECT_EQ(v.g, 0);
    EXPECT_EQ(v.b, 0);
  }
}
