/*
 * Computes where nodes sit and keeps the node tree consistent. Geometry is not cached: a query
 * such as GetRect or LocalToWorld walks up to the root and lays the chain out again from the top,
 * so edits to the public rect fields count at once, while a traversal of many nodes is better
 * served by PlaceUnder. In the tree, a node is owned either by its parent's child list or by the
 * Engine, and moves between them as a unique_ptr. Changes of the active state run down the
 * subtree, and the Engine is told about each component affected.
 */
#include "engine/Node.h"

#include <algorithm>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Screen.h"

namespace {

// Where a node sits: its rect, its pivot in the parent's space, node -> parent and node -> world.
struct Placement {
  Rect rect;
  Vector2 pivotPos;
  Matrix2D local, world;
  bool canvasRoot = false;
};

// The counter spares most nodes a search with dynamic_cast, which matters because placement asks
// this of each ancestor. A disabled canvas counts as none.
const Canvas* EnabledCanvas(const Node& n) {
  if (!n.HasCanvasComponent()) return nullptr;
  const Canvas* c = n.GetComponent<Canvas>();
  return c && c->Enabled() ? c : nullptr;
}

// The outermost node holding an enabled canvas is driven to the window; nodes above it do not
// move it. Without a canvas the scene root is laid out in the window's rectangle.
Placement Place(const Node& n) {
  std::vector<const Node*> chain;
  chain.reserve(16);
  for (const Node* p = &n; p; p = p->Parent()) chain.push_back(p);
  size_t top = chain.size() - 1;
  const Canvas* canvas = nullptr;
  // The chain runs from the node up to the root, so counting down from its end meets the outermost
  // canvas first; canvases nested inside it are laid out like ordinary nodes.
  for (size_t i = chain.size(); i-- > 0;)
    if ((canvas = EnabledCanvas(*chain[i]))) {
      top = i;
      break;
    }
  Placement pl;
  if (canvas) {
    const Vector2 size = canvas->Size();
    const float k = canvas->ScaleFactor();
    // The canvas node's own anchors, pivot, position and scale are ignored. With a 960x540 size,
    // factor 2 and a 1920x1080 window, the left edge lands at 960 - 480 × 2 = 0.
    pl.rect = {-0.5f * size.x, -0.5f * size.y, size.x, size.y};
    pl.pivotPos = {Screen::width * 0.5f, Screen::height * 0.5f};
    pl.local = pl.world = Matrix2D::TRS(pl.pivotPos, 0, {k, k});
    pl.canvasRoot = true;
  } else {
    const Node& root = *chain[top];
    Node::ComputeLayout(root, {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)}, pl.rect,
                        pl.pivotPos);
    pl.local = pl.world = Matrix2D::TRS(pl.pivotPos, root.localRotation, {root.localScale.x, root.localScale.y});
  }
  for (size_t i = top; i-- > 0;) {
    const Node& c = *chain[i];
    const Rect parentRect = pl.rect;
    Node::ComputeLayout(c, parentRect, pl.rect, pl.pivotPos);
    pl.local = Matrix2D::TRS(pl.pivotPos, c.localRotation, {c.localScale.x, c.localScale.y});
    pl.world = pl.world * pl.local;
    // The flag survives only when the queried node is itself the outermost canvas.
    pl.canvasRoot = false;
  }
  return pl;
}

}  // namespace

Node* Node::Create(std::string name, Node* parent) {
  std::unique_ptr<Node> owned(new Node(std::move(name)));
  Node* raw = owned.get();
  if (parent) {
    raw->parent = parent;
    // A node created under an inactive parent must start inactive, or components added to it would
    // be treated as active.
    raw->activeInHierarchy = parent->activeInHierarchy;
    parent->children.push_back(std::move(owned));
  } else {
    Engine::AdoptRoot(std::move(owned));
  }
  return raw;
}

Node::~Node() = default;

// Only sets flags and frees nothing. Lookups that skip destroyed objects stop finding the subtree
// at once, while pointers to it stay valid until the Engine frees it.
void Node::MarkDestroyed() {
  destroyed = true;
  for (auto& c : components) c->destroyed = true;
  for (auto& ch : children) ch->MarkDestroyed();
}

void Node::Destroy(Node* node) {
  // Marking covers descendants, so destroying a child of a node already marked does nothing and it
  // is not queued twice.
  if (!node || node->destroyed) return;
  node->MarkDestroyed();
  Engine::QueueDestroy(node);
}

void Node::Destroy(Component* component) {
  if (!component || component->destroyed) return;
  component->destroyed = true;
  Engine::QueueDestroy(component);
}

void Node::DestroyImmediate(Node* node) {
  if (!node) return;
  node->MarkDestroyed();
  Engine::FreeNode(node);
}

Vector2 Node::OffsetMin() const { return anchoredPosition - Vector2::Scale(sizeDelta, pivot); }
Vector2 Node::OffsetMax() const {
  return anchoredPosition + Vector2::Scale(sizeDelta, Vector2{1, 1} - pivot);
}
// Moves the bottom-left corner and holds the top-right one. With size 100, pivot 0.5 and position
// 0, changing the offset from -50 to -30 gives size 80 and position 10, so the far edge stays at
// 50.
void Node::SetOffsetMin(Vector2 v) {
  const Vector2 offset = v - OffsetMin();
  sizeDelta -= offset;
  anchoredPosition += Vector2::Scale(offset, Vector2{1, 1} - pivot);
}
// The counterpart for the top-right corner: the position takes the pivot's share of the growth, so
// with pivot 0 it does not change.
void Node::SetOffsetMax(Vector2 v) {
  const Vector2 offset = v - OffsetMax();
  sizeDelta += offset;
  anchoredPosition += Vector2::Scale(offset, pivot);
}
void Node::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  SetOffsetMin({left, bottom});
  SetOffsetMax({-right, -top});
}

Rect Node::ParentRect() const {
  if (parent) return Place(*parent).rect;
  return {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
}

// Take a parent spanning -100..100, anchors 0 to 1, sizeDelta -30, pivot 0.5 and position -5. The
// width is 200 - 30 = 170, the pivot lands at -5 and the edges at -90 and 80, which are insets of
// 10 and 20. Rotation and scale play no part here; they enter through the matrix.
void Node::ComputeLayout(const Node& n, const Rect& parentRect, Rect& rect, Vector2& pivotPos) {
  const Vector2 amin = parentRect.min() + Vector2::Scale(n.anchorMin, parentRect.size());
  const Vector2 amax = parentRect.min() + Vector2::Scale(n.anchorMax, parentRect.size());
  const Vector2 size = amax - amin + n.sizeDelta;
  pivotPos = amin + Vector2::Scale(amax - amin, n.pivot) + n.anchoredPosition;
  rect = {-n.pivot.x * size.x, -n.pivot.y * size.y, size.x, size.y};
}

void Node::PlaceUnder(const Node& n, const Matrix2D& parentWorld, const Rect& parentRect, bool canvasRoot,
                      Rect& rect, Matrix2D& world) {
  // canvasRoot says that n is the outermost canvas; the parent arguments are then ignored, as the
  // window decides its place.
  if (canvasRoot) {
    const Placement pl = Place(n);
    rect = pl.rect;
    world = pl.world;
    return;
  }
  Vector2 pivotPos;
  ComputeLayout(n, parentRect, rect, pivotPos);
  world = parentWorld * Matrix2D::TRS(pivotPos, n.localRotation, {n.localScale.x, n.localScale.y});
}

Rect Node::GetRect() const { return Place(*this).rect; }

// Solves the size rule for sizeDelta: a width of 100 with anchors 0 to 1 in a parent 300 wide
// needs 100 - 300 = -200. Axis 0 is the width, any other value the height.
void Node::SetSizeWithCurrentAnchors(int axis, float size) {
  const Rect pr = ParentRect();
  if (axis == 0)
    sizeDelta.x = size - pr.width * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - pr.height * (anchorMax.y - anchorMin.y);
}

Matrix2D Node::LocalMatrix() const { return Place(*this).local; }

Matrix2D Node::LocalToWorld() const { return Place(*this).world; }

Vector3 Node::LocalPosition() const {
  const Vector2 p = Place(*this).pivotPos;
  return {p.x, p.y, 0};
}

void Node::SetLocalPosition(Vector3 local) {
  const Vector3 now = LocalPosition();
  // The pivot's place is an anchor point plus anchoredPosition, so adding the difference is enough
  // and the anchors need not be known. The z value is ignored.
  anchoredPosition += Vector2{local.x - now.x, local.y - now.y};
}

Vector3 Node::Position() const {
  const Vector2 w = LocalToWorld().Apply({0, 0});
  return {w.x, w.y, 0};
}

void Node::SetPosition(Vector3 world) {
  // For a scene root or the outermost canvas the space outside is already the window, so no
  // conversion is needed.
  if (!parent || Place(*this).canvasRoot) {
    SetLocalPosition(world);
    return;
  }
  SetLocalPosition(Vector3(parent->WorldToLocal().Apply(world.xy())));
}

Vector3 Node::LossyScale() const {
  Vector3 s{1, 1, 1};
  const Node* outer = nullptr;  // the outermost canvas above (or at) this node
  for (const Node* n = this; n; n = n->parent)
    if (EnabledCanvas(*n)) outer = n;
  for (const Node* n = this; n; n = n->parent) {
    // The walk ends at the outermost canvas, whose scale factor replaces its localScale just as in
    // Place. A child scaled 0.5 under a factor of 2 yields 1.
    if (n == outer) {
      const float k = n->GetComponent<Canvas>()->ScaleFactor();
      return {s.x * k, s.y * k, s.z};
    }
    s = {s.x * n->localScale.x, s.y * n->localScale.y, s.z * n->localScale.z};
  }
  return s;
}

void Node::GetWorldCorners(Vector2 out[4]) const {
  const Matrix2D m = LocalToWorld();
  const Rect r = GetRect();
  out[0] = m.Apply({r.xMin(), r.yMin()});
  out[1] = m.Apply({r.xMin(), r.yMax()});
  out[2] = m.Apply({r.xMax(), r.yMax()});
  out[3] = m.Apply({r.xMax(), r.yMin()});
}

void Node::SetParent(Node* newParent) {
  if (newParent == parent) return;
  for (Node* p = newParent; p; p = p->parent)
    if (p == this) return;  // never under itself
  // Holds the node while it is in neither list; erasing its old slot without moving the pointer
  // out first would delete it.
  std::unique_ptr<Node> self;
  if (parent) {
    auto& sib = parent->children;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == this; });
    self = std::move(*it);
    sib.erase(it);
  } else {
    self = Engine::ReleaseRoot(this);
  }
  parent = newParent;
  if (newParent)
    newParent->children.push_back(std::move(self));
  else
    Engine::AdoptRoot(std::move(self));
  // Runs after the node is linked in its new place, so callbacks triggered by the change already
  // see the new parent.
  UpdateActiveInHierarchy(newParent ? newParent->activeInHierarchy : true);
}

int Node::SiblingIndex() const {
  if (!parent) return 0;
  const auto& sib = parent->children;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Node::SetSiblingIndex(int index) {
  if (!parent) return;
  auto& sib = parent->children;
  const int from = SiblingIndex();
  // The index means the final position, counted after removal: moving A to 2 in A, B, C leaves B,
  // C and then A. Clamping also lets SetAsLastSibling pass a huge number.
  index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  if (from == index) return;
  auto self = std::move(sib[from]);
  sib.erase(sib.begin() + from);
  sib.insert(sib.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

// An empty path gives this node. Each step settles on the first live child of that name and never
// goes back, so a later sibling with the same name is not searched.
Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (const auto& ch : cur->children)
      if (ch->name == part && !ch->destroyed) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(cur);
}

std::string Node::Path() const {
  std::string out = name;
  for (const Node* p = parent; p; p = p->parent) out = p->name + "/" + out;
  return out;
}

void Node::SetActive(bool on) {
  if (activeSelf == on) return;
  activeSelf = on;
  // Under an inactive parent only activeSelf changes; the components hear of it once the ancestors
  // become active.
  UpdateActiveInHierarchy(parent ? parent->activeInHierarchy : true);
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf;
  if (now != activeInHierarchy) {
    activeInHierarchy = now;
    // Snapshot: a callback may add components.
    std::vector<Component*> list;
    for (auto& c : components) list.push_back(c.get());
    for (Component* c : list) Engine::SyncEnabled(c);
  }
  // Each child compares with its own previous state, so one switched off itself stays inactive
  // when its parent wakes. Indexing, unlike iterators, tolerates a callback that appends children.
  for (size_t i = 0; i < children.size(); ++i) children[i]->UpdateActiveInHierarchy(activeInHierarchy);
}

void Node::DontDestroyOnLoad() {
  Node* root = this;
  while (root->parent) root = root->parent;
  // The flag lives on the root alone, so a node moved under another root takes on that root's
  // answer.
  root->persistent = true;
}

bool Node::Persistent() const {
  const Node* root = this;
  while (root->parent) root = root->parent;
  return root->persistent;
}

void Node::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  if (dynamic_cast<Canvas*>(c)) ++canvasCount;
  // The back pointer and ownership are set before the Engine is told, so callbacks can already
  // reach the node and find the component on it.
  c->node = this;
  components.push_back(std::move(component));
  Engine::Register(c);
  Engine::SyncEnabled(c);
}

void Component::SetEnabled(bool on) {
  if (enabled == on) return;
  enabled = on;
  Engine::SyncEnabled(this);
}

bool Component::IsActiveAndEnabled() const {
  // A component not yet attached has no node and counts as inactive.
  return enabled && !destroyed && node && node->ActiveInHierarchy();
}
