/*
 * Collects a frame's triangles into shared vertex and index arrays, with batches marking index
 * ranges that share texture, clip and smoothing. SetState only records the state; the next AddQuad
 * or AddMesh opens a batch if it differs from the last one. Batches are therefore contiguous and
 * in drawing order, which Truncate relies on to cut from the end.
 */
#include "engine/DrawList.h"

#include <cmath>

namespace {
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Edges off the pixel grid: neither upright nor turned by a quarter.
bool Tilted(const Vector2 p[4]) {
  // Comparing the left and bottom edges is enough for a rectangle, whose other two sides run
  // parallel. Corners within 0.01 pixel count as level, so rounding noise does not earn a quad a
  // fringe.
  constexpr float Eps = 0.01f;
  auto same = [](float a, float b) { return std::fabs(a - b) < Eps; };
  const bool upright = same(p[0].x, p[1].x) && same(p[0].y, p[3].y);
  const bool turned = same(p[0].y, p[1].y) && same(p[0].x, p[3].x);
  return !upright && !turned;
}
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

void DrawList::OpenBatch(bool smooth) {
  if (!batches.empty() && batches.back().texture == texture && batches.back().clip == clip &&
      batches.back().smooth == smooth)
    return;
  DrawBatch b;
  b.texture = texture;
  b.clip = clip;
  b.smooth = smooth;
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

// Batches starting at or past the cut go, and the one spanning it is shortened: cut to 12 indices,
// a batch at 6 with 18 indices keeps 6.
void DrawList::Truncate(size_t vertexCount, size_t indexCount) {
  vertices.resize(std::min(vertexCount, vertices.size()));
  indices.resize(std::min(indexCount, indices.size()));
  while (!batches.empty() && batches.back().firstIndex >= static_cast<int>(indices.size())) batches.pop_back();
  if (!batches.empty())
    batches.back().indexCount = std::min(batches.back().indexCount, static_cast<int>(indices.size()) - batches.back().firstIndex);
}

void DrawList::AddQuad(const Vector2 p[4], const Vector2 uv[4], const Color c[4]) {
  const bool tilted = Tilted(p);
  OpenBatch(tilted);
  const int base = static_cast<int>(vertices.size());
  for (int i = 0; i < 4; ++i) {
    // Flips both axes: y from bottom-left to top-left origin, v from bottom-up to top-down.
    vertices.push_back({p[i].x, height - p[i].y, Byte(c[i].r), Byte(c[i].g), Byte(c[i].b), Byte(c[i].a), uv[i].x,
                        1.f - uv[i].y});
  }
  for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
  batches.back().indexCount += 6;
  if (tilted) Feather(base);
}

void DrawList::Feather(int base) {
  const DrawVertex* q = &vertices[static_cast<size_t>(base)];
  const float cx = (q[0].x + q[1].x + q[2].x + q[3].x) / 4, cy = (q[0].y + q[1].y + q[2].y + q[3].y) / 4;
  // The outward unit normal of edge i (corner i to corner i + 1).
  Vector2 normal[4];
  for (int i = 0; i < 4; ++i) {
    const DrawVertex &a = q[i], &b = q[(i + 1) % 4];
    const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    if (length < 0.5f) return;  // too small to show a stair step
    Vector2 n{dy / length, -dx / length};
    // Turned away from the centre, so the fringe lies outside for either winding of the corners.
    if (n.x * ((a.x + b.x) / 2 - cx) + n.y * ((a.y + b.y) / 2 - cy) < 0) n = {-n.x, -n.y};
    normal[i] = n;
  }
  // Each corner pushed out one pixel from both its edges, sampling its own texel, transparent.
  for (int i = 0; i < 4; ++i) {
    // Read by index instead of through q, because push_back may move the vertex array and leave q
    // dangling.
    DrawVertex out = vertices[static_cast<size_t>(base + i)];
    // At a right angle the two unit normals add up to one pixel along each: (1, 0) and (0, 1) give
    // (1, 1).
    const Vector2 n{normal[(i + 3) % 4].x + normal[i].x, normal[(i + 3) % 4].y + normal[i].y};
    out.x += n.x;
    out.y += n.y;
    out.a = 0;
    vertices.push_back(out);
  }
  const int rim = base + 4;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    for (int k : {base + i, rim + i, rim + j, base + i, rim + j, base + j}) indices.push_back(k);
  }
  // Four sides of two triangles each; the index count stays a multiple of six, the stride in which
  // ApplyMask reads quads.
  batches.back().indexCount += 24;
}
