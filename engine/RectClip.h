#pragma once
// Rectangular clip: graphics below this node are drawn only inside its rectangle (its world
// bounding box), and are pointer targets only there. Nested clips intersect.

#include "engine/Component.h"

class RectClip : public Component {};
