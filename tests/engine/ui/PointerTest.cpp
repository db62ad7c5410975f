/*
 * Sends simulated taps, presses and moves to a small node tree and checks which nodes receive
 * which events, and in what order. Recorder components write "node.event" strings into one log
 * owned by the fixture, so a single comparison covers both the receiver and the order across
 * nodes. Target makes a node hittable and Rec makes it listen; they are separate because a hit may
 * be handled by a parent. Positions are canvas units turned into pixels by Px.
 */
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/CanvasGroup.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "engine/RectClip.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

// Logs the pointer events it receives. The log pointer must be set before the first event because
// Note uses it without a check; Rec does that.
struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  int mask = PointerMask::Down | PointerMask::Up | PointerMask::Click | PointerMask::Drag;
  Vector2 lastLocal;
  // The mask decides which events this node takes. Those left out can go to a parent that does
  // take them.
  int PointerEvents() const override { return mask; }
  void Note(const char* what, const PointerEvent& e) {
    // Overwritten by each event, so after a full tap it holds the position of the click.
    lastLocal = e.LocalFromCorner(GetNode());
    log->push_back(GetNode()->name + "." + what);
  }
  void OnPointerDown(const PointerEvent& e) override { Note("down", e); }
  void OnPointerUp(const PointerEvent& e) override { Note("up", e); }
  void OnPointerClick(const PointerEvent& e) override { Note("click", e); }
  void OnBeginDrag(const PointerEvent& e) override { Note("begin", e); }
  void OnDrag(const PointerEvent& e) override { Note("drag", e); }
  void OnEndDrag(const PointerEvent& e) override { Note("end", e); }
};

class Pointer : public UiTest {
 protected:
  // Drag is not in the default mask, so a drag that begins on such a node is free to reach a
  // parent.
  Recorder* Rec(Node* n, int mask = PointerMask::Down | PointerMask::Up | PointerMask::Click) {
    auto* r = n->AddComponent<Recorder>();
    r->log = &log;
    r->mask = mask;
    return r;
  }
  std::vector<std::string> log;
};

TEST_F(Pointer, TopMostTargetWinsAndLocalOriginIsBottomLeft) {
  Node* back = Box("Back", nullptr, {540, 960}, {600, 600});
  Target(back);
  Rec(back);
  Node* front = Box("Front", nullptr, {540, 960}, {200, 200});
  Target(front);
  Recorder* fr = Rec(front);
  Node* deco = Box("Deco", nullptr, {540, 960}, {800, 800});
  deco->AddComponent<Image>()->raycastTarget = false;  // drawn on top, not a target

  // The point lies under all three nodes. The decoration is on top but is no target, so the front
  // node wins; its local y is 990 - (960 - 100) = 130.
  Headless::Tap(Px({560, 990}));
  EXPECT_EQ(log, (std::vector<std::string>{"Front.down", "Front.up", "Front.click"}));
  EXPECT_NEAR(fr->lastLocal.x, 120, 0.01);  // 560 - (540 - 100)
  EXPECT_NEAR(fr->lastLocal.y, 130, 0.01);
  log.clear();
  // Inside the back node, which starts at 240, 660, but outside the front one, which starts at
  // 440, 860.
  Headless::Tap(Px({300, 700}));
  EXPECT_EQ(log, (std::vector<std::string>{"Back.down", "Back.up", "Back.click"}));
  log.clear();
  Headless::Tap(Px({10, 10}));
  EXPECT_TRUE(log.empty());
}

TEST_F(Pointer, EventsBubbleToTheFirstTakerAndClickNeedsTheSameNode) {
  Node* button = Box("Button", nullptr, {540, 960}, {400, 200});
  Rec(button);
  Node* face = Box("Face", button, {0, 0}, {400, 200});
  Target(face);  // the hit graphic has no handler: the parent takes it
  Node* other = Box("Other", nullptr, {540, 400}, {200, 200});
  Target(other);
  Rec(other);
  Headless::Down(Px({540, 960}));
  Headless::Up(Px({540, 400}));  // released elsewhere: up, no click
  // The release goes to the node that took the press, and the node under the pointer at that
  // moment hears nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"Button.down", "Button.up"}));
}

TEST_F(Pointer, GroupsThatBlockClipsAndInteractable) {
  Node* under = Box("Under", nullptr, {540, 960}, {600, 600});
  Target(under);
  Rec(under);
  Node* over = Box("Over", nullptr, {540, 960}, {600, 600});
  Target(over);
  Rec(over);
  auto* group = over->AddComponent<CanvasGroup>();
  // The upper node would win as the later one; with its group not blocking, the tap falls through
  // to the node below.
  group->blocksRaycasts = false;
  Headless::Tap(Px({540, 960}));
  EXPECT_EQ(log.front(), "Under.down");
  log.clear();
  group->blocksRaycasts = true;

  // A clip hides the part of a child outside it.
  Node* clip = Box("Clip", nullptr, {540, 1500}, {200, 200});
  clip->AddComponent<RectClip>();
  Node* wide = Box("Wide", clip, {0, 0}, {800, 100});
  Target(wide);
  Rec(wide);
  Headless::Tap(Px({560, 1500}));
  EXPECT_EQ(log.front(), "Wide.down");
  log.clear();
  // The child reaches from 140 to 940, so 900 is on it, but the clip ends at 640. Nothing else
  // lies at this height, so the log stays empty.
  Headless::Tap(Px({900, 1500}));
  EXPECT_TRUE(log.empty());

  // Buttons: the click callback respects interactable here and on groups above.
  Node* bn = Box("Btn", nullptr, {200, 200}, {200, 200});
  Target(bn);
  auto* b = bn->AddComponent<Button>();
  int clicks = 0;
  b->onClick.Subscribe([&] { ++clicks; });
  // Of the three taps only this first one counts: the next meets a disabled button, and the last
  // an enabled button under a disabled group.
  Headless::Tap(Px({200, 200}));
  b->interactable = false;
  Headless::Tap(Px({200, 200}));
  b->interactable = true;
  bn->AddComponent<CanvasGroup>()->interactable = false;
  Headless::Tap(Px({200, 200}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(Pointer, DragPastTheThresholdCancelsTheClick) {
  Node* list = Box("List", nullptr, {540, 960}, {800, 800});
  // The list takes only drags and the item only presses, so the gesture has to change owner
  // halfway.
  Rec(list, PointerMask::Drag);
  Node* item = Box("Item", list, {0, 0}, {400, 100});
  Target(item);
  Rec(item);
  Headless::Down(Px({540, 960}));
  Headless::Move(Px({540, 970}));  // 5 px: below the 10 px threshold
  EXPECT_EQ(log, (std::vector<std::string>{"Item.down"}));
  // Now 140 units, or 70 pixels, from the press. The item gets its up before the first drag event
  // and no click, and the final release reaches the list as the end of the drag.
  Headless::Move(Px({540, 1100}));
  Headless::Up(Px({540, 1100}));
  EXPECT_EQ(log, (std::vector<std::string>{"Item.down", "List.begin", "Item.up", "List.drag", "List.end"}));
}

TEST_F(Pointer, BackKeyIsDownForOneFrame) {
  Headless::PressBack();
  // The press becomes visible in the frame this step runs, and the following step clears it.
  Headless::Step();
  EXPECT_TRUE(Input::BackPressed());
  Headless::Step();
  EXPECT_FALSE(Input::BackPressed());
}

TEST_F(Pointer, NodeDestroyedOnDownGetsNoMoreEvents) {
  struct SelfDestruct : Component {
    int* later = nullptr;
    int PointerEvents() const override { return PointerMask::Down | PointerMask::Up | PointerMask::Click; }
    // The node goes away while its own press is being handled, so the up and click of the same tap
    // must not be sent to it.
    void OnPointerDown(const PointerEvent&) override { Node::Destroy(GetNode()); }
    void OnPointerUp(const PointerEvent&) override { ++*later; }
    void OnPointerClick(const PointerEvent&) override { ++*later; }
  };
  // The counter lives in the test, not in the component, so it can still be read once the node is
  // gone.
  int later = 0;
  Node* n = Box("Doomed", nullptr, {540, 960}, {200, 200});
  Target(n);
  n->AddComponent<SelfDestruct>()->later = &later;
  Headless::Tap(Px({540, 960}));
  Headless::Step();
  EXPECT_EQ(later, 0);
  EXPECT_EQ(Engine::Find("Canvas/Doomed"), nullptr);
}

}  // namespace
