#pragma once
// The pixels behind TexGen, free of the engine: every generated texture as a recipe (its cache
// key, size, sprite pixels-per-unit and nine-slice border, and a colour function of u, v) and
// the painter that fills 8-bit RGBA buffers from it. Texel (j, i), row 0 at the bottom, is the
// function at u = (j + 0.5) / width, v = (i + 0.5) / height. Shapes are signed distance
// functions: negative inside, positive outside.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

// A texture's pixels: width x height RGBA bytes, bottom row first.
struct TexImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  // The texel's channels (x from the left, y from the bottom).
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

struct TexRecipe {
  std::string key;
  int width = 0, height = 0;
  // For the sprite: pixels per unit (0 = the texture's width) and the nine-slice border on every
  // side, in texels (0 = none).
  float pixelsPerUnit = 0;
  float border = 0;
  std::function<Color(float u, float v)> paint;
};

class TexArt {
 public:
  // Fixed textures.
  static TexRecipe Dot();
  static TexRecipe White();
  static TexRecipe Round();
  static TexRecipe RoundRim();
  static TexRecipe Disc();
  static TexRecipe Confetti();
  // Parameterised textures; the key names the parameters, except Gradient's, which the caller names.
  static TexRecipe RoundGradient(Color top, Color bottom);
  static TexRecipe Gradient(std::string_view key, Color top, Color bottom);
  static TexRecipe RibbonEnd(Color fill, Color outline);
  static TexRecipe RibbonFold(Color fill, Color outline);
  static TexRecipe DoorArch(Color wood, Color frame);
  // One of the 32 named icons; any other name paints a centred disc of radius 0.3.
  static TexRecipe Icon(std::string_view name);

  static TexImage Paint(const TexRecipe& recipe);

  // The icons, in the order of their description table.
  static const std::array<std::string_view, 32> IconNames;
  // The signed distance of (u, v) to the named icon, in icon widths.
  static float IconSdf(std::string_view name, float u, float v);
  // The opacity of an icon texel at signed distance d: one texel of anti-aliasing at 128 texels.
  static float IconAlpha(float d);

  // The colour as eight uppercase hex digits RRGGBBAA of its 8-bit channels.
  static std::string Key(Color c);
  // A channel in 0..1 as a byte, rounded to nearest.
  static uint8_t Byte(float channel);

  // Building blocks.
  static float Circle(Vector2 p, Vector2 c, float r);
  static float Seg(Vector2 p, Vector2 a, Vector2 b, float r);
  static float Poly(Vector2 p, const std::vector<Vector2>& v);
  static float BoxSdf(float px, float py, float w, float h, float r);
  // A polygon outlined ow units deep, two texels per shape unit.
  static TexRecipe Shape(std::string_view key, float w, float h, std::vector<Vector2> pts, Color fill, Color outline,
                         float ow);
};
