#pragma once
// Keeps a node at an aspect ratio (width ÷ height): one side drives the other, or the node is
// centred on its parent and fitted inside it (FitInParent, "keep aspect") or made to cover it
// (EnvelopeParent, the backdrop's "envelope fit"). Applied when enabled and every frame before
// layout; Apply() does it at once.

#include "engine/Component.h"

class AspectRatioFitter : public Component {
 public:
  enum class Mode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };
  Mode aspectMode = Mode::None;
  float aspectRatio = 1;

  void Apply();
  void OnEnable() override { Apply(); }
  void LateUpdate() override { Apply(); }
};
