#include "app/RewardScreen.h"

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

void RewardScreen::Begin(int lv, int c) {
  level = lv;
  coins = c;
  Node* root = GetNode();
  Scenery::Build(root, false);
  Node* safe = ScreenKit::SafeRoot(root);
  Title(safe, "Portrait restored!", -260, 96);
  Label* name = Ui::Title(safe, Story::NameOf(level), 60);
  Ui::Place(name, {0.5f, 1}, {0, -400}, {900, 80});
  Label* gain = Ui::Outlined(safe, "+" + Ui::Num(coins) + " coins", 64, Theme::Gold, Theme::Outline, 0.24f, true);
  gain->GetNode()->name = "Coins";
  Ui::Place(gain, {0.5f, 1}, {0, -540}, {900, 90});
  const auto outro = Story::RewardOutro(level);
  if (!outro.empty()) {
    Label* t = Ui::Text(safe, outro.front().text, 42, Theme::TextLight, Label::Align::Center);
    t->wordWrap = true;
    t->fontStyle = FontStyle::Italic;
    Ui::Place(t, {0.5f, 0.5f}, {0, 80}, {900, 400});
  }
  if (const Story::Riddle* pending = Story::PendingRiddle())
    ScreenKit::NamedButton(safe, "Next", "Solve the Riddle!", Theme::Go, 58, {0.5f, 0}, {0, 420}, {600, 160},
                [pending] { RiddlePanel::Open(pending); });
  else
    ScreenKit::NamedButton(safe, "Next", "Continue", Theme::Go, 60, {0.5f, 0}, {0, 420}, {600, 160}, [] { App::I->Continue(); });
  ScreenKit::NamedButton(safe, "Map", "Map", Theme::Violet, 48, {0.5f, 0}, {-170, 220}, {300, 120}, [] { App::I->ShowMap(); });
  ScreenKit::NamedButton(safe, "Home", "Home", Theme::Plum, 48, {0.5f, 0}, {170, 220}, {300, 120}, [] { App::I->ShowHome(); });
}
