/*
 * Draws a sprite, or a plain colour without one, as a single quad, a partly filled quad or a
 * bordered grid of up to nine, and reports the sprite's alpha at a point. Populate picks the form
 * from `type` and takes its geometry from FitAspect and SlicedBorders. AlphaAt uses the same
 * SlicedBorders, so its lookup follows the drawn borders, but it applies neither the aspect fit
 * nor the fill. Sprite rects are in texels and pass through SpriteUv to become texture
 * coordinates.
 */
#include "engine/Image.h"

#include <algorithm>

#include "engine/Node.h"

namespace {

// Needs a sprite with a texture, which callers check first. In a texture 256 wide, x 64 and width
// 32 become 0.25 and 0.125.
Rect SpriteUv(const Sprite& s) {
  const float tw = static_cast<float>(s.texture->Width()), th = static_cast<float>(s.texture->Height());
  return {s.rect.x / tw, s.rect.y / th, s.rect.width / tw, s.rect.height / th};
}

}  // namespace

// The order left, bottom, right, top puts the two borders of an axis at `axis` and `axis + 2`,
// which the loop relies on. At 100 pixels per unit and multiplier 2, a border of 20 texels is 10
// units wide.
void Image::SlicedBorders(const Sprite& s, float multiplier, Vector2 size, float out[4]) {
  const float k = 100.f / (s.pixelsPerUnit * (multiplier > 0 ? multiplier : 1));
  out[0] = s.borderLeft * k;
  out[1] = s.borderBottom * k;
  out[2] = s.borderRight * k;
  out[3] = s.borderTop * k;
  for (int axis = 0; axis < 2; ++axis) {
    const float total = out[axis] + out[axis + 2];
    const float avail = axis == 0 ? size.x : size.y;
    // Borders too large for the rect shrink in proportion instead of overlapping: 30 and 10 in a
    // width of 20 become 15 and 5.
    if (total > 0 && avail < total) {
      const float f = std::max(avail, 0.f) / total;
      out[axis] *= f;
      out[axis + 2] *= f;
    }
  }
}

Rect Image::FitAspect(const Rect& r, float aspect, Vector2 pivot) {
  if (aspect <= 0 || r.width <= 0 || r.height <= 0) return r;
  Rect out = r;
  if (r.width / r.height > aspect) {
    out.width = r.height * aspect;
    out.x = r.x + (r.width - out.width) * pivot.x;
  } else {
    out.height = r.width / aspect;
    out.y = r.y + (r.height - out.height) * pivot.y;
  }
  return out;
}

// Outside the rect the answer is 0, and without a texture it is 1. The image's own colour plays no
// part.
float Image::AlphaAt(Vector2 p, const Rect& r) const {
  if (!r.Contains(p) || r.width <= 0 || r.height <= 0) return 0;
  if (!sprite || !sprite->texture) return 1;
  const Sprite& s = *sprite;
  const Texture& tex = *s.texture;
  const float tw = static_cast<float>(tex.Width()), th = static_cast<float>(tex.Height());
  const Rect uv = SpriteUv(s);
  float u, v;
  if (type == Type::Sliced && s.HasBorder()) {
    float b[4];
    SlicedBorders(s, pixelsPerUnitMultiplier, r.size(), b);
    // One axis: border parts map to the border texels, the middle stretches.
    auto axis = [](float x, float lo, float hi, float bl, float bh, float u0, float u1, float tl, float th2) {
      if (x < lo + bl) return bl > 0 ? u0 + (x - lo) / bl * tl : u0;
      if (x > hi - bh) return bh > 0 ? u1 - (hi - x) / bh * th2 : u1;
      // Squeezed borders can meet and leave no middle; the check then avoids dividing by zero.
      const float mid = hi - lo - bl - bh;
      return mid > 0 ? (u0 + tl) + (x - lo - bl) / mid * ((u1 - th2) - (u0 + tl)) : u0 + tl;
    };
    u = axis(p.x, r.xMin(), r.xMax(), b[0], b[2], uv.xMin(), uv.xMax(), s.borderLeft / tw, s.borderRight / tw);
    v = axis(p.y, r.yMin(), r.yMax(), b[1], b[3], uv.yMin(), uv.yMax(), s.borderBottom / th, s.borderTop / th);
  } else {
    u = uv.x + (p.x - r.x) / r.width * uv.width;
    v = uv.y + (p.y - r.y) / r.height * uv.height;
  }
  // Texel centres lie at half coordinates, so u * tw = 0.5 is exactly texel 0. The clamp keeps the
  // four samples inside the texture.
  const float x = std::clamp(u * tw - 0.5f, 0.f, tw - 1), y = std::clamp(v * th - 0.5f, 0.f, th - 1);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, tex.Width() - 1), y1 = std::min(y0 + 1, tex.Height() - 1);
  const float fx = x - x0, fy = y - y0;
  const float a00 = tex.GetPixel(x0, y0).a, a10 = tex.GetPixel(x1, y0).a;
  const float a01 = tex.GetPixel(x0, y1).a, a11 = tex.GetPixel(x1, y1).a;
  // Blends along x in both rows, then between the rows along y.
  const float a = (a00 * (1 - fx) + a10 * fx) * (1 - fy) + (a01 * (1 - fx) + a11 * fx) * fy;
  return a / 255.f;
}

void Image::SetNativeSize() {
  if (!sprite || !GetNode()) return;
  const float k = 100.f / sprite->pixelsPerUnit;
  GetNode()->sizeDelta = {sprite->rect.width * k, sprite->rect.height * k};
  // Bringing the anchors together removes any stretch with the parent, leaving sizeDelta to set
  // the size.
  GetNode()->anchorMax = GetNode()->anchorMin;
}

void Image::Populate(const DrawContext& ctx) {
  Color tint = color;
  tint.a *= ctx.alpha;
  if (tint.a <= 0) return;
  const bool textured = sprite && sprite->texture;
  // The state must be set before any quad is added, as it decides the texture and clip they are
  // drawn with.
  ctx.list->SetState(textured ? sprite->texture : nullptr, ctx.clip);
  const Rect uv = textured ? SpriteUv(*sprite) : Rect{0, 0, 1, 1};
  Rect r = ctx.rect;
  if (preserveAspect && textured && type != Type::Sliced && sprite->rect.height > 0)
    r = FitAspect(r, sprite->rect.width / sprite->rect.height, GetNode()->pivot);

  if (type == Type::Filled) {
    // Rect and texture area are cut by the same fraction, so the picture is uncovered rather than
    // squeezed. In a rect from 0 to 200, amount 0.25 with origin 1 draws 150 to 200.
    const float amount = Mathf::Clamp01(fillAmount);
    if (amount <= 0) return;
    Rect dst = r, src = uv;
    if (fillMethod == FillMethod::Vertical) {
      dst.height *= amount;
      src.height *= amount;
      if (fillOrigin == 1) {
        dst.y = r.yMax() - dst.height;
        src.y = uv.yMax() - src.height;
      }
    } else {
      dst.width *= amount;
      src.width *= amount;
      if (fillOrigin == 1) {
        dst.x = r.xMax() - dst.width;
        src.x = uv.xMax() - src.width;
      }
    }
    AddRectQuad(ctx, dst, src, tint);
    return;
  }
  if (type == Type::Simple || !textured || !sprite->HasBorder()) {
    AddRectQuad(ctx, r, uv, tint);
    return;
  }
  float b[4];
  SlicedBorders(*sprite, pixelsPerUnitMultiplier, r.size(), b);
  const float tw = static_cast<float>(sprite->texture->Width()), th = static_cast<float>(sprite->texture->Height());
  // Four cut lines per axis bound three strips. Positions use the scaled borders and texture
  // coordinates the original texels, so the middle strips absorb the stretching.
  const float xs[4] = {r.xMin(), r.xMin() + b[0], r.xMax() - b[2], r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + b[1], r.yMax() - b[3], r.yMax()};
  const float us[4] = {uv.xMin(), uv.xMin() + sprite->borderLeft / tw, uv.xMax() - sprite->borderRight / tw, uv.xMax()};
  const float vs[4] = {uv.yMin(), uv.yMin() + sprite->borderBottom / th, uv.yMax() - sprite->borderTop / th, uv.yMax()};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1 && !fillCenter) continue;
      // Strips without extent are skipped, such as the middle column when the left and right
      // borders fill the whole width.
      if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
      AddRectQuad(ctx, Rect::MinMax({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}),
                  Rect::MinMax({us[x], vs[y]}, {us[x + 1], vs[y + 1]}), tint);
    }
}
