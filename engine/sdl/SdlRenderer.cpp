/*
 * Draws a DrawList through an SDL_Renderer, keeping an SDL copy of each engine texture in a cache
 * keyed by the texture's id. Draw drops the copies of dead textures, clears, then for each batch
 * sets the clip, brings the texture up to date and submits the triangles. The software driver
 * takes the DrawRects path, which turns plain quads into fills and copies. ReadPixels and WritePng
 * turn the finished frame into an image file.
 */
#include "engine/sdl/SdlRenderer.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstddef>

// The vertex array is handed to SDL by a cast, not converted, so a layout change in either struct
// has to stop the build.
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(DrawVertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

// Must run before the SDL_Renderer is destroyed, because the textures belong to it.
SdlRenderer::~SdlRenderer() {
  for (auto& [id, e] : cache)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

void SdlRenderer::Sweep() {
  for (auto it = cache.begin(); it != cache.end();) {
    // The cache does not keep engine textures alive; once the last owner lets go, the SDL copy is
    // freed at the next Draw.
    if (it->second.owner.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}

// Null means either that the batch has no texture or that creation failed; Draw tells the two
// apart by looking at b.texture.
SDL_Texture* SdlRenderer::Upload(const std::shared_ptr<Texture>& tex) {
  if (!tex) return nullptr;
  Entry& e = cache[tex->Id()];
  // An SDL texture cannot change size, so a resized engine texture gets a new one.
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
  Sample(e, tex->filterMode);
  if (e.version != tex->Version()) {
    e.version = tex->Version();
    // Engine rows count from the bottom; SDL's from the top.
    const int w = tex->Width(), h = tex->Height();
    flipped.resize(static_cast<size_t>(w) * h);
    const auto& src = tex->Pixels();
    for (int y = 0; y < h; ++y)
      std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(y) * w, w, flipped.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w);
    SDL_UpdateTexture(e.texture, nullptr, flipped.data(), w * 4);
    // The white table describes the old pixels, so it has to be rebuilt when next needed.
    e.whiteKnown = false;
  }
  return e.texture;
}

void SdlRenderer::Sample(Entry& e, FilterMode filter) {
  // Skips the SDL call when nothing changes, so e.filter must always match the mode SDL was last
  // given.
  if (e.filter == filter) return;
  e.filter = filter;
  SDL_SetTextureScaleMode(e.texture, filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

SdlRenderer::SdlRenderer(SDL_Renderer* r) : renderer(r) {
  SDL_RendererInfo info;
  // If the query fails the flag stays false and everything goes through geometry.
  software = SDL_GetRendererInfo(r, &info) == 0 && std::string(info.name) == "software";
}

// The software renderer rasterises geometry slowly but blits rectangles fast: axis-aligned,
// single-colour, unmirrored quads go through RenderCopy / FillRect, the rest through geometry.
void SdlRenderer::DrawRects(const DrawList& list, const DrawBatch& b, SDL_Texture* t) {
  const auto* verts = reinterpret_cast<const SDL_Vertex*>(list.vertices.data());
  const int nverts = static_cast<int>(list.vertices.size());
  const int* idx = list.indices.data() + b.firstIndex;
  const float tw = b.texture ? static_cast<float>(b.texture->Width()) : 1;
  const float th = b.texture ? static_cast<float>(b.texture->Height()) : 1;
  for (int q = 0; q + 6 <= b.indexCount; q += 6) {
    const int base = idx[q];
    const DrawVertex* v = &list.vertices[base];
    // Two triangles sharing a diagonal: base, +1, +2 and base, +2, +3. The tests below rely on
    // this being checked first, as only then are v[1] to v[3] known to be the quad's other
    // corners.
    const bool pattern = idx[q + 1] == base + 1 && idx[q + 2] == base + 2 && idx[q + 3] == base &&
                         idx[q + 4] == base + 2 && idx[q + 5] == base + 3;
    const bool sameColour = pattern && v[0].r == v[1].r && v[0].r == v[2].r && v[0].r == v[3].r && v[0].g == v[1].g &&
                            v[0].g == v[2].g && v[0].g == v[3].g && v[0].b == v[1].b && v[0].b == v[2].b &&
                            v[0].b == v[3].b && v[0].a == v[1].a && v[0].a == v[2].a && v[0].a == v[3].a;
    // With y pointing down, this makes v[1] the top-left corner, v[0] bottom-left, v[2] top-right
    // and v[3] bottom-right.
    const bool aligned = sameColour && v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[3].y && v[1].y == v[2].y &&
                         v[2].x > v[0].x && v[0].y > v[1].y && v[0].u == v[1].u && v[2].u == v[3].u &&
                         v[0].v == v[3].v && v[1].v == v[2].v && v[2].u >= v[0].u && v[0].v >= v[1].v;
    if (!aligned) {
      SDL_RenderGeometry(renderer, t, verts, nverts, idx + q, 6);
      continue;
    }
    // Where a clip cuts a quad, SDL rounds the cut to whole source texels: a highly magnified
    // texture may shift by up to one texel at the clip's edge (fine for a fallback renderer).
    // Edges snap to whole pixels the same way for neighbours, so slices meet without seams.
    const int x0 = static_cast<int>(std::lround(v[1].x)), y0 = static_cast<int>(std::lround(v[1].y));
    // The size is the difference of rounded edges, not a rounded size: quads spanning 0 to 10.4
    // and 10.4 to 20.6 become 0 to 10 and 10 to 21, with no gap or overlap.
    const SDL_Rect dst{x0, y0, static_cast<int>(std::lround(v[2].x)) - x0, static_cast<int>(std::lround(v[0].y)) - y0};
    if (dst.w <= 0 || dst.h <= 0) continue;
    if (!t) {
      SDL_SetRenderDrawColor(renderer, v[0].r, v[0].g, v[0].b, v[0].a);
      SDL_RenderFillRect(renderer, &dst);
      continue;
    }
    const float sx = v[0].u * tw, sx1 = v[2].u * tw;
    const float sy = v[1].v * th, sy1 = v[0].v * th;
    // At least one texel is taken, so a quad that stretches a single point (equal u at both ends)
    // still has a source.
    const SDL_Rect src{static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)),
                       std::max(1, static_cast<int>(std::lround(sx1 - sx))), std::max(1, static_cast<int>(std::lround(sy1 - sy)))};
    // A tinted patch of plain white (the middle of a nine-slice) is a filled rectangle.
    if (const Entry* e = WhiteInfo(b.texture); e && src.x >= 0 && src.y >= 0 && src.x + src.w <= e->width &&
                                                  src.y + src.h <= e->height) {
      const int W = e->width + 1;
      // The count inside src comes from four corners of the summed table. If only the top-left
      // texel of a 4x4 texture is not white, src {1,1,2,2} gives 1-1-1+1 = 0 and is filled, while
      // {0,0,2,2} gives 1 and is copied. Unsigned wrap-around on the way cancels out.
      const uint32_t n = e->notWhite[static_cast<size_t>(src.y + src.h) * W + src.x + src.w] -
                         e->notWhite[static_cast<size_t>(src.y) * W + src.x + src.w] -
                         e->notWhite[static_cast<size_t>(src.y + src.h) * W + src.x] +
                         e->notWhite[static_cast<size_t>(src.y) * W + src.x];
      if (n == 0) {
        SDL_SetRenderDrawColor(renderer, v[0].r, v[0].g, v[0].b, v[0].a);
        SDL_RenderFillRect(renderer, &dst);
        continue;
      }
    }
    // Colour and alpha modulation stay on the texture until changed, hence the reset to neutral
    // after the loop.
    SDL_SetTextureColorMod(t, v[0].r, v[0].g, v[0].b);
    SDL_SetTextureAlphaMod(t, v[0].a);
    SDL_RenderCopy(renderer, t, &src, &dst);
  }
  if (t) {
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
  }
}

// Needs a non-null texture; DrawRects calls it only after a successful Upload.
const SdlRenderer::Entry* SdlRenderer::WhiteInfo(const std::shared_ptr<Texture>& tex) {
  auto it = cache.find(tex->Id());
  if (it == cache.end()) return nullptr;
  Entry& e = it->second;
  if (!e.whiteKnown) {
    // Count of texels that are not opaque white, summed over rectangles from the top-left
    // (SDL row order); computed once per upload, on first need.
    e.whiteKnown = true;
    const int w = tex->Width(), h = tex->Height();
    // The extra row and column of zeros let rectangles touching the top or left edge use the same
    // formula.
    e.notWhite.assign(static_cast<size_t>(w + 1) * (h + 1), 0);
    const auto& px = tex->Pixels();
    for (int y = 0; y < h; ++y) {
      uint32_t row = 0;
      for (int x = 0; x < w; ++x) {
        const Color32 c = px[static_cast<size_t>(h - 1 - y) * w + x];
        row += !(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255);
        // Each cell is the one above it plus this row's count so far.
        e.notWhite[static_cast<size_t>(y + 1) * (w + 1) + x + 1] = e.notWhite[static_cast<size_t>(y) * (w + 1) + x + 1] + row;
      }
    }
  }
  return &e;
}

void SdlRenderer::Draw(const DrawList& list) {
  Sweep();
  const Color c = list.clearColor;
  // Rounds to the nearest step after clamping: 0.5 becomes 127.5 + 0.5 = 128.
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, byte(c.r), byte(c.g), byte(c.b), 255);
  SDL_RenderClear(renderer);
  // Covers fills and untextured geometry; textures get their own blend mode in Upload.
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
    if (b.texture && !t) continue;  // could not upload (too large): draw nothing, not a blank quad
    // Overrides the texture's own filter for this batch; the next Upload of the same texture sets
    // it back.
    if (t && b.smooth) Sample(cache[b.texture->Id()], FilterMode::Bilinear);
    if (software) {
      DrawRects(list, b, t);
      continue;
    }
    // Indices count from the start of the whole vertex list, so all vertices are passed and only
    // the index range moves.
    SDL_RenderGeometry(renderer, t, verts, nverts, list.indices.data() + b.firstIndex, b.indexCount);
  }
  SDL_RenderSetClipRect(renderer, nullptr);
}

// Reads the current render target, so call it after Draw and before presenting or switching
// target.
bool SdlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return false;
  rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  // On little-endian machines this format lays the bytes out as R, G, B, A, the order WritePng
  // expects.
  return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(), width * 4) == 0;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error) {
  // The PNG writer gets only a pointer, so a buffer shorter than the stated size must be refused
  // here.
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
