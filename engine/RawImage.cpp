/*
 * Draws one tinted quad, or nothing once its faded alpha reaches zero.
 */
#include "engine/RawImage.h"

void RawImage::Populate(const DrawContext& ctx) {
  Color tint = color;
  tint.a *= ctx.alpha;
  if (tint.a <= 0) return;
  ctx.list->SetState(texture, ctx.clip);
  AddRectQuad(ctx, ctx.rect, texture ? uvRect : Rect{0, 0, 1, 1}, tint);
}
