/*
 * Converts float colours to bytes, owns the CPU pixel array of each texture and makes sprites over
 * it. Identity and change are tracked apart: an id is drawn once from a shared atomic counter,
 * while the version moves on edits. SetPixels32 leaves the version alone, so an Apply has to
 * follow it; Resize bumps it itself.
 */
#include "engine/Texture.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<uint64_t> nextId{1};
// Clamping before the cast keeps out-of-range colours from wrapping; 0.5 gives 127.5, which rounds
// to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

Color32 Color32::From(const Color& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

Texture::Texture(int w, int h, FilterMode filter)
    : filterMode(filter), width(std::max(w, 1)), height(std::max(h, 1)),
      pixels(static_cast<size_t>(width) * height), id(nextId++) {}

const std::shared_ptr<Texture>& Texture::White() {
  static const std::shared_ptr<Texture> white = [] {
    auto t = Texture::Create(4, 4, FilterMode::Point);
    for (auto& p : t->Pixels()) p = {255, 255, 255, 255};
    t->name = "white";
    return t;
  }();
  return white;
}

void Texture::SetPixels32(const std::vector<Color32>& data) {
  // Shorter data leaves the remaining pixels as they were, and surplus values are ignored.
  const size_t n = std::min(data.size(), pixels.size());
  std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n), pixels.begin());
}

void Texture::Resize(int w, int h) {
  width = std::max(w, 1);
  height = std::max(h, 1);
  pixels.assign(static_cast<size_t>(width) * height, Color32{});
  ++version;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float ppu,
                                       float left, float bottom, float right, float top) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  s->pixelsPerUnit = ppu > 0 ? ppu : 100;
  s->borderLeft = left;
  s->borderBottom = bottom;
  s->borderRight = right;
  s->borderTop = top;
  return s;
}
