#pragma once
// What one frame draws: textured, coloured triangles in window pixels (origin top-left, y down,
// as the renderer wants them), batched by texture and clip rectangle, in back-to-front order.
// Built by the frame loop (headless too); the SDL back-end hands each batch to
// SDL_RenderGeometry. Vertex layout matches SDL_Vertex.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture.h"

struct DrawVertex {
  float x, y;
  uint8_t r, g, b, a;
  float u, v;  // v = 0 at the image's top row (the renderer uploads rows top first)
};

struct ClipRect {
  bool enabled = false;
  int x = 0, y = 0, w = 0, h = 0;  // window pixels, origin top-left
  bool operator==(const ClipRect&) const = default;
};

struct DrawBatch {
  std::shared_ptr<Texture> texture;  // null: untextured
  ClipRect clip;
  bool smooth = false;  // tilted quads: sampled linearly whatever the texture's own filter
  int firstIndex = 0;
  int indexCount = 0;
};

class DrawList {
 public:
  std::vector<DrawVertex> vertices;
  std::vector<int> indices;
  std::vector<DrawBatch> batches;
  int width = 0, height = 0;  // window pixels
  Color clearColor{0, 0, 0, 1};

  void Clear();
  // Texture and clip for the following quads; starts a new batch only when they change.
  void SetState(const std::shared_ptr<Texture>& texture, const ClipRect& clip);
  // A quad in world space (pixels, origin bottom-left): corners p0..p3 = bottom-left,
  // top-left, top-right, bottom-right; uv likewise in texture space (v up, 0 = bottom row).
  // A quad whose edges leave the pixel grid (rotated) goes into a smooth batch and gets a
  // one-pixel fringe fading to transparent, so its edges do not stair-step.
  void AddQuad(const Vector2 p[4], const Vector2 uv[4], const Color c[4]);
  void AddQuad(const Vector2 p[4], const Vector2 uv[4], Color c) {
    const Color cs[4] = {c, c, c, c};
    AddQuad(p, uv, cs);
  }
  int QuadCount() const { return static_cast<int>(indices.size() / 6); }
  // Triangles already in window pixels, with the current texture and clip; `localIndices`
  // index into `verts`.
  void AddMesh(const std::vector<DrawVertex>& verts, const std::vector<int>& localIndices);
  // Removes everything added after the given vertex and index counts.
  void Truncate(size_t vertexCount, size_t indexCount);

 private:
  // The batch for the current state: the last one, or a new one when the state changed.
  void OpenBatch(bool smooth = false);
  // The fringe round the quad whose four vertices start at `base`.
  void Feather(int base);
  std::shared_ptr<Texture> texture;
  ClipRect clip;
};
