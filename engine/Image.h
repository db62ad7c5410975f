#pragma once
// Image: a sprite (white when none) tinted by the colour.
//  Simple  — the sprite stretched over the rect (or fitted inside it, centred on the pivot, with
//            preserveAspect).
//  Sliced  — nine-sliced: a border of b texels on a sprite of p pixels per unit draws
//            b × 100 / p canvas units divided by pixelsPerUnitMultiplier; when the rect is smaller
//            than the two borders of an axis, both shrink proportionally to fit.
//  Filled  — the sprite drawn simple and cut to fillAmount (0..1), vertically from the bottom
//            (fillOrigin 0) or top (1), or horizontally from the left (0) or right (1).

#include <memory>

#include "engine/Graphic.h"
#include "engine/Texture.h"

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Vertical, Horizontal };

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Vertical;
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillCenter = true;
  bool preserveAspect = false;
  float pixelsPerUnitMultiplier = 1;

  // Size of the sprite in canvas units (texels × 100 / pixelsPerUnit).
  void SetNativeSize();

  void Populate(const DrawContext& ctx) override;

  // Destination borders (left, bottom, right, top) in canvas units for a rect of `size`,
  // after the multiplier and the shrink rule. Exposed for tests and layout code.
  static void SlicedBorders(const Sprite& sprite, float multiplier, Vector2 size, float out[4]);
  // The sprite's alpha (0..1, bilinear) at a local point of the drawn rect, slicing included; 1
  // inside the rect without a sprite, 0 outside. Masks use it for their shape.
  float AlphaAt(Vector2 local, const Rect& rect) const;
  // The rect actually drawn for preserveAspect (fitted inside `rect`, placed by `pivot`).
  static Rect FitAspect(const Rect& rect, float aspect, Vector2 pivot);
};
