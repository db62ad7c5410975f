#include "app/GameIcon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "look/TexArt.h"
#include "look/Theme.h"

namespace {

// `src` with coverage `a` laid over `dst` (straight alpha on both).
Color Over(Color dst, Color src, float a) {
  const float sa = std::clamp(a, 0.f, 1.f) * src.a;
  const float oa = sa + dst.a * (1 - sa);
  if (oa <= 0) return {0, 0, 0, 0};
  auto mix = [&](float s, float d) { return (s * sa + d * dst.a * (1 - sa)) / oa; };
  return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), oa};
}

// The tile, moon and jar at (u, v), v up; `px` is one pixel in u units, for anti-aliasing.
Color IconAt(float u, float v, float px) {
  auto cover = [px](float d) { return std::clamp(0.5f - d / px, 0.f, 1.f); };
  Color c{0, 0, 0, 0};

  // Night tile with a dark rim.
  const float tile = TexArt::BoxSdf(u - 0.03f, v - 0.03f, 0.94f, 0.94f, 0.2f);
  c = Over(c, Theme::Outline, cover(tile));
  const Color sky = Color::Lerp(Theme::NightDeep, Theme::NightSky, std::clamp(v * 1.2f - 0.1f, 0.f, 1.f));
  c = Over(c, sky, cover(tile + 0.035f));

  // A few stars and the crescent moon, top right.
  for (const Vector2 s : {Vector2{0.17f, 0.84f}, Vector2{0.33f, 0.9f}, Vector2{0.12f, 0.7f}})
    c = Over(c, Theme::Moon, cover(TexArt::Circle({u, v}, s, 0.022f)));
  const float m0 = 0.5f, m1 = 0.95f;
  const float moon = TexArt::IconSdf("Moon", (u - m0) / (m1 - m0), (v - m0) / (m1 - m0)) * (m1 - m0);
  c = Over(c, Theme::Moon, cover(moon));

  // The jar: outlined glass, three strata of sand, a lid.
  const float bx = 0.2f, by = 0.1f, bw = 0.5f, bh = 0.54f;
  const float glass = TexArt::BoxSdf(u - bx, v - by, bw, bh, 0.13f);
  c = Over(c, Theme::Outline, cover(glass));
  const float inner = glass + 0.045f;
  c = Over(c, Theme::PanelInner, cover(inner));
  const float wave = 0.018f * std::sin(u * 26.f);
  const Color sand = v < 0.27f + wave ? Theme::Ruby : v < 0.39f - wave ? Theme::Candle : Theme::Gold;
  if (v < 0.5f + wave) c = Over(c, sand, cover(inner));
  // A glint down the glass's left side.
  c = Over(c, Color::White().WithAlpha(0.35f), cover(TexArt::BoxSdf(u - 0.27f, v - 0.2f, 0.05f, 0.36f, 0.025f)) *
                                                   cover(inner + 0.01f));
  const float lid = TexArt::BoxSdf(u - 0.25f, v - 0.6f, 0.4f, 0.12f, 0.04f);
  c = Over(c, Theme::Outline, cover(lid));
  c = Over(c, Theme::Violet, cover(lid + 0.035f));
  return c;
}

}  // namespace

std::vector<uint8_t> GameIcon::Paint(int size) {
  size = std::max(size, 16);
  TexRecipe recipe{"game_icon", size, size, 0, 0, {}};
  const float px = 1.f / static_cast<float>(size);
  recipe.paint = [px](float u, float v) { return IconAt(u, v, px); };
  TexImage image = TexArt::Paint(recipe);
  // Bottom row first from the painter; top row first for image files and windows.
  std::vector<uint8_t> rows(image.rgba.size());
  const size_t stride = static_cast<size_t>(size) * 4;
  for (int y = 0; y < size; ++y)
    std::memcpy(&rows[static_cast<size_t>(size - 1 - y) * stride], &image.rgba[static_cast<size_t>(y) * stride],
                stride);
  return rows;
}
