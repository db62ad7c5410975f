#pragma once
// Draws the engine's draw list with an SDL renderer: one SDL_RenderGeometry call per batch,
// clip rectangles per batch, textures uploaded on first use and re-uploaded when their version
// changes (freed once the engine's texture is gone), sampled by their own filter except in a
// smooth batch, which samples linearly. Also reads the frame back as RGBA bytes
// (before present).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Texture.h"

struct SDL_Renderer;
struct SDL_Texture;

class SdlRenderer {
 public:
  explicit SdlRenderer(SDL_Renderer* renderer);
  ~SdlRenderer();
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void Draw(const DrawList& list);
  // The current frame as RGBA rows, top row first.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  // Uploads (or re-uploads) one texture now; returns the SDL texture.
  SDL_Texture* Upload(const std::shared_ptr<Texture>& texture);
  size_t CachedTextures() const { return cache.size(); }

 private:
  struct Entry {
    std::weak_ptr<Texture> owner;
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
    int width = 0, height = 0;
    FilterMode filter = FilterMode::Point;
    std::vector<uint32_t> notWhite;  // software renderer: summed count of non-white texels
    bool whiteKnown = false;
  };
  const Entry* WhiteInfo(const std::shared_ptr<Texture>& texture);
  // Sets how the texture is sampled when that changed.
  void Sample(Entry& entry, FilterMode filter);
  void Sweep();
  void DrawRects(const DrawList& list, const DrawBatch& batch, SDL_Texture* texture);
  SDL_Renderer* renderer;
  bool software = false;
  std::vector<Color32> flipped;
  std::unordered_map<uint64_t, Entry> cache;
};

// PNG of RGBA rows (top row first). False with an error text.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error);
