#include "engine/DrawList.h"

#include <cmath>

namespace {
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

void DrawList::Clear() {
  vertices.clear();
  indices.clear();
  batches.clear();
  texture.reset();
  clip = {};
}

void DrawList::SetState(const std::shared_ptr<Texture>& tex, const ClipRect& c) {
  texture = tex;
  clip = c;
}

void DrawList::OpenBatch() {
  if (!batches.empty() && batches.back().texture == texture && batches.back().clip == clip) return;
  DrawBatch b;
  b.texture = texture;
  b.clip = clip;
  b.firstIndex = static_cast<int>(indices.size());
  batches.push_back(std::move(b));
}

void DrawList::AddMesh(const std::vector<DrawVertex>& verts, const std::vector<int>& localIndices) {
  if (verts.empty() || localIndices.empty()) return;
  OpenBatch();
  const int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), verts.begin(), verts.end());
  for (int i : localIndices) indices.push_back(base + i);
  batches.back().indexCount += static_cast<int>(localIndices.size());
}

void DrawList::Truncate(size_t vertexCount, size_t indexCount) {
  vertices.resize(std::min(vertexCount, vertices.size()));
  indices.resize(std::min(indexCount, indices.size()));
  while (!batches.empty() && batches.back().firstIndex >= static_cast<int>(indices.size())) batches.pop_back();
  if (!batches.empty())
    batches.back().indexCount = std::min(batches.back().indexCount, static_cast<int>(indices.size()) - batches.back().firstIndex);
}

void DrawList::AddQuad(const Vector2 p[4], const Vector2 uv[4], const Color c[4]) {
  OpenBatch();
  const int base = static_cast<int>(vertices.size());
  for (int i = 0; i < 4; ++i) {
    vertices.push_back({p[i].x, height - p[i].y, Byte(c[i].r), Byte(c[i].g), Byte(c[i].b), Byte(c[i].a), uv[i].x,
                        1.f - uv[i].y});
  }
  for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
  batches.back().indexCount += 6;
}
