#pragma once
// Scroll view: drags (and the mouse wheel, times scrollSensitivity) move `content` inside
// `viewport` (its own node when null). Elastic: content may be pulled past its ends with rubber
// resistance and springs back (elasticity = spring time); Clamped: never past them. The wheel
// never goes past the ends (Unrestricted aside), is ignored during a drag and stops any glide. Inertia
// keeps it gliding after release, slowing by decelerationRate per second. Content shorter than
// the viewport stays at its pivot side (top, for top-anchored content). Runs on unscaled time.
// The content offset is the content's anchored y: 0 at the top, growing as it scrolls down.
// onValueChanged (the scroll notice) is raised with the normalised position when the content moved.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"

class ScrollView : public Component {
 public:
  enum class Movement { Unrestricted, Elastic, Clamped };

  Ref<Node> content;
  Ref<Node> viewport;
  bool horizontal = false;
  bool vertical = true;
  Movement movementType = Movement::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;
  Vector2 velocity;
  Event<Vector2> onValueChanged;

  float ContentOffset() const;
  void SetContentOffset(float y);
  // 1 at the top, 0 at the bottom.
  float VerticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  void StopMovement() { velocity = {}; }
  bool Dragging() const { return dragging; }

  int PointerEvents() const override;
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void OnScroll(const PointerEvent& e) override;
  void LateUpdate() override;

  // How far the content must move to be back in bounds after moving by `delta`.
  Vector2 CalculateOffset(Vector2 delta) const;

 private:
  Node* View() const;
  void SetContentPosition(Vector2 p);
  bool dragging = false;
  bool scrolling = false;
  Vector2 pointerStart, contentStart, prevPosition;
  bool hasPrev = false;
};
