/*
 * Sizes a node to a width-to-height ratio, from one of its own sides or from its parent's size.
 */
#include "engine/AspectRatioFitter.h"

#include "engine/Node.h"

void AspectRatioFitter::Apply() {
  Node* n = GetNode();
  if (!n || aspectRatio <= 0 || aspectMode == Mode::None) return;
  switch (aspectMode) {
    case Mode::WidthControlsHeight:
      n->SetSizeWithCurrentAnchors(1, n->GetRect().width / aspectRatio);
      return;
    case Mode::HeightControlsWidth:
      n->SetSizeWithCurrentAnchors(0, n->GetRect().height * aspectRatio);
      return;
    default:
      break;
  }
  if (!n->Parent()) return;
  const Vector2 p = n->Parent()->GetRect().size();
  if (p.x <= 0 || p.y <= 0) return;
  const bool parentWider = p.x / p.y > aspectRatio;
  // For ratio 2 in a 300 x 100 parent, FitInParent gives 200 x 100 and the other mode 300 x 150.
  const bool byHeight = aspectMode == Mode::FitInParent ? parentWider : !parentWider;
  const Vector2 size = byHeight ? Vector2{p.y * aspectRatio, p.y} : Vector2{p.x, p.x / aspectRatio};
  n->anchorMin = {0, 0};
  n->anchorMax = {1, 1};
  n->anchoredPosition = {0, 0};
  // The anchors span the parent, so sizeDelta holds the difference from its size.
  n->sizeDelta = size - p;
}
