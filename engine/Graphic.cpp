/*
 * Appends one quad, transforming each corner separately so rotation survives, with positions and
 * texture coordinates in the same corner order.
 */
#include "engine/Graphic.h"

void Graphic::AddRectQuad(const DrawContext& ctx, const Rect& r, const Rect& uv, Color tint) {
  const Vector2 p[4] = {ctx.toWorld.Apply(r.min()), ctx.toWorld.Apply({r.xMin(), r.yMax()}),
                        ctx.toWorld.Apply(r.max()), ctx.toWorld.Apply({r.xMax(), r.yMin()})};
  const Vector2 t[4] = {uv.min(), {uv.xMin(), uv.yMax()}, uv.max(), {uv.xMax(), uv.yMin()}};
  ctx.list->AddQuad(p, t, tint);
}
