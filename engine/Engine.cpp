/*
 * Runs the frame and owns the scene's root nodes. Step feeds queued pointer events to the
 * EventSystem, then runs Start, Update, tweens, audio and LateUpdate, frees what was queued for
 * destruction and rebuilds the draw list. Callbacks may add or destroy objects at almost any
 * point, so the lists here hold Refs that are checked before use, and loops run by index or over
 * copies. Drawing settles the layout first, then walks each root canvas depth first, passing
 * transform, alpha and clip down the tree.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/RectClip.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"

namespace {

// The owning list: erasing an entry deletes that root with its subtree. The other lists here only
// refer to objects.
std::vector<std::unique_ptr<Node>> roots;
std::vector<Ref<Component>> registry;  // creation order
std::vector<Ref<Node>> doomedNodes;
std::vector<Ref<Component>> doomedComponents;
std::vector<Ref<Node>> resized;

// Walks by index because a callback may append to the registry and move its storage. The caller
// fixes the count beforehand, so components added during the pass are not visited in it.
template <typename F>
void ForEachLive(F&& f, size_t count) {
  for (size_t i = 0; i < count && i < registry.size(); ++i) {
    Component* c = registry[i].Get();
    if (c && c->IsActiveAndEnabled()) f(c);
  }
}

// Shifts the entries after a dead one, so it must not run while a pass is walking the registry by
// index.
void Compact() {
  registry.erase(std::remove_if(registry.begin(), registry.end(), [](const Ref<Component>& r) { return !r; }),
                 registry.end());
}

// The pixel box around the transformed rectangle; a rotated one is clipped to its bounding box,
// not its own outline. Edges are rounded instead of the size, so neighbours sharing an edge leave
// neither gap nor overlap: 10.4 to 20.6 gives x = 10 and w = 11.
ClipRect ClipOf(const Matrix2D& world, const Rect& r, int screenH) {
  const Vector2 c[4] = {world.Apply(r.min()), world.Apply({r.xMin(), r.yMax()}), world.Apply(r.max()),
                        world.Apply({r.xMax(), r.yMin()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
  }
  ClipRect out;
  out.enabled = true;
  out.x = static_cast<int>(std::floor(x0 + 0.5f));
  out.w = std::max(0, static_cast<int>(std::floor(x1 + 0.5f)) - out.x);
  const int top = static_cast<int>(std::floor(screenH - y1 + 0.5f));
  out.h = std::max(0, static_cast<int>(std::floor(screenH - y0 + 0.5f)) - top);
  out.y = top;
  return out;
}

// A disabled rectangle means no limit, so the other one wins. Disjoint rectangles give an enabled
// one of zero size, which Visit takes as clipped away.
ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
  if (!a.enabled) return b;
  if (!b.enabled) return a;
  ClipRect o;
  o.enabled = true;
  o.x = std::max(a.x, b.x);
  o.y = std::max(a.y, b.y);
  o.w = std::max(0, std::min(a.x + a.w, b.x + b.w) - o.x);
  o.h = std::max(0, std::min(a.y + a.h, b.y + b.h) - o.y);
  return o;
}

}  // namespace

void Engine::Visit(Node& n, const Matrix2D& parentWorld, const Rect& parentRect, float alpha, ClipRect clip,
                   float pixelScale, DrawList& list, bool isCanvasRoot) {
  if (!n.ActiveInHierarchy()) return;
  Rect rect;
  Matrix2D world;
  Node::PlaceUnder(n, parentWorld, parentRect, isCanvasRoot, rect, world);
  bool hasClip = false, hideGraphic = false;
  const Mask* mask = nullptr;
  // A first pass over the components gathers alpha, clip and mask before anything is drawn, so a
  // group or mask affects the node's graphics wherever it stands in the component list.
  for (const auto& c : n.Components()) {
    if (!c->Enabled() || c->IsDestroyed()) continue;
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) {
      // An ignoring group replaces the alpha inherited so far: 0.5 above and 0.8 here gives 0.8
      // instead of 0.4.
      alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
    } else if (auto* clipper = dynamic_cast<RectClip*>(c.get())) {
      hasClip = true;
      if (auto* m = dynamic_cast<Mask*>(clipper)) {
        mask = m;
        hideGraphic = !m->showMaskGraphic;
      }
    }
  }
  if (hasClip) clip = Intersect(clip, ClipOf(world, rect, list.height));
  const bool clippedAway = clip.enabled && (clip.w <= 0 || clip.h <= 0);
  // Zero alpha skips only this node's graphics. The children are still visited, since a group
  // below with ignoreParentGroups can bring the alpha back.
  if (!clippedAway && alpha > 0 && !hideGraphic) {
    DrawContext ctx{&list, world, rect, alpha, clip, pixelScale, list.height};
    for (const auto& c : n.Components()) {
      if (!c->Enabled() || c->IsDestroyed()) continue;
      if (auto* g = dynamic_cast<Graphic*>(c.get())) g->Populate(ctx);
    }
  }
  // The whole branch can stop here, because clips only shrink on the way down and no child could
  // become visible again.
  if (clippedAway) return;
  // Marked after the node's own graphics, so the mask reshapes what the children draw and leaves
  // its own image alone.
  const size_t firstVertex = list.vertices.size(), firstIndex = list.indices.size();
  // Index loop: Populate never changes the tree, but keep it robust.
  for (size_t i = 0; i < n.Children().size(); ++i)
    Visit(*n.Children()[i], world, rect, alpha, clip, pixelScale, list, false);
  if (mask)
    if (const Image* shape = n.GetComponent<Image>(); shape && shape->sprite)
      ApplyMask(list, firstVertex, firstIndex, *shape, world.Inverse(), rect, pixelScale);
}

// A shaped mask (a rounded sprite) fades what its children drew by the sprite's alpha: every
// quad that crosses the shape's edge is cut into a grid whose vertex alphas follow the shape.
// Quads aligned with the mask get cuts about two pixels apart across the mask's border bands
// (one cell over the plain middle); others get a uniform 16 x 16 grid.
void Engine::ApplyMask(DrawList& list, size_t firstVertex, size_t firstIndex, const Image& shape,
                       const Matrix2D& worldToMask, const Rect& maskRect, float pixelScale) {
  // Holds copies of vertices, texture and clip, because the originals are cut from the list before
  // the quads are added back.
  struct Quad {
    DrawVertex v[6];
    bool mesh = false;  // two triangles that are not one of AddQuad's quads (an inner mask's grid)
    std::shared_ptr<Texture> texture;
    ClipRect clip;
  };
  std::vector<Quad> quads;
  const auto& I = list.indices;
  for (const DrawBatch& b : list.batches) {
    const size_t end = static_cast<size_t>(b.firstIndex + b.indexCount);
    // Starts no earlier than firstIndex: a batch may begin before the mark when a child shares
    // texture and clip with what was drawn ahead of it, and those earlier quads must stay
    // untouched.
    for (size_t q = std::max(firstIndex, static_cast<size_t>(b.firstIndex)); q + 6 <= end; q += 6) {
      const int base = I[q];
      Quad quad;
      quad.texture = b.texture;
      quad.clip = b.clip;
      // Recognises the index order AddQuad writes: base, +1, +2, base, +2, +3. Only then are the
      // four vertices known to be the corners in AddQuad's order, which the grid below depends on.
      const bool pattern = I[q + 1] == base + 1 && I[q + 2] == base + 2 && I[q + 3] == base && I[q + 4] == base + 2 &&
                           I[q + 5] == base + 3 && static_cast<size_t>(base + 3) < list.vertices.size();
      if (pattern) {
        for (int k = 0; k < 4; ++k) quad.v[k] = list.vertices[base + k];
      } else {
        quad.mesh = true;
        for (int k = 0; k < 6; ++k) quad.v[k] = list.vertices[I[q + k]];
      }
      quads.push_back(std::move(quad));
    }
  }
  if (quads.empty()) return;
  list.Truncate(firstVertex, firstIndex);

  const float H = static_cast<float>(list.height);
  auto toMask = [&](const DrawVertex& v) { return worldToMask.Apply({v.x, H - v.y}); };
  // Border bands of the mask shape (the whole rect for a simple sprite), in mask units.
  float band[4] = {maskRect.width / 2, maskRect.height / 2, maskRect.width / 2, maskRect.height / 2};
  if (shape.type == Image::Type::Sliced && shape.sprite->HasBorder())
    Image::SlicedBorders(*shape.sprite, shape.pixelsPerUnitMultiplier, maskRect.size(), band);
  // Two window pixels in mask units: 1 unit at a pixel scale of 2. The floor of 0.01 keeps the
  // division finite.
  const float step = 2.0f / std::max(pixelScale, 0.01f);
  // Cut parameters (0..1) along one quad axis running from a to b in mask units.
  auto cuts = [&](float a, float b, float lo, float hi, float bandLo, float bandHi) {
    std::vector<float> xs{lo, hi};
    auto zone = [&](float from, float to) {
      if (to <= from) return;
      const int n = std::clamp(static_cast<int>(std::ceil((to - from) / step)), 1, 64);
      for (int k = 0; k <= n; ++k) xs.push_back(from + (to - from) * k / n);
    };
    zone(lo, lo + bandLo);
    zone(hi - bandHi, hi);
    std::vector<float> ts{0, 1};
    for (float x : xs) {
      const float t = (x - a) / (b - a);
      if (t > 1e-4f && t < 1 - 1e-4f) ts.push_back(t);
    }
    std::sort(ts.begin(), ts.end());
    // Cuts closer than 1e-4 are merged, as where the two bands meet, so no sliver cells arise.
    ts.erase(std::unique(ts.begin(), ts.end(), [](float p, float q) { return q - p < 1e-4f; }), ts.end());
    return ts;
  };
  auto uniform = [] {
    std::vector<float> ts;
    for (int k = 0; k <= 16; ++k) ts.push_back(k / 16.f);
    return ts;
  };
  auto lerp = [](const DrawVertex& a, const DrawVertex& b, float t) {
    // The bytes promote to int before the subtraction, so fading from a larger to a smaller value
    // works too.
    auto mix = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return DrawVertex{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b),
                      mix(a.a, b.a), a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
  };

  std::vector<DrawVertex> verts;
  std::vector<int> idx;
  std::vector<float> alphas;
  for (const Quad& q : quads) {
    list.SetState(q.texture, q.clip);
    if (q.mesh) {
      list.AddMesh({q.v, q.v + 6}, {0, 1, 2, 3, 4, 5});
      continue;
    }
    // Corners: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
    const Vector2 L0 = toMask(q.v[0]), L1 = toMask(q.v[1]), L2 = toMask(q.v[2]), L3 = toMask(q.v[3]);
    const float eps = 0.01f;
    // The last two tests demand a real width and height, because cuts divides by them; a
    // degenerate quad takes the uniform grid.
    const bool aligned = std::fabs(L1.x - L0.x) < eps && std::fabs(L2.x - L3.x) < eps && std::fabs(L3.y - L0.y) < eps &&
                         std::fabs(L2.y - L1.y) < eps && std::fabs(L3.x - L0.x) > eps && std::fabs(L1.y - L0.y) > eps;
    const std::vector<float> ss =
        aligned ? cuts(L0.x, L3.x, maskRect.xMin(), maskRect.xMax(), band[0], band[2]) : uniform();
    const std::vector<float> ts =
        aligned ? cuts(L0.y, L1.y, maskRect.yMin(), maskRect.yMax(), band[1], band[3]) : uniform();
    const int W = static_cast<int>(ss.size());
    verts.clear();
    alphas.clear();
    bool allIn = true, allOut = true;
    for (float t : ts)
      for (float s : ss) {
        // Interpolates along the bottom and top edges by s, then between those two points by t, so
        // position, colour and texture coordinates all stay in step.
        DrawVertex v = lerp(lerp(q.v[0], q.v[3], s), lerp(q.v[1], q.v[2], s), t);
        const float a = std::clamp(shape.AlphaAt(worldToMask.Apply({v.x, H - v.y}), maskRect), 0.f, 1.f);
        alphas.push_back(a);
        allIn = allIn && a >= 0.999f;
        allOut = allOut && a <= 0.001f;
        v.a = static_cast<uint8_t>(std::lround(v.a * a));
        verts.push_back(v);
      }
    if (allOut) continue;
    idx.clear();
    // With the shape opaque at every sampled point the grid would change nothing, so the original
    // two triangles go back and the vertex count stays low.
    if (allIn) {
      verts = {q.v[0], q.v[1], q.v[2], q.v[3]};
      idx = {0, 1, 2, 0, 2, 3};
    } else {
      for (size_t gy = 0; gy + 1 < ts.size(); ++gy)
        for (int gx = 0; gx + 1 < W; ++gx) {
          // Vertices lie row by row, W to a row: with W = 3, the cell at gx = 1, gy = 0 has
          // corners 1, 4, 5 and 2, in AddQuad's corner order.
          const int i0 = static_cast<int>(gy) * W + gx, i1 = i0 + W, i2 = i1 + 1, i3 = i0 + 1;
          if (alphas[i0] <= 0.001f && alphas[i1] <= 0.001f && alphas[i2] <= 0.001f && alphas[i3] <= 0.001f) continue;
          for (int k : {i0, i1, i2, i0, i2, i3}) idx.push_back(k);
        }
    }
    list.AddMesh(verts, idx);
  }
}

void Engine::AdoptRoot(std::unique_ptr<Node> root) { roots.push_back(std::move(root)); }

// Hands ownership to the caller, so discarding the result deletes the node. Returns null when the
// node is not a root.
std::unique_ptr<Node> Engine::ReleaseRoot(Node* root) {
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& r) { return r.get() == root; });
  if (it == roots.end()) return nullptr;
  auto owned = std::move(*it);
  roots.erase(it);
  return owned;
}

void Engine::Register(Component* c) { registry.push_back(c); }

// Brings the callbacks in line with the component's current state and may be called repeatedly.
// Awake waits for the first time the component is live and comes before OnEnable. Each flag is set
// before its callback, so a nested call from inside that callback does not deliver it twice.
void Engine::SyncEnabled(Component* c) {
  if (!c->node) return;
  const bool live = c->enabled && c->node->ActiveInHierarchy() && !c->destroyed;
  if (live && !c->awoken) {
    c->awoken = true;
    c->Awake();
  }
  if (live && !c->enabledNotified) {
    c->enabledNotified = true;
    c->OnEnable();
  } else if (!live && c->enabledNotified) {
    c->enabledNotified = false;
    c->OnDisable();
  }
}

void Engine::QueueDestroy(Node* node) { doomedNodes.push_back(node); }
void Engine::QueueDestroy(Component* component) { doomedComponents.push_back(component); }

// Lets go of one component: OnDisable if it is owed, OnDestroy only if Awake ever ran, then
// removal from the node, which deletes it. The Ref notices when a callback has already deleted the
// component, after which c must not be touched.
void Engine::FreeComponent(Component* c) {
  Ref<Component> ref(c);
  if (c->enabledNotified) {
    c->enabledNotified = false;
    c->OnDisable();
  }
  if (c->awoken && ref) c->OnDestroy();
  if (!ref) return;
  auto& list = c->node->components;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
  if (it == list.end()) return;
  // Has to come before the erase, which deletes c.
  if (dynamic_cast<Canvas*>(c)) --c->node->canvasCount;
  list.erase(it);
}

void Engine::FreeNode(Node* node) {
  Ref<Node> ref(node);
  // Callbacks first, top-down, while the whole subtree still exists.
  std::vector<Ref<Node>> order{node};
  for (size_t i = 0; i < order.size(); ++i)
    if (Node* n = order[i].Get())
      for (auto& ch : n->children) order.push_back(ch.get());
  // The order list puts parents ahead of their children. On each node all OnDisable calls finish
  // before the first OnDestroy, and the components are copied to Refs because callbacks may change
  // the node's list.
  for (auto& r : order) {
    Node* n = r.Get();
    if (!n) continue;
    std::vector<Ref<Component>> comps;
    for (auto& c : n->components) comps.push_back(c.get());
    for (auto& cr : comps)
      if (Component* c = cr.Get(); c && c->enabledNotified) {
        c->enabledNotified = false;
        c->OnDisable();
      }
    for (auto& cr : comps)
      if (Component* c = cr.Get(); c && c->awoken) c->OnDestroy();
  }
  // A callback may have deleted this node already; its parent pointer could not be read then.
  if (!ref) return;
  if (node->parent) {
    auto& sib = node->parent->children;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == node; });
    if (it != sib.end()) sib.erase(it);
  } else {
    // The returned owner is dropped at once, which deletes the root and everything below it.
    ReleaseRoot(node);
  }
}

void Engine::FlushDestroyed() {
  // Repeats until both queues are empty, since OnDisable and OnDestroy may queue more. Each batch
  // is moved out first, so new entries land in a fresh queue instead of the one being walked. An
  // object queued twice is harmless: its second Ref is empty by then.
  while (!doomedNodes.empty() || !doomedComponents.empty()) {
    auto comps = std::move(doomedComponents);
    doomedComponents.clear();
    for (auto& r : comps)
      if (Component* c = r.Get()) FreeComponent(c);
    auto nodes = std::move(doomedNodes);
    doomedNodes.clear();
    for (auto& r : nodes)
      if (Node* n = r.Get()) FreeNode(n);
  }
  Compact();
}

void Engine::Step(float unscaledDelta) {
  inFrame = true;
  unscaledDelta = std::max(unscaledDelta, 0.f);
  Time::unscaledDeltaTime = unscaledDelta;
  // Only scaled time is capped: with a maximum of 0.1 and a scale of 0.5, a 0.3 second stall
  // advances time by 0.05 but unscaledTime by 0.3.
  Time::deltaTime = std::min(unscaledDelta, Time::maximumDeltaTime) * Time::timeScale;
  Time::unscaledTime += unscaledDelta;
  Time::time += Time::deltaTime;
  Time::realtimeSinceStartup += unscaledDelta;
  Time::frameCount += 1;

  Input::BeginFrame();
  {
    // Moved out before dispatch, so events queued by a handler wait for the next frame.
    auto queue = std::move(Input::pointerQueue);
    Input::pointerQueue.clear();
    for (const auto& p : queue) {
      // Follows each event in turn, so a handler sees the pointer where that event happened, not
      // where the frame's last one left it.
      Input::mouse = p.position;
      switch (p.action) {
        case PointerAction::Down: EventSystem::PointerDown(p.position, p.pointerId); break;
        case PointerAction::Move: EventSystem::PointerMove(p.position, p.pointerId); break;
        case PointerAction::Up: EventSystem::PointerUp(p.position, p.pointerId); break;
        case PointerAction::Scroll: EventSystem::Scroll(p.position, p.scrollDelta); break;
      }
    }
  }

  // Start: components added by a Start run theirs in this same pass.
  for (size_t i = 0; i < registry.size(); ++i) {
    Component* c = registry[i].Get();
    if (c && !c->started && c->IsActiveAndEnabled()) {
      c->started = true;
      c->Start();
    }
  }
  // Counted after the Start pass, so components started in this frame are updated in it as well.
  // LateUpdate reuses the count, which holds only while the registry is not compacted in between.
  const size_t count = registry.size();
  // A component enabled in the middle of this pass has missed Start; the started test holds its
  // Update back until a frame has run Start on it.
  ForEachLive([](Component* c) { if (c->started) c->Update(); }, count);
  Tweens::Update(Time::deltaTime, Time::unscaledDeltaTime);
  AudioDevice::Update(Time::unscaledDeltaTime);
  ForEachLive([](Component* c) { if (c->started) c->LateUpdate(); }, count);
  // Runs before the draw list is built, so destroyed objects are neither laid out nor drawn.
  FlushDestroyed();
  BuildDrawList();
  inFrame = false;
}

// Walks the tree with the same placement as Visit and records each node whose size differs from
// the last one noted. No callback runs during the walk, so the tree cannot change under it.
void Engine::NoteSizes(Node& n, const Matrix2D& parentWorld, const Rect& parentRect, bool isCanvasRoot) {
  if (!n.ActiveInHierarchy()) return;
  Rect rect;
  Matrix2D world;
  Node::PlaceUnder(n, parentWorld, parentRect, isCanvasRoot, rect, world);
  if (rect.size() != n.lastSize) {
    n.lastSize = rect.size();
    resized.push_back(&n);
  }
  for (size_t i = 0; i < n.Children().size(); ++i) NoteSizes(*n.Children()[i], world, rect, false);
}

void Engine::Layout() {
  // A notice may resize or add nodes (a button reshaping its face): settle those too, within a
  // few rounds, so the frame never draws a stale shape.
  for (int round = 0; round < MaxLayoutRounds; ++round) {
    resized.clear();
    for (Canvas* canvas : Canvas::Sorted()) NoteSizes(*canvas->GetNode(), {}, {}, true);
    // A round without changes means the layout has settled. After MaxLayoutRounds the frame goes
    // ahead regardless, so components that keep resizing each other cannot hang it.
    if (resized.empty()) return;
    auto changed = std::move(resized);
    resized.clear();
    for (auto& r : changed) {
      Node* n = r.Get();
      if (!n) continue;
      // Copied to Refs, because a notice may add or remove components on this very node.
      std::vector<Ref<Component>> comps;
      for (auto& c : n->Components()) comps.push_back(c.get());
      for (auto& cr : comps)
        if (Component* c = cr.Get(); c && c->IsActiveAndEnabled()) c->OnRectSizeChanged();
    }
  }
}

void Engine::BuildDrawList() {
  Layout();
  drawList.Clear();
  drawList.width = Screen::width;
  drawList.height = Screen::height;
  // Without a main camera the previous clear colour stays, as Clear does not reset it.
  if (Camera* cam = Camera::Main()) drawList.clearColor = cam->backgroundColor;
  for (Canvas* canvas : Canvas::Sorted()) {
    Node& n = *canvas->GetNode();
    Visit(n, {}, {}, 1, {}, canvas->ScaleFactor(), drawList, true);
  }
}

std::vector<Node*> Engine::Roots() {
  std::vector<Node*> out;
  for (auto& r : roots)
    if (!r->IsDestroyed()) out.push_back(r.get());
  return out;
}

Node* Engine::FindRoot(std::string_view name) {
  for (auto& r : roots)
    if (r->name == name && !r->IsDestroyed()) return r.get();
  return nullptr;
}

// Only the first part names a root: "A/B/C" finds root A and asks it for "B/C". If several roots
// share the name, only the first is searched.
Node* Engine::Find(std::string_view path) {
  const size_t slash = path.find('/');
  Node* root = FindRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->Find(path.substr(slash + 1));
}

void Engine::LoadScene() {
  // Collected first, because destroying a root removes it from the list this loop walks.
  std::vector<Node*> doomed;
  for (auto& r : roots)
    if (!r->persistent) doomed.push_back(r.get());
  for (Node* n : doomed) Node::DestroyImmediate(n);
  if (!inFrame) Compact();  // inside a frame the update pass still walks the registry by index
  SceneChanged.Raise();
}

void Engine::NotifyPause(bool paused) {
  // Repeated notices of the same state are dropped, so handlers hear of changes only. The flag and
  // the mixer are switched first and hold the new state when handlers run.
  if (Application::paused == paused) return;
  Application::paused = paused;
  AudioMixer::SetPaused(paused);
  ForEachLive([&](Component* c) { c->OnApplicationPause(paused); }, registry.size());
  Application::Paused.Raise(paused);
}

void Engine::NotifyQuit() {
  ForEachLive([](Component* c) { c->OnApplicationQuit(); }, registry.size());
  Application::Quitting.Raise();
  PlayerPrefs::Save();  // after the quit handlers, which may still set preferences
}

void Engine::Reset() {
  Tweens::Reset();  // first, so no tween callback runs on a node being torn down
  // Reads the last root afresh each time, since teardown callbacks may add or remove roots.
  while (!roots.empty()) {
    Node* n = roots.back().get();
    Node::DestroyImmediate(n);
  }
  doomedNodes.clear();
  doomedComponents.clear();
  registry.clear();
  SceneChanged.Clear();
  AudioMixer::Reset();  // after the nodes, so the sources they held are gone
  PlayerPrefs::Reset();
  // Runs once the nodes are gone but before Time, Input, Screen, Application and EventSystem are
  // reset, so a hook still sees their old state.
  for (auto& hook : resetHooks) hook();
  Time::Reset();
  Input::Reset();
  Screen::Reset();
  Application::Reset();
  EventSystem::Reset();
  drawList.Clear();
}
