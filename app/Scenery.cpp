/*
 * Layers a backdrop behind whatever the caller has already put under its node. Build picks either
 * the art picture or a drawn sky with two glows, adds the motes on top, then moves the collected
 * layers to the front of the child list. A picture carries a CoverFit, which refits it each time
 * the size changes, so Build itself does no sizing for it.
 */
#include "app/Scenery.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/fx/Ambient.h"
#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Texture.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"

namespace Scenery {

namespace {

constexpr float VeilAlpha = 0.35f;
constexpr float MoonAlpha = 0.35f, CandleAlpha = 0.18f;
constexpr Vector2 MoonAt{0.78f, 0.86f}, MoonSize{900, 900};
constexpr Vector2 CandleAt{0.5f, 0}, CandleSize{1800, 1200};

// Keeps a stretched picture at its own aspect while it covers the whole parent: the longer side
// overhangs equally at both ends. Follows the parent's size.
class CoverFit final : public Component {
 public:
  float aspect = 1;  // width / height of the picture

  void Start() override { Fit(); }
  void OnRectSizeChanged() override { Fit(); }

 private:
  // Grows one side of the parent's size until it has the picture's aspect, then stretches with
  // negative margins. A 1080 x 1920 parent and an aspect of 1.5 give w = 2880 and h = 1920, so 900
  // units overhang left and right and none above or below. An absent parent or an empty size
  // leaves the old fit in place.
  void Fit() {
    Node* self = GetNode();
    Node* parent = self->Parent();
    if (!parent || aspect <= 0) return;
    const Vector2 size = parent->Size();
    if (size.x <= 0 || size.y <= 0) return;
    float w = size.x, h = size.y;
    if (w / h > aspect)
      h = w / aspect;
    else
      w = h * aspect;
    const float dx = (w - size.x) / 2, dy = (h - size.y) / 2;
    self->Stretch(-dx, -dy, -dx, -dy);
  }
};

}  // namespace

Node* Build(Node* rt, bool home) {
  if (!rt) return nullptr;
  std::vector<Node*> layers;  // back to front
  auto art = Ui::Art(std::string(home ? Theme::ArtKeys::BackgroundHome : Theme::ArtKeys::Background));
  // A missing home picture falls back to the common one before the drawn sky is tried.
  if (!art) art = Ui::Art(std::string(Theme::ArtKeys::Background));
  if (art) {
    Image* bg = Ui::Stretch(Ui::Img(rt, "Background", art, Color::White()));
    const Rect r = art->rect;
    // A picture of zero height gets aspect 1, which avoids a division by zero.
    bg->GetNode()->AddComponent<CoverFit>()->aspect = r.height > 0 ? r.width / r.height : 1;
    layers.push_back(bg->GetNode());
    if (!home) layers.push_back(Ui::Stretch(Ui::Img(rt, "Veil", Ui::White(), Ui::A(Theme::Night, VeilAlpha)))->GetNode());
  } else {
    layers.push_back(Ui::Stretch(Ui::Img(rt, "Sky", TexGen::Gradient("night", Theme::NightSky, Theme::NightDeep),
                                         Color::White()))->GetNode());
    layers.push_back(Ui::Place(Ui::Img(rt, "Moon", Ui::Glow(), Ui::A(Theme::Moon, MoonAlpha)), MoonAt, {0, 0},
                               MoonSize)->GetNode());
    layers.push_back(Ui::Place(Ui::Img(rt, "Candle", Ui::Glow(), Ui::A(Theme::Candle, CandleAlpha)), CandleAt,
                               {0, 0}, CandleSize)->GetNode());
  }
  Node* ambient = Ui::Rect("Ambient", rt);
  ambient->Stretch();
  Ambient::Attach(ambient);
  layers.push_back(ambient);
  // Behind anything the screen built before calling.
  for (size_t i = 0; i < layers.size(); ++i) layers[i]->SetSiblingIndex(static_cast<int>(i));
  return ambient;
}

}  // namespace Scenery
