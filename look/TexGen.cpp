/*
 * Turns TexArt's recipes into engine textures and sprites, painting only on a cache miss. A
 * request builds a recipe, Make finds or paints its texture by key, and SpriteOf finds or creates
 * the sprite over it. The two caches are separate, and the sprite key is derived from the
 * texture's Id, so the texture has to be settled first.
 */
#include "look/TexGen.h"

#include <cstring>

#include "engine/HeldCache.h"
#include "look/TexArt.h"

namespace {

// Keys carry colours (a ribbon per speaker, a door per level), so keeping every texture ever
// made would grow through a whole play.
HeldCache<std::string, Texture>& Cache() {
  // Built on first use, so no other static's initialisation order matters.
  static HeldCache<std::string, Texture> cache(TexGen::RecentTextures);
  return cache;
}
HeldCache<std::string, Sprite>& Sprites() {
  static HeldCache<std::string, Sprite> sprites(TexGen::RecentTextures);
  return sprites;
}

}  // namespace

// The key alone decides a hit; size and colour function are not compared, so recipes with
// different pixels need different keys.
TexGen::TexturePtr TexGen::Make(const TexRecipe& recipe) {
  if (auto cached = Cache().Find(recipe.key)) return cached;
  const TexImage image = TexArt::Paint(recipe);
  auto texture = Texture::Create(image.width, image.height, FilterMode::Bilinear);
  texture->name = recipe.key;
  static_assert(sizeof(Color32) == 4);
  // Both sides are bottom row first with four bytes per texel, so one block copy is enough; the
  // assertion guards that layout. Apply has to follow the copy, and the texture is cached only
  // once filled.
  std::memcpy(texture->Pixels().data(), image.rgba.data(), image.rgba.size());
  texture->Apply();
  Cache().Put(recipe.key, texture);
  return texture;
}

TexGen::SpritePtr TexGen::SpriteOf(const TexturePtr& texture, float pixelsPerUnit, float border) {
  if (!texture) return nullptr;
  // Resolved before the key is made, so 0 and an explicit 128 on a 128-texel-wide texture share
  // one sprite.
  const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : static_cast<float>(texture->Width());
  std::string key = std::to_string(texture->Id()) + ":" + std::to_string(ppu);
  if (auto cached = Sprites().Find(key)) return cached;
  const Rect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
  auto sprite = Sprite::Create(texture, whole, {0.5f, 0.5f}, ppu, border, border, border, border);
  sprite->name = texture->name;
  Sprites().Put(key, sprite);
  return sprite;
}

TexGen::SpritePtr TexGen::SpriteFor(const TexRecipe& recipe) {
  return SpriteOf(Make(recipe), recipe.pixelsPerUnit, recipe.border);
}

TexGen::TexturePtr TexGen::Dot() { return Make(TexArt::Dot()); }
TexGen::TexturePtr TexGen::White() { return Make(TexArt::White()); }
TexGen::SpritePtr TexGen::Round() { return SpriteFor(TexArt::Round()); }
TexGen::SpritePtr TexGen::RoundRim() { return SpriteFor(TexArt::RoundRim()); }
TexGen::SpritePtr TexGen::Disc() { return SpriteFor(TexArt::Disc()); }
TexGen::SpritePtr TexGen::Confetti() { return SpriteFor(TexArt::Confetti()); }
TexGen::SpritePtr TexGen::RoundGradient(Color top, Color bottom) { return SpriteFor(TexArt::RoundGradient(top, bottom)); }
TexGen::SpritePtr TexGen::Gradient(std::string_view key, Color top, Color bottom) {
  return SpriteFor(TexArt::Gradient(key, top, bottom));
}
TexGen::SpritePtr TexGen::RibbonEnd(Color fill, Color outline) { return SpriteFor(TexArt::RibbonEnd(fill, outline)); }
TexGen::SpritePtr TexGen::RibbonFold(Color fill, Color outline) { return SpriteFor(TexArt::RibbonFold(fill, outline)); }
TexGen::SpritePtr TexGen::DoorArch(Color wood, Color frame) { return SpriteFor(TexArt::DoorArch(wood, frame)); }
// Uses the same recipe key as Icon, so both draw on one cached texture.
TexGen::TexturePtr TexGen::IconTex(std::string_view name) { return Make(TexArt::Icon(name)); }
TexGen::SpritePtr TexGen::Icon(std::string_view name) { return SpriteFor(TexArt::Icon(name)); }

size_t TexGen::TextureCount() { return Cache().Size(); }
size_t TexGen::SpriteCount() { return Sprites().Size(); }

// Pointers that callers still hold stay valid, but the next request paints a new texture, so old
// and new copies can exist side by side.
void TexGen::Reset() {
  Cache().Clear();
  Sprites().Clear();
}
