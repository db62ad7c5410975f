#pragma once
// Tween shortcuts for nodes and their graphics. Each one targets what it animates — the node for
// position, scale and rotation, the component for colour, alpha and fill — so that
// Tweens::Kill(node) stops a node's movement while Tweens::Kill(image) stops its fade, and each is
// linked to that object's lifetime: a tween whose node or component is freed dies with it.
// KillTweensInChildren kills everything aimed at a subtree (what a screen does when destroyed).
//
// Positions: DOMove works in world space (pixels, as Node::Position), DOLocalMove in the parent's
// space (as Node::LocalPosition), DOAnchorPos on the anchored position (canvas units).
// Header-only on purpose: it sits on the engine library, which itself links the tween library.

#include <cmath>
#include <memory>
#include <vector>

#include "engine/CanvasGroup.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/tween/Tweens.h"

template <>
struct TweenLerp<Color> {
  static Color Lerp(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, t); }
  static Color Add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
};

enum class RotateMode {
  Fast,           // the shortest way to the target angle (never more than half a turn)
  FastBeyond360,  // the literal angle: 0 to 720 turns twice
};

namespace NodeTweenDetail {

inline TweenVector ToTween(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromTween(TweenVector v) { return {v.x, v.y, v.z}; }

// Targets `object` and links to its lifetime.
template <class T, class O>
T Bind(T tween, const O* object) {
  tween.SetTarget(object).SetLink(object->Lifetime());
  return tween;
}

template <class T, class O, class Get, class Set>
Tween Value(O* object, Get get, Set set, T end, float duration) {
  return Bind(Tweens::To<T>([object, get] { return get(object); }, [object, set](T v) { set(object, v); }, end,
                            duration),
              object);
}

// One axis (0 x, 1 y) of a position read and written through the node's accessors.
inline Tween Axis(Node* node, int axis, float to, float duration, Vector3 (Node::*get)() const,
                  void (Node::*set)(Vector3)) {
  return Value<float>(
      node, [get, axis](Node* n) { return axis == 0 ? (n->*get)().x : (n->*get)().y; },
      [get, set, axis](Node* n, float v) {
        Vector3 p = (n->*get)();
        (axis == 0 ? p.x : p.y) = v;
        (n->*set)(p);
      },
      to, duration);
}

// Rotation about the view axis; Fast picks the shorter way round when it starts.
class RotatePlugin final : public TweenPlugin {
 public:
  RotatePlugin(Node* node, float end, RotateMode mode) : node(node), end(end), mode(mode) {}
  void Start(bool relative) override {
    from = node->localRotation;
    to = relative ? from + end : end;
    if (mode == RotateMode::Fast && !relative) {
      float delta = std::fmod(to - from, 360.0f);
      if (delta > 180.0f) delta -= 360.0f;
      if (delta < -180.0f) delta += 360.0f;
      to = from + delta;
    }
  }
  void Apply(float t, const EaseCurve& ease) override { node->localRotation = from + (to - from) * ease(t); }

 private:
  Node* node;
  float end, from = 0, to = 0;
  RotateMode mode;
};

inline std::vector<TweenVector> ToTween(const std::vector<Vector3>& points) {
  std::vector<TweenVector> out;
  out.reserve(points.size());
  for (Vector3 p : points) out.push_back(ToTween(p));
  return out;
}

}  // namespace NodeTweenDetail

// ---- Position ----

inline Tween DOMove(Node* node, Vector3 world, float duration) {
  return NodeTweenDetail::Value<Vector3>(
      node, [](Node* n) { return n->Position(); }, [](Node* n, Vector3 v) { n->SetPosition(v); }, world, duration);
}
inline Tween DOMoveX(Node* node, float x, float duration) {
  return NodeTweenDetail::Axis(node, 0, x, duration, &Node::Position, &Node::SetPosition);
}
inline Tween DOMoveY(Node* node, float y, float duration) {
  return NodeTweenDetail::Axis(node, 1, y, duration, &Node::Position, &Node::SetPosition);
}
inline Tween DOLocalMove(Node* node, Vector3 local, float duration) {
  return NodeTweenDetail::Value<Vector3>(
      node, [](Node* n) { return n->LocalPosition(); }, [](Node* n, Vector3 v) { n->SetLocalPosition(v); }, local,
      duration);
}
inline Tween DOLocalMoveX(Node* node, float x, float duration) {
  return NodeTweenDetail::Axis(node, 0, x, duration, &Node::LocalPosition, &Node::SetLocalPosition);
}
inline Tween DOLocalMoveY(Node* node, float y, float duration) {
  return NodeTweenDetail::Axis(node, 1, y, duration, &Node::LocalPosition, &Node::SetLocalPosition);
}
inline Tween DOAnchorPos(Node* node, Vector2 to, float duration) {
  return NodeTweenDetail::Value<Vector2>(
      node, [](Node* n) { return n->anchoredPosition; }, [](Node* n, Vector2 v) { n->anchoredPosition = v; }, to,
      duration);
}
inline Tween DOAnchorPosX(Node* node, float x, float duration) {
  return NodeTweenDetail::Value<float>(
      node, [](Node* n) { return n->anchoredPosition.x; }, [](Node* n, float v) { n->anchoredPosition.x = v; }, x,
      duration);
}
inline Tween DOAnchorPosY(Node* node, float y, float duration) {
  return NodeTweenDetail::Value<float>(
      node, [](Node* n) { return n->anchoredPosition.y; }, [](Node* n, float v) { n->anchoredPosition.y = v; }, y,
      duration);
}
inline Tween DOSizeDelta(Node* node, Vector2 to, float duration) {
  return NodeTweenDetail::Value<Vector2>(
      node, [](Node* n) { return n->sizeDelta; }, [](Node* n, Vector2 v) { n->sizeDelta = v; }, to, duration);
}

// ---- Scale and rotation ----

inline Tween DOScale(Node* node, Vector3 to, float duration) {
  return NodeTweenDetail::Value<Vector3>(
      node, [](Node* n) { return n->localScale; }, [](Node* n, Vector3 v) { n->localScale = v; }, to, duration);
}
inline Tween DOScale(Node* node, float to, float duration) { return DOScale(node, Vector3{to, to, to}, duration); }

// Degrees about the view axis (the node's localRotation).
inline Tween DORotate(Node* node, float degrees, float duration, RotateMode mode = RotateMode::Fast) {
  return NodeTweenDetail::Bind(
      Tweens::Create(std::make_unique<NodeTweenDetail::RotatePlugin>(node, degrees, mode), duration), node);
}

// ---- Punch and shake ----

inline Tween DOPunchScale(Node* node, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.0f) {
  using namespace NodeTweenDetail;
  return Bind(Tweens::Punch([node] { return ToTween(node->localScale); },
                            [node](TweenVector v) { node->localScale = FromTween(v); }, ToTween(punch), duration,
                            vibrato, elasticity),
              node);
}
inline Tween DOPunchAnchorPos(Node* node, Vector2 punch, float duration, int vibrato = 10, float elasticity = 1.0f,
                              bool snapping = false) {
  using namespace NodeTweenDetail;
  return Bind(Tweens::Punch([node] { return ToTween(node->anchoredPosition); },
                            [node](TweenVector v) { node->anchoredPosition = FromTween(v).xy(); }, ToTween(punch),
                            duration, vibrato, elasticity, snapping),
              node);
}
// World-space shake of the node's position.
inline Tween DOShakePosition(Node* node, float duration, Vector3 strength, int vibrato = 10,
                             float randomness = 90.0f, bool snapping = false, bool fadeOut = true) {
  using namespace NodeTweenDetail;
  return Bind(Tweens::Shake([node] { return ToTween(node->Position()); },
                            [node](TweenVector v) { node->SetPosition(FromTween(v)); }, duration, ToTween(strength),
                            vibrato, randomness, snapping, fadeOut),
              node);
}
inline Tween DOShakeAnchorPos(Node* node, float duration, Vector2 strength, int vibrato = 10,
                              float randomness = 90.0f, bool snapping = false, bool fadeOut = true) {
  using namespace NodeTweenDetail;
  return Bind(Tweens::Shake([node] { return ToTween(node->anchoredPosition); },
                            [node](TweenVector v) { node->anchoredPosition = FromTween(v).xy(); }, duration,
                            ToTween(strength), vibrato, randomness, snapping, fadeOut),
              node);
}

// ---- Paths ----

// From the node's world position through `waypoints` (world space).
inline Tween DOPath(Node* node, const std::vector<Vector3>& waypoints, float duration,
                    PathType type = PathType::CatmullRom, int resolution = 10) {
  using namespace NodeTweenDetail;
  return Bind(Tweens::Path([node] { return ToTween(node->Position()); },
                           [node](TweenVector v) { node->SetPosition(FromTween(v)); }, ToTween(waypoints), duration,
                           type, resolution),
              node);
}
// The same in the parent's space.
inline Tween DOLocalPath(Node* node, const std::vector<Vector3>& waypoints, float duration,
                         PathType type = PathType::CatmullRom, int resolution = 10) {
  using namespace NodeTweenDetail;
  return Bind(Tweens::Path([node] { return ToTween(node->LocalPosition()); },
                           [node](TweenVector v) { node->SetLocalPosition(FromTween(v)); }, ToTween(waypoints),
                           duration, type, resolution),
              node);
}

// ---- Graphics and groups ----

inline Tween DOColor(Graphic* graphic, Color to, float duration) {
  return NodeTweenDetail::Value<Color>(
      graphic, [](Graphic* g) { return g->color; }, [](Graphic* g, Color c) { g->color = c; }, to, duration);
}
// The graphic's colour alpha only.
inline Tween DOFade(Graphic* graphic, float alpha, float duration) {
  return NodeTweenDetail::Value<float>(
      graphic, [](Graphic* g) { return g->color.a; }, [](Graphic* g, float a) { g->color.a = a; }, alpha, duration);
}
inline Tween DOFade(CanvasGroup* group, float alpha, float duration) {
  return NodeTweenDetail::Value<float>(
      group, [](CanvasGroup* g) { return g->alpha; }, [](CanvasGroup* g, float a) { g->alpha = a; }, alpha, duration);
}
inline Tween DOFillAmount(Image* image, float amount, float duration) {
  return NodeTweenDetail::Value<float>(
      image, [](Image* i) { return i->fillAmount; }, [](Image* i, float v) { i->fillAmount = Mathf::Clamp01(v); },
      amount, duration);
}

// ---- Kill and complete ----

// The tweens aimed at this node or object (not its children).
inline int DOKill(const void* target, bool complete = false) { return Tweens::Kill(target, complete); }
inline int DOComplete(const void* target) { return Tweens::Complete(target); }

namespace NodeTweenDetail {
inline void CollectTargets(const Node* node, std::vector<const void*>& out) {
  out.push_back(node);
  for (const auto& c : node->Components()) out.push_back(c.get());
  for (const auto& child : node->Children()) CollectTargets(child.get(), out);
}
}  // namespace NodeTweenDetail

// Every tween aimed at `root`, anything below it, or any of their components (sequences holding
// one count once).
inline int KillTweensInChildren(const Node* root, bool complete = false) {
  if (!root) return 0;
  std::vector<const void*> targets;
  NodeTweenDetail::CollectTargets(root, targets);
  return Tweens::Kill(targets, complete);
}
