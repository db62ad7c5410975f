#pragma once
// A scene node: a name, a parent, ordered children, an active flag, a rectangle defined the
// canvas way, and attached components. Parents own their children; scene roots are owned by the
// Engine. Never delete a node yourself: Destroy (deferred to the end of the frame) or
// DestroyImmediate. Hold a Ref<Node> wherever a node may disappear under you.
//
// Rect transform: anchors are points of the parent's rectangle from (0, 0) bottom-left to (1, 1)
// top-right; the node's size is (anchorMax − anchorMin) × parent size + sizeDelta; its pivot sits
// at lerp(anchorMin point, anchorMax point, pivot) + anchoredPosition. Offsets are the stretched
// view of the same numbers (offsetMin = bottom-left corner minus the anchorMin point, offsetMax
// = top-right corner minus the anchorMax point). Local space has its origin at the pivot, y up.
// World space is the window in pixels, origin bottom-left, y up; root canvases map canvas units
// to it with their scale factor.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

class Node : public Object {
 public:
  // A new active node under `parent` (a scene root when parent is null), rect at its defaults.
  static Node* Create(std::string name, Node* parent = nullptr);
  // Marks the node (and everything under it) for destruction at the end of the frame.
  static void Destroy(Node* node);
  static void Destroy(Component* component);
  // Frees at once (OnDisable/OnDestroy run now). Not from inside the node's own callbacks.
  static void DestroyImmediate(Node* node);

  ~Node() override;

  std::string name;
  int layer = 5;  // render layer; 5 is the interface layer

  // Rect transform.
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};
  Vector3 localScale{1, 1, 1};
  float localRotation = 0;  // degrees about the view axis, counter-clockwise

  Vector2 OffsetMin() const;
  Vector2 OffsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  // Anchors (0,0)-(1,1) with the given offsets (left, bottom, right, top; positive insets).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

  // Local rectangle (origin at the pivot) and its size, from the current parent.
  Rect GetRect() const;
  Vector2 Size() const { return GetRect().size(); }
  // Sets sizeDelta so that the rect gets this width / height along one axis.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // Node space -> parent space, and node space -> world (pixels).
  Matrix2D LocalMatrix() const;
  Matrix2D LocalToWorld() const;
  Matrix2D WorldToLocal() const { return LocalToWorld().Inverse(); }
  // World position of the pivot; setting it moves anchoredPosition.
  Vector3 Position() const;
  void SetPosition(Vector3 world);
  // The pivot in the parent's local space (relative to the parent's pivot).
  Vector3 LocalPosition() const;
  void SetLocalPosition(Vector3 local);
  // Approximate world scale (product of scales down from the canvas).
  Vector3 LossyScale() const;
  // World corners: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vector2 out[4]) const;
  // Screen (= world) point to this node's local coordinates (origin at the pivot).
  Vector2 ScreenToLocal(Vector2 screen) const { return WorldToLocal().Apply(screen); }

  // Hierarchy.
  Node* Parent() const { return parent; }
  // Re-parents keeping the rect values (not the world position). Null makes it a scene root.
  void SetParent(Node* newParent);
  int ChildCount() const { return static_cast<int>(children.size()); }
  Node* GetChild(int index) const { return children.at(index).get(); }
  const std::vector<std::unique_ptr<Node>>& Children() const { return children; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // Descendant by slash-separated child names ("Safe/Wallet/Coins"); first match, inactive
  // included; null when missing.
  Node* Find(std::string_view path) const;
  // Slash-separated names from the scene root down to this node.
  std::string Path() const;

  bool ActiveSelf() const { return activeSelf; }
  bool ActiveInHierarchy() const { return activeInHierarchy; }
  void SetActive(bool on);
  // Survives Engine::LoadScene (roots only; a child goes with its root).
  void DontDestroyOnLoad();
  bool Persistent() const;

  // Components.
  template <typename T, typename... A> T* AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  template <typename T> T* GetComponent() const {
    for (const auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
  }
  // This node first, then descendants depth-first in child order.
  template <typename T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& ch : children)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  // This node, then its ancestors.
  template <typename T> T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
  bool HasCanvasComponent() const { return canvasCount > 0; }

  // The rect of `n` inside a parent rect, and its pivot's position in the parent's local space
  // (the anchoring rule above, without the canvas special case).
  static void ComputeLayout(const Node& n, const Rect& parentRect, Rect& rect, Vector2& pivotPos);
  // One step of a top-down walk: the rect of `n` and its node -> world matrix, from its parent's
  // (a root canvas is placed on the window instead).
  static void PlaceUnder(const Node& n, const Matrix2D& parentWorld, const Rect& parentRect, bool canvasRoot,
                         Rect& rect, Matrix2D& world);

 private:
  friend class Engine;
  friend class Component;
  explicit Node(std::string n) : name(std::move(n)) {}
  void Attach(std::unique_ptr<Component> component);
  void UpdateActiveInHierarchy(bool parentActive);
  void MarkDestroyed();
  template <typename T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy) return;
    for (const auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    for (const auto& ch : children) ch->CollectInChildren(out, includeInactive);
  }
  // Parent rectangle (local to the parent); the window for roots.
  Rect ParentRect() const;

  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  std::vector<std::unique_ptr<Component>> components;
  bool activeSelf = true;
  bool activeInHierarchy = true;
  bool persistent = false;
  int canvasCount = 0;  // Canvas components attached (cheap canvas-root checks)
  Vector2 lastSize{-1, -1};  // for the size-change notice
};

template <typename T> T* Component::GetComponent() const { return node ? node->GetComponent<T>() : nullptr; }
template <typename T> T* Component::AddComponent() { return node->AddComponent<T>(); }
