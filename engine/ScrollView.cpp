/*
 * Moves a content node within a view by drag and wheel, then lets it glide or spring back. The
 * input handlers place the content at once; LateUpdate does the per-frame work: it moves the
 * content when no drag is on, samples the drag speed that feeds the later glide, and raises
 * onValueChanged. CalculateOffset judges the limits for all of them, and every move goes through
 * SetContentPosition, which holds a disabled axis still.
 */
#include "engine/ScrollView.h"

#include <cmath>
#include <limits>

#include "engine/EventSystem.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace {

// Shrinks an overshoot so that it grows ever more slowly and stays below viewSize. For over = 100
// and viewSize = 1000: 1 - 1 / 1.055 is about 0.052, giving 52.
float RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / ((std::fabs(over) * 0.55f / viewSize) + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  // Approximates exp(-x) and stays between 0 and 1 for any dt from zero up, so a long frame cannot
  // make the spring blow up.
  const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // A step that passes the target lands on it with no speed left: going from 0 to 10, an out of
  // 10.2 becomes 10.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

}  // namespace

Node* ScrollView::View() const { return viewport ? viewport.Get() : GetNode(); }

int ScrollView::PointerEvents() const { return PointerMask::Drag | PointerMask::Scroll; }

float ScrollView::ContentOffset() const { return content ? content->anchoredPosition.y : 0; }

void ScrollView::SetContentOffset(float y) {
  if (!content) return;
  SetContentPosition({content->anchoredPosition.x, y});
}

// Returns the correction that would bring the content back in bounds after a shift by delta. With
// the view spanning 0 to 100 vertically and taller content ending at 90, offset.y is 10.
Vector2 ScrollView::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  Node* view = View();
  if (!content || !view || movementType == Movement::Unrestricted) return offset;
  const Rect vb = view->GetRect();  // content is a child of the viewport
  const Rect cr = content->GetRect();
  const Vector3 lp = content->LocalPosition();
  Vector2 cmin{lp.x + cr.xMin(), lp.y + cr.yMin()};
  Vector2 cmax{lp.x + cr.xMax(), lp.y + cr.yMax()};
  // Content smaller than the view: grow its bounds away from its pivot.
  for (int axis = 0; axis < 2; ++axis) {
    float& lo = axis == 0 ? cmin.x : cmin.y;
    float& hi = axis == 0 ? cmax.x : cmax.y;
    const float vsize = axis == 0 ? vb.width : vb.height;
    const float excess = vsize - (hi - lo);
    // The padding makes short content rest by its pivot: 60 high in a view of 100 with pivot.y =
    // 1, lo drops by 40 and the content settles at the top.
    if (excess > 0) {
      const float pv = axis == 0 ? content->pivot.x : content->pivot.y;
      lo -= excess * pv;
      hi += excess * (1 - pv);
    }
  }
  cmin += delta;
  cmax += delta;
  // After the padding the content is at least as large as the view, so at most one edge per axis
  // can be uncovered.
  if (horizontal) {
    if (cmin.x > vb.xMin()) offset.x = vb.xMin() - cmin.x;
    else if (cmax.x < vb.xMax()) offset.x = vb.xMax() - cmax.x;
  }
  if (vertical) {
    if (cmax.y < vb.yMax()) offset.y = vb.yMax() - cmax.y;
    else if (cmin.y > vb.yMin()) offset.y = vb.yMin() - cmin.y;
  }
  return offset;
}

void ScrollView::SetContentPosition(Vector2 p) {
  if (!horizontal) p.x = content->anchoredPosition.x;
  if (!vertical) p.y = content->anchoredPosition.y;
  content->anchoredPosition = p;
}

// 1 is the top and 0 the bottom: content 300 high in a view of 100 has a range of 200, so y = 50
// gives 0.75. Content that fits reports 1.
float ScrollView::VerticalNormalizedPosition() const {
  Node* view = View();
  if (!content || !view) return 1;
  const float range = content->GetRect().height - view->GetRect().height;
  if (range <= 0) return 1;
  return 1 - Mathf::Clamp01(content->anchoredPosition.y / range);
}

// Leaves velocity alone, so a glide under way carries on from the new position.
void ScrollView::SetVerticalNormalizedPosition(float v) {
  Node* view = View();
  if (!content || !view) return;
  const float range = std::max(0.f, content->GetRect().height - view->GetRect().height);
  SetContentOffset((1 - Mathf::Clamp01(v)) * range);
}

void ScrollView::OnBeginDrag(const PointerEvent& e) {
  if (!content || !View()) return;
  dragging = true;
  // From the press, so the content stays under the finger across the drag threshold.
  pointerStart = View()->ScreenToLocal(e.pressPosition);
  contentStart = content->anchoredPosition;
  velocity = {};
}

void ScrollView::OnDrag(const PointerEvent& e) {
  if (!dragging || !content || !View()) return;
  const Vector2 delta = e.LocalIn(View()) - pointerStart;
  Vector2 pos = contentStart + delta;
  const Vector2 offset = CalculateOffset(pos - content->anchoredPosition);
  pos += offset;
  // pos now sits at the limit. Elastic gives part of the overshoot back: offset -100 in a view of
  // 1000 leaves the content about 52 past the end.
  if (movementType == Movement::Elastic) {
    const Rect vb = View()->GetRect();
    if (offset.x != 0) pos.x -= RubberDelta(offset.x, vb.width);
    if (offset.y != 0) pos.y -= RubberDelta(offset.y, vb.height);
  }
  SetContentPosition(pos);
}

// The sampled velocity is kept, and LateUpdate turns it into the glide.
void ScrollView::OnEndDrag(const PointerEvent&) { dragging = false; }

void ScrollView::OnScroll(const PointerEvent& e) {
  // A finger on the content owns it; the wheel waits.
  if (!content || dragging) return;
  Vector2 delta = e.scrollDelta;
  delta.y *= -1;
  if (vertical && !horizontal) {
    // A view that only scrolls vertically also obeys a sideways wheel, when that is the larger
    // movement.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  Vector2 pos = content->anchoredPosition + delta * scrollSensitivity;
  // The wheel stops at the ends, whatever the movement type: there is no finger to let go of,
  // so an elastic overshoot would only bounce back. A glide left from a fling stops too, so the
  // content lands where the notches put it.
  if (movementType != Movement::Unrestricted) pos += CalculateOffset(pos - content->anchoredPosition);
  velocity = {};
  scrolling = true;
  SetContentPosition(pos);
}

void ScrollView::LateUpdate() {
  if (!content) return;
  const float dt = Time::unscaledDeltaTime;
  const Vector2 offset = CalculateOffset({});
  if (!dragging && (offset != Vector2{} || velocity != Vector2{}) && dt > 0) {
    Vector2 pos = content->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      float& p = axis == 0 ? pos.x : pos.y;
      float& v = axis == 0 ? velocity.x : velocity.y;
      const float off = axis == 0 ? offset.x : offset.y;
      if (movementType == Movement::Elastic && off != 0) {
        p = SmoothDamp(p, p + off, v, scrolling ? elasticity * 3 : elasticity, dt);
        // Cutting off the last crawl lets velocity reach exactly zero, so the test above can go
        // idle.
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        // Raising the rate to dt makes the decay independent of frame rate: at a rate of 0.25,
        // half a second halves the speed however many frames it took.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        p += v * dt;
      } else {
        v = 0;
      }
    }
    if (movementType == Movement::Clamped) pos += CalculateOffset(pos - content->anchoredPosition);
    SetContentPosition(pos);
  }
  // Blends in about a sixth of the newest speed per frame at 60 fps, so a finger that rests before
  // letting go bleeds the fling away.
  if (dragging && inertia && dt > 0 && hasPrev) {
    const Vector2 fresh = (content->anchoredPosition - prevPosition) / dt;
    velocity = Vector2::Lerp(velocity, fresh, std::min(1.f, dt * 10));
  }
  if (!hasPrev || content->anchoredPosition != prevPosition) {
    // The first pass only records the position and raises nothing.
    const bool moved = hasPrev;
    prevPosition = content->anchoredPosition;
    hasPrev = true;
    if (moved) onValueChanged.Raise(Vector2{0, VerticalNormalizedPosition()});
  }
  scrolling = false;
}
