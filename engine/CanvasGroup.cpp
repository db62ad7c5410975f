/*
 * Answers each query by walking from the node up to its root and folding the enabled groups into a
 * product or a logical and. With no group on the way the neutral value stands: alpha 1, or true.
 */
#include "engine/CanvasGroup.h"

#include "engine/Node.h"

namespace {
template <typename F>
void WalkGroups(const Node* node, F&& f) {
  for (const Node* n = node; n; n = n->Parent())
    for (const auto& c : n->Components()) {
      auto* g = dynamic_cast<const CanvasGroup*>(c.get());
      if (!g || !g->Enabled() || g->IsDestroyed()) continue;
      f(*g);
      // Tested after f, so a group that cuts off its parents still counts itself.
      if (g->ignoreParentGroups) return;
    }
}
}  // namespace

float CanvasGroup::AlphaAt(const Node* node) {
  float a = 1;
  WalkGroups(node, [&](const CanvasGroup& g) { a *= g.alpha; });
  return a;
}

bool CanvasGroup::InteractableAt(const Node* node) {
  bool on = true;
  WalkGroups(node, [&](const CanvasGroup& g) { on = on && g.interactable; });
  return on;
}

bool CanvasGroup::BlocksRaycastsAt(const Node* node) {
  bool on = true;
  WalkGroups(node, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
  return on;
}
