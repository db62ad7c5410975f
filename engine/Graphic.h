#pragma once
// Base of everything drawn on a canvas (images, raw images, text labels). A graphic draws the
// node's rectangle tinted by `color` times the alpha of its transparency groups; it is a pointer
// target when raycastTarget is set (hit anywhere in its rectangle, also when fully
// transparent), and pointers respect transparency groups and clips above it.

#include "engine/Component.h"
#include "engine/DrawList.h"
#include "engine/Math.h"

struct DrawContext {
  DrawList* list = nullptr;
  Matrix2D toWorld;      // node local -> world pixels
  Rect rect;             // the node's local rect
  float alpha = 1;       // product of the transparency groups above
  ClipRect clip;         // active clip, window pixels
  float pixelScale = 1;  // canvas units -> pixels of the enclosing canvas
  int screenHeight = 0;
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  // Adds this graphic's quads to ctx.list.
  virtual void Populate(const DrawContext& ctx) = 0;
  // Point in node-local coordinates; default: inside the rect.
  virtual bool HitTest(Vector2 local, const Rect& rect) const { return rect.Contains(local); }

 protected:
  // Helper for subclasses: a quad over local rect `r` with texture coordinates `uv` (x, y =
  // min corner, in normalised texture space) and the tint already multiplied.
  static void AddRectQuad(const DrawContext& ctx, const Rect& r, const Rect& uv, Color tint);
};
