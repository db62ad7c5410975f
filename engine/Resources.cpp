#include "engine/Resources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/UiTemplate.h"
#include "engine/audio/AudioClip.h"

namespace fs = std::filesystem;

namespace {

// Sprites are the large resources (a portrait decodes to 2 MB): the cache holds them only while
// something draws them, plus the few most recently asked for, so a portrait that leaves the
// screen and comes straight back is not decoded again. Misses are remembered for good.
std::map<std::string, std::weak_ptr<Sprite>> sprites;
std::set<std::string> missingSprites;
std::deque<std::shared_ptr<Sprite>> recentSprites;

void KeepRecent(const std::shared_ptr<Sprite>& sprite) {
  std::erase(recentSprites, sprite);
  recentSprites.push_front(sprite);
  if (recentSprites.size() > Resources::RecentSprites) recentSprites.pop_back();
}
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
  std::error_code ec;
  for (const char* ext : extensions) {
    fs::path p = base;
    p += ext;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

}  // namespace

bool Resources::SafePath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  const fs::path p(path);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return path.find('\\') == std::string::npos;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
  if (!SafePath(path)) {
    Log::Warning("[Engine] Refused resource path outside the resources: " + path);
    return std::nullopt;
  }
  return Paths::ReadTextResource(path);
}

std::shared_ptr<Texture> Resources::ReadImageFile(const std::string& file) {
  SDL_Surface* raw = IMG_Load(file.c_str());
  if (!raw) return nullptr;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return nullptr;
  auto tex = Texture::Create(s->w, s->h, FilterMode::Bilinear);
  SDL_LockSurface(s);
  auto& px = tex->Pixels();
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      const uint8_t* p = row + x * 4;
      px[static_cast<size_t>(s->h - 1 - y) * s->w + x] = {p[0], p[1], p[2], p[3]};
    }
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  tex->name = fs::path(file).stem().string();
  tex->Apply();
  return tex;
}

std::shared_ptr<Texture> Resources::LoadTexture(const std::string& path) {
  auto s = LoadSprite(path);
  return s ? s->texture : nullptr;
}

std::shared_ptr<Sprite> Resources::LoadSprite(const std::string& path) {
  if (missingSprites.contains(path)) return nullptr;
  if (auto it = sprites.find(path); it != sprites.end())
    if (auto alive = it->second.lock()) {
      KeepRecent(alive);
      return alive;
    }
  std::shared_ptr<Sprite> sprite;
  if (auto file = Locate(path, {".png", ".jpg", ".jpeg"})) {
    if (auto tex = ReadImageFile(file->string())) {
      sprite = Sprite::Create(tex);
      sprite->name = fs::path(path).filename().string();
    } else {
      Log::Warning("[Engine] Unreadable image: " + file->string());
    }
  }
  if (!sprite) {
    missingSprites.insert(path);
    return nullptr;
  }
  std::erase_if(sprites, [](const auto& entry) { return entry.second.expired(); });
  sprites[path] = sprite;
  KeepRecent(sprite);
  return sprite;
}

size_t Resources::CachedSprites() {
  return std::count_if(sprites.begin(), sprites.end(), [](const auto& entry) { return !entry.second.expired(); });
}

std::shared_ptr<Font> Resources::LoadFont(const std::string& path) {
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
    if (auto text = Paths::ReadFile(*file)) {
      std::string error;
      if (!UiTemplate::Parse(*text, t, error)) {
        Log::Warning("[Engine] Bad UI template " + path + ": " + error);
        t.reset();
      }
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

void Resources::ClearCache() {
  sprites.clear();
  missingSprites.clear();
  recentSprites.clear();
  fonts.clear();
  templates.clear();
  clips.clear();
}
