#pragma once
// Draws the whole sand grid as one small texture, one texel per grain, shaded by a fixed
// per-position noise (seed 7), and flies single grains as small squares for the drain and sweep
// effects. Reads the grid only; the game screen calls Refresh when a tick changed something.
// Flying grain images are pooled under the sibling node "Grains" and never destroyed before the
// view.
#include <array>
#include <memory>
#include <vector>

#include "core/Picture.h"
#include "core/SandGrid.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture.h"

class Image;
class Node;
class RawImage;

class SandView : public Component {
 public:
  static constexpr int Variants = 8;
  static constexpr int VariantSeed = 7;

  // Creates the node "Sand" under `parent` (centre-anchored, `size` square) drawing `sand`.
  // `sand` must outlive the view (it is the game screen's live grid).
  static SandView* Create(Node* parent, const Picture& pic, const SandGrid& sand, float size);

  Color ColorOf(int c) const;
  void Refresh();
  // Centre of grid cell (x, y) in the parent's centre-based coordinates.
  Vector2 GrainPos(int x, int y) const;
  void Fly(Vector2 from, Vector2 to, Color color, float dur);

  RawImage* Image = nullptr;
  const std::shared_ptr<Texture>& Tex() const { return tex; }
  // The shade of colour c (1..K) in variant j (0..7).
  Color32 Shade(int c, int j) const { return shades[c][j]; }
  int VariantAt(int index) const { return variant[index]; }
  size_t PoolSize() const { return pool.size(); }
  Node* GrainLayer() const { return fx.Get(); }

  void OnDestroy() override;

 private:
  void Init(const Picture& pic, const SandGrid& sand, float size);

  std::shared_ptr<Texture> tex;
  std::vector<std::array<Color32, Variants>> shades;
  std::vector<uint8_t> variant;
  const SandGrid* sand = nullptr;
  std::vector<Color> palette;
  Ref<Node> fx;
  std::vector<Ref<::Image>> pool;
  std::vector<Ref<::Image>> all;
  int W = 0, H = 0;
};
