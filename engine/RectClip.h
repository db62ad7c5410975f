#pragma once
// Rectangular clip: graphics below this node are drawn only inside its rectangle (its world
// bounding box), and are pointer targets only there. Nested clips intersect.

#include "engine/Component.h"

class RectClip : public Component {};

// A mask made from the node's own graphic: children show only inside it, and the graphic itself
// is drawn only when showMaskGraphic is set (it still takes pointers either way). The shape is the
// graphic's rectangle: a rounded sprite masks as its rectangle (square corners).
class Mask : public RectClip {
 public:
  bool showMaskGraphic = true;
};
