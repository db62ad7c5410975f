/*
 * Draws a sand grid as a texture with one pixel per cell, scaled up without smoothing, and flies
 * loose grains over it. The grid is only pointed to, so it must outlive the view, and changes to
 * it appear when Refresh is called. GrainPos turns a cell into a position that can serve as an end
 * point for Fly, whose grains live on a sibling layer and are reused through a pool.
 */
#include "app/SandView.h"

#include <cmath>
#include <random>

#include "app/AppUtil.h"
#include "core/Balance.h"
#include "core/SeededRandom.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/tween/NodeTweens.h"
#include "look/Theme.h"
#include "look/Ui.h"

namespace {

// Clamping comes first because shading can push a channel past 1: 1.08 would round to 275 and wrap
// to 19 in a byte.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.f)); }


}  // namespace

SandView* SandView::Create(Node* parent, const Picture& pic, const SandGrid& sand, float size) {
  Node* n = Ui::Rect("Sand", parent);
  auto* view = n->AddComponent<SandView>();
  view->Init(pic, sand, size);
  return view;
}

void SandView::Init(const Picture& pic, const SandGrid& grid, float size) {
  Node* n = GetNode();
  n->sizeDelta = {size, size};
  sand = &grid;
  W = grid.W > 0 ? grid.W : Balance::SandW;
  H = grid.H > 0 ? grid.H : Balance::SandH;

  Image = n->AddComponent<RawImage>();
  Image->raycastTarget = false;
  tex = Texture::Create(W, H, FilterMode::Point);
  tex->name = "Sand";
  Image->texture = tex;

  // Slot 0 is the clear colour of an empty cell, so the picture's first colour lands at 1 and grid
  // values index the palette directly.
  palette.assign(1, Color(0, 0, 0, 0));
  for (const auto& hex : pic.Palette) palette.push_back(Theme::Hex(hex));
  // The grid may name colours the palette lacks; they draw white rather than crash.
  while (palette.size() < 10) palette.push_back(Color::White());

  shades.assign(palette.size(), {});
  for (size_t c = 1; c < palette.size(); ++c)
    for (int j = 0; j < Variants; ++j) {
      // Brightness runs from 0.9 at j = 0 in steps of about 0.026, which gives flat colours a
      // grainy look.
      const float k = 0.9f + j * 0.18f / 7.f;
      const Color p = palette[c];
      shades[c][j] = {Byte(p.r * k), Byte(p.g * k), Byte(p.b * k), 255};
    }

  // The fixed seed and the one-time fill tie a shade to each cell, so the sand does not flicker
  // between refreshes.
  SeededRandom rng(VariantSeed);
  variant.resize(static_cast<size_t>(W) * H);
  for (auto& v : variant) v = static_cast<uint8_t>(rng.Next(Variants));

  Node* grains = Ui::Rect("Grains", n->Parent());
  grains->Stretch();
  fx = grains;
  Refresh();
}

Color SandView::ColorOf(int c) const {
  if (c < 0 || c >= static_cast<int>(palette.size())) return palette.empty() ? Color::White() : palette[0];
  return palette[c];
}

void SandView::Refresh() {
  if (!sand || !tex) return;
  auto& px = tex->Pixels();
  const auto& cells = sand->C;
  for (int y = 0; y < H; ++y) {
    // Grid row 0 is the top but texture rows count from the bottom: with H = 4, row 0 is written
    // to row 3.
    Color32* row = &px[static_cast<size_t>(H - 1 - y) * W];
    const size_t base = static_cast<size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      const int c = cells[base + x];
      row[x] = c == 0 || c >= static_cast<int>(shades.size()) ? Color32{} : shades[c][variant[base + x]];
    }
  }
  tex->Apply();
}

Vector2 SandView::GrainPos(int x, int y) const {
  const Node* n = GetNode();
  const Vector2 size = n->sizeDelta;
  const Vector2 at = n->anchoredPosition;
  // The half steps aim at the cell's centre: in a 900-wide view at 0 with 100 columns, column 0
  // gives 4.5 - 450 = -445.5.
  return {at.x + size.x * (x + 0.5f) / W - size.x / 2, at.y + size.y / 2 - size.y * (y + 0.5f) / H};
}

void SandView::Fly(Vector2 from, Vector2 to, Color color, float dur) {
  Node* layer = fx.Get();
  if (!layer) return;
  ::Image* grain = nullptr;
  // Pooled grains may have been destroyed meanwhile; dead entries are dropped until a live one
  // turns up.
  while (!pool.empty() && !grain) {
    grain = pool.back().Get();
    pool.pop_back();
  }
  if (!grain) {
    grain = Ui::Img(layer, "Grain", Ui::White(), color);
    all.push_back(grain);
  }
  Node* g = grain->GetNode();
  g->SetActive(true);
  grain->color = color;
  g->anchorMin = g->anchorMax = {0.5f, 0.5f};
  const float s = AppUtil::Uniform(7.f, 11.f);
  g->sizeDelta = {s, s};
  g->anchoredPosition = from;
  // A reused grain must not keep an older tween that would pull it elsewhere.
  DOKill(g);
  Ref<::Image> ref = grain;
  Ref<SandView> self = this;
  DOAnchorPos(g, to, dur).SetEase(Ease::InQuad).OnComplete([ref, self] {
    ::Image* img = ref.Get();
    if (!img) return;
    img->GetNode()->SetActive(false);
    if (SandView* v = self.Get()) v->pool.push_back(ref);
  });
}

void SandView::OnDestroy() {
  // The grains hang under the sibling layer, not under this node, so their flights are stopped one
  // by one.
  for (auto& r : all)
    if (::Image* img = r.Get()) DOKill(img->GetNode());
  pool.clear();
  all.clear();
  tex.reset();
  if (Image) Image->texture.reset();
}
