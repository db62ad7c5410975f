/*
 * Turns resource paths into decoded objects and caches them by path. A caching loader looks in its
 * cache first, then has Locate vet the path and pick a file, decodes that and stores the result,
 * failures included, so a bad path costs one search until ClearCache. Sprites keep hits and misses
 * in separate containers, because a HeldCache may drop a hit while a miss has to stay. The caches
 * are shared and carry no lock, so calls must not overlap between threads.
 */
#include "engine/Resources.h"

#include <stb_image.h>

#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "engine/HeldCache.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/UiTemplate.h"
#include "engine/audio/AudioClip.h"

namespace fs = std::filesystem;

namespace {

// Sprites are the large resources (a portrait decodes to 2 MB): the cache holds them only while
// something draws them, plus the few most recently asked for, so a portrait that leaves the
// screen and comes straight back is not decoded again. Misses are remembered for good.
HeldCache<std::string, Sprite> sprites(Resources::RecentSprites);
std::set<std::string> missingSprites;
std::map<std::string, std::shared_ptr<Font>> fonts;
std::map<std::string, std::shared_ptr<UiTemplate>> templates;
std::map<std::string, std::shared_ptr<const AudioClip>> clips;

// The first existing file for `path` with one of the extensions.
std::optional<fs::path> Locate(const std::string& path, std::initializer_list<const char*> extensions) {
  if (!Resources::SafePath(path)) {
    Log::Warning("[Engine] Refused resource path outside the resources: " + path);
    return std::nullopt;
  }
  const fs::path base = Paths::ResourcesRoot() / path;
  // With an error code the check answers false instead of throwing, so a file that cannot be
  // examined counts as absent.
  std::error_code ec;
  // List order decides: if coin.png and coin.jpg both exist, LoadSprite gets the PNG.
  for (const char* ext : extensions) {
    fs::path p = base;
    p += ext;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

}  // namespace

bool Resources::SafePath(const std::string& path) {
  // A NUL would end the name early in a system call, so the file opened would not be the path
  // checked here.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  const fs::path p(path);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  // Where a backslash is no separator, "..\x" is a single part that the loop above lets through,
  // so backslashes are refused outright.
  return path.find('\\') == std::string::npos;
}

std::optional<std::string> Resources::LoadText(const std::string& path, size_t maxBytes) {
  if (!SafePath(path)) {
    Log::Warning("[Engine] Refused resource path outside the resources: " + path);
    return std::nullopt;
  }
  return Paths::ReadTextResource(path, maxBytes);
}

std::shared_ptr<Texture> Resources::ReadImageFile(const std::string& file, std::string* error) {
  auto fail = [error](std::string why) -> std::shared_ptr<Texture> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  std::string reason;
  const auto bytes = Paths::ReadFile(file, MaxImageFileBytes, &reason);
  if (!bytes) return fail(reason);
  // stb_image takes the length as an int. The present file cap is far below that limit; this keeps
  // the cast valid if the cap is raised.
  if (bytes->size() > static_cast<size_t>(std::numeric_limits<int>::max())) return fail("too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes->data());
  const int size = static_cast<int>(bytes->size());
  // The header's size is judged before anything is decoded: a tiny file may declare gigapixels.
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return fail(stbi_failure_reason());
  // With both sides held to 4096, the decoded RGBA data is at most 4096 x 4096 x 4 bytes, or 64
  // MiB.
  if (w > MaxImageSide || h > MaxImageSide) {
    return fail(std::to_string(w) + " x " + std::to_string(h) + " pixels, above " + std::to_string(MaxImageSide) +
                " a side");
  }
  // The 4 asks for RGBA whatever the file holds, which lets the copy below step four bytes per
  // pixel.
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, size, &w, &h, &channels, 4),
                                                  stbi_image_free);
  if (!rgba) return fail(stbi_failure_reason());
  auto tex = Texture::Create(w, h, FilterMode::Bilinear);
  auto& px = tex->Pixels();
  for (int y = 0; y < h; ++y) {
    const stbi_uc* row = rgba.get() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const stbi_uc* p = row + x * 4;
      // The decoder puts the top row first and the texture the bottom row: with h = 3, decoded row
      // 0 lands in row 2.
      px[static_cast<size_t>(h - 1 - y) * w + x] = {p[0], p[1], p[2], p[3]};
    }
  }
  tex->name = fs::path(file).stem().string();
  tex->Apply();
  return tex;
}

// Takes the texture from the cached sprite, so both loaders share one decoded image while the path
// stays cached.
std::shared_ptr<Texture> Resources::LoadTexture(const std::string& path) {
  auto s = LoadSprite(path);
  return s ? s->texture : nullptr;
}

std::shared_ptr<Sprite> Resources::LoadSprite(const std::string& path) {
  if (missingSprites.contains(path)) return nullptr;
  if (auto cached = sprites.Find(path)) return cached;
  std::shared_ptr<Sprite> sprite;
  if (auto file = Locate(path, {".png", ".jpg", ".jpeg"})) {
    std::string error;
    if (auto tex = ReadImageFile(file->string(), &error)) {
      sprite = Sprite::Create(tex);
      sprite->name = fs::path(path).filename().string();
    } else {
      Log::Warning("[Engine] Unreadable image: " + file->string() + ": " + error);
    }
  }
  if (!sprite) {
    // Covers missing, refused and undecodable files alike; a file added later is not noticed until
    // ClearCache.
    missingSprites.insert(path);
    return nullptr;
  }
  sprites.Put(path, sprite);
  return sprite;
}

size_t Resources::CachedSprites() { return sprites.Size(); }

std::shared_ptr<Font> Resources::LoadFont(const std::string& path) {
  // The stored pointer may be null: that is a remembered miss, returned without another search.
  if (auto it = fonts.find(path); it != fonts.end()) return it->second;
  std::shared_ptr<Font> font;
  if (auto file = Locate(path, {".ttf", ".otf"})) font = Font::Load(*file);
  if (font) font->name = fs::path(path).filename().string();
  fonts[path] = font;
  return font;
}

std::shared_ptr<UiTemplate> Resources::LoadTemplate(const std::string& path) {
  if (auto it = templates.find(path); it != templates.end()) return it->second;
  std::shared_ptr<UiTemplate> t;
  if (auto file = Locate(path, {".json"})) {
    std::string error;
    if (auto text = Paths::ReadFile(*file, MaxTemplateBytes, &error)) {
      if (!UiTemplate::Parse(*text, t, error)) {
        Log::Warning("[Engine] Bad UI template " + path + ": " + error);
        // Drops whatever Parse left behind, so a bad template is cached as null and not half
        // built.
        t.reset();
      }
    } else {
      Log::Warning("[Engine] Unreadable UI template " + path + ": " + error);
    }
  }
  templates[path] = t;
  return t;
}

std::shared_ptr<const AudioClip> Resources::LoadAudioClip(const std::string& path) {
  if (auto it = clips.find(path); it != clips.end()) return it->second;
  std::shared_ptr<const AudioClip> clip;
  if (auto file = Locate(path, {".wav", ".ogg"})) {
    std::string error;
    clip = AudioClip::Load(*file, &error);
    if (!clip) Log::Warning("[Engine] Unreadable sound " + path + ": " + error);
  }
  clips[path] = clip;
  return clip;
}

// Objects that callers still hold live on through their shared_ptr, but a later load of the same
// path makes a new one.
void Resources::ClearCache() {
  sprites.Clear();
  missingSprites.clear();
  fonts.clear();
  templates.clear();
  clips.clear();
}
