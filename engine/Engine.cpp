#include "engine/Engine.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/RectClip.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#ifdef MJ_HAVE_TWEENS
#include "engine/tween/Tweens.h"
#endif
#ifdef MJ_HAVE_AUDIO
#include "engine/audio/AudioDevice.h"
#endif

namespace {

std::vector<std::unique_ptr<Node>> roots;
std::vector<Ref<Component>> registry;  // creation order
std::vector<Ref<Node>> doomedNodes;
std::vector<Ref<Component>> doomedComponents;
std::vector<Ref<Node>> resized;

template <typename F>
void ForEachLive(F&& f, size_t count) {
  for (size_t i = 0; i < count && i < registry.size(); ++i) {
    Component* c = registry[i].Get();
    if (c && c->IsActiveAndEnabled()) f(c);
  }
}

void Compact() {
  registry.erase(std::remove_if(registry.begin(), registry.end(), [](const Ref<Component>& r) { return !r; }),
                 registry.end());
}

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
  if (isCanvasRoot) {
    rect = n.GetRect();
    world = n.LocalMatrix();
  } else {
    Vector2 pivotPos;
    Node::ComputeLayout(n, parentRect, rect, pivotPos);
    world = parentWorld * Matrix2D::TRS(pivotPos, n.localRotation, {n.localScale.x, n.localScale.y});
  }
  if (rect.size() != n.lastSize) {
    n.lastSize = rect.size();
    resized.push_back(&n);
  }
  bool hasClip = false, hideGraphic = false;
  for (const auto& c : n.Components()) {
    if (!c->Enabled() || c->IsDestroyed()) continue;
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) {
      alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
    } else if (auto* clipper = dynamic_cast<RectClip*>(c.get())) {
      hasClip = true;
      if (auto* mask = dynamic_cast<Mask*>(clipper)) hideGraphic = !mask->showMaskGraphic;
    }
  }
  if (hasClip) clip = Intersect(clip, ClipOf(world, rect, list.height));
  const bool clippedAway = clip.enabled && (clip.w <= 0 || clip.h <= 0);
  if (!clippedAway && alpha > 0 && !hideGraphic) {
    DrawContext ctx{&list, world, rect, alpha, clip, pixelScale, list.height};
    for (const auto& c : n.Components()) {
      if (!c->Enabled() || c->IsDestroyed()) continue;
      if (auto* g = dynamic_cast<Graphic*>(c.get())) g->Populate(ctx);
    }
  }
  if (clippedAway) return;
  // Index loop: Populate never changes the tree, but keep it robust.
  for (size_t i = 0; i < n.Children().size(); ++i)
    Visit(*n.Children()[i], world, rect, alpha, clip, pixelScale, list, false);
}

void Engine::AdoptRoot(std::unique_ptr<Node> root) { roots.push_back(std::move(root)); }

std::unique_ptr<Node> Engine::ReleaseRoot(Node* root) {
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& r) { return r.get() == root; });
  if (it == roots.end()) return nullptr;
  auto owned = std::move(*it);
  roots.erase(it);
  return owned;
}

void Engine::Register(Component* c) { registry.push_back(c); }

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
  if (!ref) return;
  if (node->parent) {
    auto& sib = node->parent->children;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == node; });
    if (it != sib.end()) sib.erase(it);
  } else {
    ReleaseRoot(node);
  }
}

void Engine::FlushDestroyed() {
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
  unscaledDelta = std::clamp(unscaledDelta, 0.f, Time::maximumDeltaTime);
  Time::unscaledDeltaTime = unscaledDelta;
  Time::deltaTime = unscaledDelta * Time::timeScale;
  Time::unscaledTime += unscaledDelta;
  Time::time += Time::deltaTime;
  Time::realtimeSinceStartup += unscaledDelta;
  Time::frameCount += 1;

  Input::BeginFrame();
  {
    auto queue = std::move(Input::pointerQueue);
    Input::pointerQueue.clear();
    for (const auto& p : queue) {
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
  const size_t count = registry.size();
  ForEachLive([](Component* c) { if (c->started) c->Update(); }, count);
#ifdef MJ_HAVE_TWEENS
  Tweens::Update(Time::deltaTime, Time::unscaledDeltaTime);
#endif
#ifdef MJ_HAVE_AUDIO
  AudioDevice::Update(Time::unscaledDeltaTime);
#endif
  ForEachLive([](Component* c) { if (c->started) c->LateUpdate(); }, count);
  FlushDestroyed();
  BuildDrawList();
  inFrame = false;
}

void Engine::BuildDrawList() {
  drawList.Clear();
  drawList.width = Screen::width;
  drawList.height = Screen::height;
  if (Camera* cam = Camera::Main()) drawList.clearColor = cam->backgroundColor;
  resized.clear();
  for (Canvas* canvas : Canvas::Sorted()) {
    Node& n = *canvas->GetNode();
    Visit(n, {}, {}, 1, {}, canvas->ScaleFactor(), drawList, true);
  }
  auto changed = std::move(resized);
  resized.clear();
  for (auto& r : changed) {
    Node* n = r.Get();
    if (!n) continue;
    std::vector<Ref<Component>> comps;
    for (auto& c : n->Components()) comps.push_back(c.get());
    for (auto& cr : comps)
      if (Component* c = cr.Get(); c && c->IsActiveAndEnabled()) c->OnRectSizeChanged();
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

Node* Engine::Find(std::string_view path) {
  const size_t slash = path.find('/');
  Node* root = FindRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->Find(path.substr(slash + 1));
}

void Engine::LoadScene() {
  std::vector<Node*> doomed;
  for (auto& r : roots)
    if (!r->persistent) doomed.push_back(r.get());
  for (Node* n : doomed) Node::DestroyImmediate(n);
  if (!inFrame) Compact();  // inside a frame the update pass still walks the registry by index
  SceneChanged.Raise();
}

void Engine::NotifyPause(bool paused) {
  if (Application::paused == paused) return;
  Application::paused = paused;
  ForEachLive([&](Component* c) { c->OnApplicationPause(paused); }, registry.size());
  Application::Paused.Raise(paused);
}

void Engine::NotifyQuit() {
  ForEachLive([](Component* c) { c->OnApplicationQuit(); }, registry.size());
  Application::Quitting.Raise();
}

void Engine::Reset() {
#ifdef MJ_HAVE_TWEENS
  Tweens::Reset();  // first, so no tween callback runs on a node being torn down
#endif
  while (!roots.empty()) {
    Node* n = roots.back().get();
    Node::DestroyImmediate(n);
  }
  doomedNodes.clear();
  doomedComponents.clear();
  registry.clear();
  SceneChanged.Clear();
  for (auto& hook : resetHooks) hook();
  Time::Reset();
  Input::Reset();
  Screen::Reset();
  Application::Reset();
  EventSystem::Reset();
  drawList.Clear();
}
