#include "engine/sdl/SdlRenderer.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <cstddef>

static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(DrawVertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

SdlRenderer::~SdlRenderer() {
  for (auto& [id, e] : cache)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

void SdlRenderer::Sweep() {
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->second.owner.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}

SDL_Texture* SdlRenderer::Upload(const std::shared_ptr<Texture>& tex) {
  if (!tex) return nullptr;
  Entry& e = cache[tex->Id()];
  if (e.texture && (e.width != tex->Width() || e.height != tex->Height())) {
    SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
  }
  if (!e.texture) {
    e.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, tex->Width(), tex->Height());
    if (!e.texture) return nullptr;
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    e.owner = tex;
    e.width = tex->Width();
    e.height = tex->Height();
    e.version = 0;
    e.filter = tex->filterMode == FilterMode::Point ? FilterMode::Bilinear : FilterMode::Point;  // force set below
  }
  if (e.filter != tex->filterMode) {
    e.filter = tex->filterMode;
    SDL_SetTextureScaleMode(e.texture, e.filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  }
  if (e.version != tex->Version()) {
    e.version = tex->Version();
    SDL_UpdateTexture(e.texture, nullptr, tex->Pixels().data(), tex->Width() * 4);
  }
  return e.texture;
}

void SdlRenderer::Draw(const DrawList& list) {
  Sweep();
  const Color c = list.clearColor;
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, byte(c.r), byte(c.g), byte(c.b), 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  const auto* verts = reinterpret_cast<const SDL_Vertex*>(list.vertices.data());
  const int nverts = static_cast<int>(list.vertices.size());
  for (const DrawBatch& b : list.batches) {
    if (b.indexCount <= 0) continue;
    if (b.clip.enabled) {
      if (b.clip.w <= 0 || b.clip.h <= 0) continue;
      const SDL_Rect r{b.clip.x, b.clip.y, b.clip.w, b.clip.h};
      SDL_RenderSetClipRect(renderer, &r);
    } else {
      SDL_RenderSetClipRect(renderer, nullptr);
    }
    SDL_Texture* t = Upload(b.texture);
    SDL_RenderGeometry(renderer, t, verts, nverts, list.indices.data() + b.firstIndex, b.indexCount);
  }
  SDL_RenderSetClipRect(renderer, nullptr);
}

bool SdlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return false;
  rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(), width * 4) == 0;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    error = "empty image";
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
