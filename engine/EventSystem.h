#pragma once
// Pointer routing. A press goes to the top-most pointer target under the finger: canvases from
// the highest sorting order down, within a canvas the last-drawn graphic first; graphics with
// raycastTarget off, under a transparency group that does not block, or outside a clip above
// them are skipped. From the graphic's node the event bubbles up to the first node with a
// component that takes that kind of event (every such component on that node receives it).
// Drag starts once the pointer moved 10 pixels from the press; from then the press gets Up but
// no Click. Click is sent on release over the node that got the Down.

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

class Node;
class Graphic;
class Component;

struct PointerEvent {
  Vector2 position;       // window pixels, origin bottom-left
  Vector2 pressPosition;
  Vector2 delta;          // since the last event of this pointer
  Vector2 scrollDelta;
  int pointerId = 0;
  bool dragging = false;
  Node* pointerPress = nullptr;  // the node that took the Down
  // `position` in `node`'s local space (origin at its pivot).
  Vector2 LocalIn(const Node* node) const;
  // `position` relative to `node`'s rect minimum corner (bottom-left), canvas units.
  Vector2 LocalFromCorner(const Node* node) const;
};

class EventSystem {
 public:
  static inline float pixelDragThreshold = 10;

  static void PointerDown(Vector2 screen, int pointerId = 0);
  static void PointerMove(Vector2 screen, int pointerId = 0);
  static void PointerUp(Vector2 screen, int pointerId = 0);
  static void Scroll(Vector2 screen, Vector2 wheelDelta);

  // The top-most pointer target at a window point, or null.
  static Graphic* Raycast(Vector2 screen);
  // The node a pointer is pressing now, or null.
  static Node* Pressed(int pointerId = 0);
  // Pointers pressing or dragging `from` go on with `to` (a layout rebuilt under the finger).
  static void Retarget(const Node* from, Node* to);
  // The node with keyboard focus (an input field), or null.
  static inline Ref<Node> selected;

  static void Reset();
};
