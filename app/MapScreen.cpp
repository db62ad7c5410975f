#include "app/MapScreen.h"
#include <algorithm>

#include "app/App.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/Notify.h"
#include "app/ScreenKit.h"
#include "app/Scenery.h"
#include "core/Balance.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "look/Sfx.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "online/SdkBootstrap.h"
#include "save/SaveManager.h"
#include "story/riddle/RiddlePanel.h"

namespace {

Label* Title(Node* parent, const std::string& text, float y, float size) {
  Label* l = Ui::GoldTitle(parent, text, size);
  Ui::Place(l, {0.5f, 1}, {0, y}, {1000, size * 1.4f});
  l->autoSize = true;
  l->fontSizeMin = size * 0.5f;
  l->fontSizeMax = size;
  return l;
}

}  // namespace

void MapScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, false);
  Node* safe = ScreenKit::SafeRoot(root);
  Title(safe, "The Castle", -90, 90);
  ScreenKit::NamedButton(safe, "Back", "Home", Theme::Plum, 44, {0, 1}, {120, -80}, {200, 100}, [] { App::I->ShowHome(); });
  ScreenKit::NamedButton(safe, "Journal", "Journal", Theme::Candle, 40, {1, 1}, {-130, -80}, {220, 100},
              [] { RiddlePanel::Journal(); });
  Node* area = Ui::Rect("Levels", safe);
  area->Stretch(40, 40, 40, 200);
  const auto& riddles = Story::Riddles();
  const float doorsTop = 10 * 190.f + 40;
  Node* content = Ui::Scroll(area, doorsTop + static_cast<float>(riddles.size()) * 130 + 40);
  for (int L = 1; L <= Balance::Levels; ++L) {
    const int i = L - 1;
    const bool open = App::LevelOpen(L);
    Node* b = ScreenKit::NamedButton(content, "Level" + std::to_string(L), std::to_string(L), open ? Theme::Go : Theme::Muted, 56,
                          {0.5f, 1}, {(i % 5 - 2) * 190.f, -(i / 5) * 190.f - 110}, {160, 160}, [L] {
                            if (App::LevelOpen(L))
                              App::I->StartLevel(L, true);
                            else
                              Sfx::Play("deny");
                          });
    (void)b;
  }
  // One door per riddle below the levels; the pending one is the door to solve.
  const Story::Riddle* pending = Story::PendingRiddle();
  for (size_t k = 0; k < riddles.size(); ++k) {
    const Story::Riddle* r = &riddles[k];
    const bool here = r == pending;
    const std::string label = Story::RiddleSolved(r) ? RiddlePanel::RoomName(*r) + "  (open)"
                              : here                 ? "Solve!  " + RiddlePanel::RoomName(*r)
                                                     : RiddlePanel::RoomName(*r);
    ScreenKit::NamedButton(content, (here ? "Solve" : "Door") + std::to_string(r->id), label, here ? Theme::Go : Theme::Violet,
                44, {0.5f, 1}, {0, -doorsTop - static_cast<float>(k) * 130 - 60}, {900, 110},
                [r] { RiddlePanel::Open(r); });
  }
}
