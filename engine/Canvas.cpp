/*
 * Sizes canvases from the window and keeps the lists that drawing order and the main camera are
 * found from. Awake appends to its list, so both lists stay in creation order. They hold Refs: an
 * entry whose object is gone is skipped on lookup and dropped at the next Awake.
 */
#include "engine/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/Screen.h"

namespace {
std::vector<Ref<Canvas>> canvases;
std::vector<Ref<Camera>> cameras;
uint64_t created = 0;
}  // namespace

float CanvasScaler::ScaleFor(Vector2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
  if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // Blending logarithms mixes the two ratios geometrically: a 1600 x 600 screen against 800 x 600
  // at match 0.5 blends 1 and 0 to 0.5, a factor of about 1.41 rather than 1.5.
  const float logW = std::log2(screen.x / referenceResolution.x);
  const float logH = std::log2(screen.y / referenceResolution.y);
  return std::exp2(Mathf::Lerp(logW, logH, Mathf::Clamp01(matchWidthOrHeight)));
}

float Canvas::ScaleFactor() const {
  const auto* scaler = GetComponent<CanvasScaler>();
  if (!scaler || !scaler->Enabled()) return 1;
  return scaler->ScaleFor({static_cast<float>(Screen::width), static_cast<float>(Screen::height)});
}

Vector2 Canvas::Size() const {
  const float k = ScaleFactor();
  return {Screen::width / k, Screen::height / k};
}

void Canvas::Awake() {
  creation = ++created;
  canvases.erase(std::remove_if(canvases.begin(), canvases.end(), [](auto& r) { return !r; }), canvases.end());
  canvases.push_back(this);
}

std::vector<Canvas*> Canvas::Sorted() {
  std::vector<Canvas*> out;
  for (auto& r : canvases) {
    Canvas* c = r.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    bool nested = false;
    // Testing Enabled() is enough for the ancestors: c is active in the hierarchy, so the nodes
    // above it are active too.
    for (const Node* p = c->GetNode()->Parent(); p && !nested; p = p->Parent())
      if (auto* pc = p->GetComponent<Canvas>(); pc && pc->Enabled()) nested = true;
    if (!nested) out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->creation < b->creation;
  });
  return out;
}

Camera* Camera::Main() {
  for (auto& r : cameras)
    if (Camera* c = r.Get(); c && c->isMain && c->IsActiveAndEnabled()) return c;
  return nullptr;
}

void Camera::Awake() {
  cameras.erase(std::remove_if(cameras.begin(), cameras.end(), [](auto& r) { return !r; }), cameras.end());
  cameras.push_back(this);
}
