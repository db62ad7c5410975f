#include "app/Scenery.h"

#include "engine/Image.h"
#include "engine/Node.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"

namespace Scenery {

Node* Build(Node* screen, bool home) {
  Node* root = Ui::Rect("Scenery", screen);
  root->Stretch();
  root->SetAsFirstSibling();
  const Color top = home ? Theme::NightDeep : Theme::Night;
  const Color bottom = home ? Theme::Night : Theme::NightSky;
  Image* sky = Ui::Stretch(Ui::Img(root, "Sky", TexGen::Gradient(home ? "scenery_home" : "scenery", top, bottom),
                                   Color::White()));
  sky->raycastTarget = false;
  if (auto art = Ui::Art(std::string(home ? Theme::ArtKeys::BackgroundHome : Theme::ArtKeys::Background))) {
    Image* bg = Ui::Stretch(Ui::Img(root, "Art", art, Color::White()));
    bg->preserveAspect = false;
  }
  return root;
}

}  // namespace Scenery
