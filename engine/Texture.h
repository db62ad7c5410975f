#pragma once
// Runtime 8-bit RGBA textures (CPU pixels, uploaded by the renderer when Apply bumps the
// version) and sprites over them. Rows count from the bottom (row 0 is the bottom row), edges are
// clamped, no mip levels. Shared by shared_ptr: a sprite keeps its texture alive.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Color32&) const = default;
  static Color32 From(const Color& c);
};

enum class FilterMode { Point, Bilinear };

class Texture {
 public:
  Texture(int width, int height, FilterMode filter = FilterMode::Bilinear);
  static std::shared_ptr<Texture> Create(int width, int height, FilterMode filter = FilterMode::Bilinear) {
    return std::make_shared<Texture>(width, height, filter);
  }
  // A shared 4 x 4 opaque white texture.
  static const std::shared_ptr<Texture>& White();

  int Width() const { return width; }
  int Height() const { return height; }
  FilterMode filterMode;
  std::string name;

  void SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<size_t>(y) * width + x] = c;
  }
  Color32 GetPixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Replaces all pixels; `data` must hold width × height values, bottom row first.
  void SetPixels32(const std::vector<Color32>& data);
  std::vector<Color32>& Pixels() { return pixels; }
  const std::vector<Color32>& Pixels() const { return pixels; }
  // Marks the pixels changed; the renderer re-uploads before the next draw.
  void Apply() { ++version; }
  // Reallocates (contents cleared to transparent).
  void Resize(int width, int height);

  uint64_t Id() const { return id; }
  uint64_t Version() const { return version; }

 private:
  int width, height;
  std::vector<Color32> pixels;
  uint64_t id;
  uint64_t version = 1;
};

// A region of a texture drawn in the interface. rect and border are in texels (border: left,
// bottom, right, top, for nine-slicing); pivot is normalised over rect.
class Sprite {
 public:
  std::shared_ptr<Texture> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
  std::string name;

  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100, float left = 0, float bottom = 0,
                                        float right = 0, float top = 0);
  // The whole texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture) {
    const Rect r{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    return Create(std::move(texture), r);
  }
  bool HasBorder() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }
};
