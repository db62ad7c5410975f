#pragma once
// The game's generated interface art as engine textures and sprites: rounded panels, frames,
// discs, gradients, ribbon ends, door arches and the 32 named icons (pixels from TexArt). A
// texture is made once per key and a sprite once per texture and pixels-per-unit, and kept while
// anything holds it and while it is among the RecentTextures last asked for: every user of a key
// shares one texture, and one nobody uses is painted again when next asked for. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Texture.h"

struct TexRecipe;

class TexGen {
 public:
  using TexturePtr = std::shared_ptr<Texture>;
  using SpritePtr = std::shared_ptr<Sprite>;

  static constexpr size_t RecentTextures = 48;

  // The cached or a new sprite over the whole texture, pivot at the centre, nine-slice `border`
  // texels on every side. A pixels-per-unit of 0 or less means the texture's width. Cached by
  // texture and pixels-per-unit: the first border asked for sticks.
  static SpritePtr SpriteOf(const TexturePtr& texture, float pixelsPerUnit, float border = 0);

  static TexturePtr Dot();    // soft circular glow, 64 x 64
  static TexturePtr White();  // opaque white, 4 x 4
  static SpritePtr Round();     // rounded square, 40-texel corners, border 42 at 100 per unit
  static SpritePtr RoundRim();  // its outline ring
  static SpritePtr Disc();
  static SpritePtr Confetti();
  static SpritePtr RoundGradient(Color top, Color bottom);
  // The texture cached under `key` is reused for that key, whatever colours come later.
  static SpritePtr Gradient(std::string_view key, Color top, Color bottom);
  static SpritePtr RibbonEnd(Color fill, Color outline);
  static SpritePtr RibbonFold(Color fill, Color outline);
  static SpritePtr DoorArch(Color wood, Color frame);
  // An icon by name; unknown names give a centred disc.
  static TexturePtr IconTex(std::string_view name);
  static SpritePtr Icon(std::string_view name);

  // Textures and sprites still cached (in use or recent).
  static size_t TextureCount();
  static size_t SpriteCount();
  // Forgets every texture and sprite (tests).
  static void Reset();

 private:
  static TexturePtr Make(const TexRecipe& recipe);
  static SpritePtr SpriteFor(const TexRecipe& recipe);
};
