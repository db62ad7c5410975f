#pragma once
// Rectangular clip: graphics below this node are drawn only inside its rectangle (its world
// bounding box), and are pointer targets only there. Nested clips intersect.

#include "engine/Component.h"

class RectClip : public Component {};

// A mask made from the node's own image: children show only inside the image's sprite shape
// (its alpha, nine-slicing included: a rounded fill gives rounded corners), and the image itself
// is drawn only when showMaskGraphic is set (it still takes pointers either way). Pointers are
// clipped to the mask's rectangle. The shape is applied by fading the children's vertices, so
// edges are soft over about two pixels; without an image sprite it clips as a rectangle.
class Mask : public RectClip {
 public:
  bool showMaskGraphic = true;
};
