/*
 * Shows the logo as a picture when the art exists and otherwise draws a gradient title with a
 * ribbon below it. Both forms take their positions from one of two Spot tables, so the boot and
 * home screens share the same building code.
 */
#include "app/Logo.h"

#include <string>

#include "app/fx/Fx.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "look/Theme.h"
#include "look/Ui.h"

namespace Logo {

namespace {

constexpr Vector2 PictureSize{940, 360};
constexpr Vector2 TitleBox{1000, 170};
constexpr float TitleSize = 150, RibbonWidth = 560, RibbonFont = 72;

// Offsets from one shared anchor; a build uses either `picture` or the `title` and `ribbon` pair.
struct Spot {
  Vector2 anchor, picture, title, ribbon;
};
constexpr Spot BootSpot{{0.5f, 0.5f}, {0, 340}, {0, 380}, {0, 245}};
constexpr Spot HomeSpot{{0.5f, 1}, {0, -240}, {0, -210}, {0, -345}};

}  // namespace

Node* Build(Node* parent, bool home) {
  const Spot& at = home ? HomeSpot : BootSpot;
  if (auto art = Ui::Art(std::string(Theme::ArtKeys::Logo))) {
    Image* logo = Ui::Img(parent, "Logo", art, Color::White());
    logo->preserveAspect = true;
    return Ui::Place(logo, at.anchor, at.picture, PictureSize)->GetNode();
  }
  Label* title = Ui::Title(parent, std::string(Title), TitleSize, Theme::Gold);
  title->GetNode()->name = "Title";
  title->enableGradient = true;
  title->gradientTop = Theme::TitleTop;
  title->gradientBottom = Theme::TitleBottom;
  Node* node = Ui::Place(title, at.anchor, at.title, TitleBox)->GetNode();
  // A child of `parent`, not of the title, so it doesn't breathe or move with the returned node.
  Node* ribbon = Ui::Ribbon(parent, std::string(Ribbon), Theme::Ruby, RibbonWidth, RibbonFont);
  ribbon->name = "TitleRibbon";
  Ui::At(ribbon, at.anchor, at.ribbon);
  if (home) Fx::Breathe(node);
  return node;
}

}  // namespace Logo
