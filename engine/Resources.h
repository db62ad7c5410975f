#pragma once
// Loads the game's resources by path without extension under Assets/Resources ("Fonts/Lilita
// One SDF", "Art/coin", "UI/KestrelSdkGiftCode"). A missing resource is a normal answer (nullopt
// or null), never an exception; a path that would leave the resource folder ("..", absolute) is
// refused the same way with a warning. Fonts, clips and templates are cached by path, misses
// included, for the life of the process (ClearCache for tests). A sprite is cached while anything
// holds it and while it is among the RecentSprites last asked for; the same path gives the same
// sprite for as long as it is cached, and an unused one is decoded again when next asked for.
//   text      .txt, .json, or no extension
//   sprite    .png, .jpg (whole image, 100 pixels per unit, pivot centre, bilinear; at most
//             MaxImageSide pixels a side)
//   font      .ttf, .otf
//   template  .json (a node tree: see UiTemplate.h)
//   audio     .wav, .ogg (through AudioClip::Load)

#include <memory>
#include <optional>
#include <string>

#include "engine/Font.h"
#include "engine/Paths.h"
#include "engine/Texture.h"

class UiTemplate;
class AudioClip;

class Resources {
 public:
  static constexpr size_t RecentSprites = 8;

  // A text larger than `maxBytes` is refused with a warning saying so.
  static std::optional<std::string> LoadText(const std::string& path, size_t maxBytes = Paths::DefaultMaxFileBytes);
  static std::shared_ptr<Sprite> LoadSprite(const std::string& path);
  static std::shared_ptr<Texture> LoadTexture(const std::string& path);
  static std::shared_ptr<Font> LoadFont(const std::string& path);
  static std::shared_ptr<UiTemplate> LoadTemplate(const std::string& path);
  static std::shared_ptr<const AudioClip> LoadAudioClip(const std::string& path);

  // Image files larger than these are refused before they are decoded.
  static constexpr size_t MaxImageFileBytes = size_t{16} << 20;
  static constexpr int MaxImageSide = 4096;  // pixels
  static constexpr size_t MaxTemplateBytes = size_t{1} << 20;
  // An image file to a texture (rows flipped to bottom-first); null when unreadable, with the
  // reason in `error` when given.
  static std::shared_ptr<Texture> ReadImageFile(const std::string& file, std::string* error = nullptr);
  // True when `path` stays inside the resource folder.
  static bool SafePath(const std::string& path);
  // Sprites the cache still holds (in use or recent), for tests and memory checks.
  static size_t CachedSprites();
  static void ClearCache();
};
