/*
 * Keeps one record per pointer id from press to release and turns raw window positions into
 * component callbacks. A position is resolved to a graphic by walking the canvases' node trees,
 * then bubbled up to a node whose components take that kind of event. PointerDown creates the
 * record, PointerMove works on it and PointerUp removes it, so a move or release without a press
 * does nothing. Nodes are held through Ref and read again before each use, since a handler may
 * destroy them. Button's reaction to the resulting click is defined here too.
 */
#include "engine/EventSystem.h"

#include <map>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/Component.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/RectClip.h"

namespace {

// press and drag are looked up separately and may be different nodes, such as a button inside a
// scrolling list.
struct PointerState {
  Ref<Node> press;
  Ref<Node> drag;
  Vector2 pressPosition, last;
  bool down = false;
  bool dragging = false;
  bool eligibleForClick = false;
};

std::map<int, PointerState> pointers;

// Searches depth first in reverse drawing order: children from last to first, then the node's own
// graphics. The first match is therefore the top-most one.
Graphic* Hit(const Node& n, const Matrix2D& parentWorld, const Rect& parentRect, Vector2 screen, bool blocked,
             bool isCanvasRoot) {
  if (!n.ActiveInHierarchy() || n.IsDestroyed()) return nullptr;
  Rect rect;
  Matrix2D world;
  Node::PlaceUnder(n, parentWorld, parentRect, isCanvasRoot, rect, world);
  const Vector2 local = world.Inverse().Apply(screen);
  // A clip that misses the point ends the search for the whole subtree, while a group only changes
  // `blocked` for what lies below.
  for (const auto& c : n.Components()) {
    if (!c->Enabled() || c->IsDestroyed()) continue;
    if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()))
      blocked = g->ignoreParentGroups ? !g->blocksRaycasts : (blocked || !g->blocksRaycasts);
    else if (dynamic_cast<const RectClip*>(c.get()) && !rect.Contains(local))
      return nullptr;
  }
  for (int i = n.ChildCount() - 1; i >= 0; --i)
    if (Graphic* g = Hit(*n.GetChild(i), world, rect, screen, blocked, false)) return g;
  // Tested only after the children, because a child group with ignoreParentGroups can make its own
  // subtree hittable again.
  if (blocked) return nullptr;
  for (int i = static_cast<int>(n.Components().size()) - 1; i >= 0; --i) {
    auto* g = dynamic_cast<Graphic*>(n.Components()[i].get());
    if (g && g->raycastTarget && g->Enabled() && !g->IsDestroyed() && g->HitTest(local, rect)) return g;
  }
  return nullptr;
}

bool Takes(const Node* n, int mask) {
  for (const auto& c : n->Components())
    if ((c->PointerEvents() & mask) && c->IsActiveAndEnabled()) return true;
  return false;
}

Node* Bubble(Node* n, int mask) {
  for (; n; n = n->Parent())
    if (Takes(n, mask)) return n;
  return nullptr;
}

// Calls `f` on every live component of `n` taking `mask`; the node may die on the way.
template <typename F>
void Send(Node* n, int mask, F&& f) {
  // Targets are collected before the first call, so a handler may add or remove components without
  // disturbing the loop; each one is checked again just before its turn.
  if (!n) return;
  std::vector<Ref<Component>> list;
  for (const auto& c : n->Components())
    if (c->PointerEvents() & mask) list.push_back(c.get());
  for (auto& r : list)
    if (Component* c = r.Get(); c && c->IsActiveAndEnabled()) f(*c);
}

// delta is measured from s.last, so the event must be built before `last` moves on: last (100,
// 100) and pos (104, 97) give (4, -3).
PointerEvent MakeEvent(const PointerState& s, Vector2 pos, int id) {
  PointerEvent e;
  e.position = pos;
  e.pressPosition = s.pressPosition;
  e.delta = pos - s.last;
  e.pointerId = id;
  e.dragging = s.dragging;
  e.pointerPress = s.press.Get();
  return e;
}

}  // namespace

Vector2 PointerEvent::LocalIn(const Node* node) const { return node ? node->ScreenToLocal(position) : position; }

// For a 200 x 100 rect with a centred pivot the minimum corner is (-100, -50), so the local point
// (0, 0) becomes (100, 50).
Vector2 PointerEvent::LocalFromCorner(const Node* node) const {
  if (!node) return position;
  return LocalIn(node) - node->GetRect().min();
}

Graphic* EventSystem::Raycast(Vector2 screen) {
  const auto sorted = Canvas::Sorted();
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (Graphic* g = Hit(*(*it)->GetNode(), {}, {}, screen, false, true)) return g;
  return nullptr;
}

void EventSystem::PointerDown(Vector2 screen, int id) {
  PointerState& s = pointers[id];
  s = {};
  s.down = true;
  s.pressPosition = s.last = screen;
  Graphic* hit = Raycast(screen);
  Node* target = hit ? hit->GetNode() : nullptr;
  // A Down taker anywhere up the chain wins over a nearer node that only takes Click.
  Node* press = Bubble(target, PointerMask::Down);
  if (!press) press = Bubble(target, PointerMask::Click);
  s.press = press;
  s.drag = Bubble(target, PointerMask::Drag);
  s.eligibleForClick = true;
  // A press that finds no taker clears the selection. This is set before Down is sent, so a
  // handler can still choose another node.
  selected = press;
  const PointerEvent e = MakeEvent(s, screen, id);
  Send(press, PointerMask::Down, [&](Component& c) { c.OnPointerDown(e); });
}

void EventSystem::PointerMove(Vector2 screen, int id) {
  auto it = pointers.find(id);
  if (it == pointers.end() || !it->second.down) return;
  PointerState& s = it->second;
  // Distance counts from the press, not the last move, so slow movement adds up. With a threshold
  // of 10, a move from (0, 0) to (6, 8) is exactly 10 and starts the drag.
  if (!s.dragging && s.drag && (screen - s.pressPosition).Magnitude() >= pixelDragThreshold) {
    s.dragging = true;
    const PointerEvent e = MakeEvent(s, screen, id);
    Send(s.drag.Get(), PointerMask::Drag, [&](Component& c) { c.OnBeginDrag(e); });
    // The press ends early only when another node takes the drag; clearing it prevents a second Up
    // at release. A node that takes both keeps its press and can still get a Click.
    if (s.press.Get() != s.drag.Get()) {
      Send(s.press.Get(), PointerMask::Up, [&](Component& c) { c.OnPointerUp(e); });
      s.eligibleForClick = false;
      s.press.Reset();
    }
  }
  if (s.dragging) {
    const PointerEvent e = MakeEvent(s, screen, id);
    Send(s.drag.Get(), PointerMask::Drag, [&](Component& c) { c.OnDrag(e); });
  }
  s.last = screen;
}

void EventSystem::PointerUp(Vector2 screen, int id) {
  auto it = pointers.find(id);
  if (it == pointers.end() || !it->second.down) return;
  // The record is copied and erased before any handler runs, so handlers already see this pointer
  // as released.
  PointerState s = it->second;
  pointers.erase(it);
  const PointerEvent e = MakeEvent(s, screen, id);
  Node* press = s.press.Get();
  Send(press, PointerMask::Up, [&](Component& c) { c.OnPointerUp(e); });
  if (press && s.eligibleForClick) {
    // The hit is looked up again after Up, whose handlers may have changed the tree. Testing
    // s.press first keeps a vanished press node from matching an empty hit as null == null.
    Graphic* hit = Raycast(screen);
    Node* target = hit ? hit->GetNode() : nullptr;
    if (s.press && Bubble(target, PointerMask::Click) == s.press.Get())
      Send(s.press.Get(), PointerMask::Click, [&](Component& c) { c.OnPointerClick(e); });
  }
  if (s.dragging) Send(s.drag.Get(), PointerMask::Drag, [&](Component& c) { c.OnEndDrag(e); });
}

void EventSystem::Scroll(Vector2 screen, Vector2 wheel) {
  Graphic* hit = Raycast(screen);
  Node* target = Bubble(hit ? hit->GetNode() : nullptr, PointerMask::Scroll);
  PointerEvent e;
  e.position = e.pressPosition = screen;
  e.scrollDelta = wheel;
  Send(target, PointerMask::Scroll, [&](Component& c) { c.OnScroll(e); });
}

Node* EventSystem::Pressed(int id) {
  auto it = pointers.find(id);
  return it == pointers.end() ? nullptr : it->second.press.Get();
}

void EventSystem::Retarget(const Node* from, Node* to) {
  for (auto& [id, p] : pointers) {
    if (p.press.Get() == from) p.press = to;
    if (p.drag.Get() == from) p.drag = to;
  }
}

// Drops presses and drags silently: no Up or end of drag is sent.
void EventSystem::Reset() {
  pointers.clear();
  selected.Reset();
  pixelDragThreshold = 10;
}

bool Button::IsInteractable() const {
  return interactable && IsActiveAndEnabled() && CanvasGroup::InteractableAt(GetNode());
}

// Taking Down makes the button the press node, ahead of its ancestors. The mask ignores
// IsInteractable, so a button that is not interactable still absorbs the press and only its
// onClick stays quiet.
int Button::PointerEvents() const { return PointerMask::Down | PointerMask::Up | PointerMask::Click; }

void Button::OnPointerClick(const PointerEvent&) {
  if (IsInteractable()) onClick.Raise();
}
