#include "app/HomeScreen.h"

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

void HomeScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, true);
  Node* safe = ScreenKit::SafeRoot(root);
  Title(safe, "Moonlit Jars", -420, 130);
  Label* amount = nullptr;
  Node* wallet = Ui::CoinPill(safe, "Wallet", &amount, [] { Modals::Shop(nullptr); });
  Ui::At(wallet, {1, 1}, {-160, -80});
  coins = amount;
  const std::string play = App::AllCleared() ? "Map" : "Play  Level " + std::to_string(App::Level());
  ScreenKit::NamedButton(safe, "Play", play, Theme::Go, 64, {0.5f, 0.5f}, {0, -120}, {640, 170}, [] { App::I->Continue(); });
  ScreenKit::NamedButton(safe, "Map", "Map", Theme::Violet, 52, {0.5f, 0.5f}, {-170, -330}, {300, 130},
              [] { App::I->ShowMap(); });
  ScreenKit::NamedButton(safe, "Shop", "Shop", Theme::Candle, 52, {0.5f, 0.5f}, {170, -330}, {300, 130},
              [] { Modals::Shop(nullptr); });
  ScreenKit::NamedButton(safe, "Album", "Portrait Gallery", Theme::Ruby, 46, {0.5f, 0.5f}, {0, -500}, {640, 120},
              [] { Modals::Album(); });
  ScreenKit::NamedButton(safe, "Settings", "Settings", Theme::Frost, 46, {0.5f, 0}, {-200, 140}, {360, 110},
              [] { Modals::Settings(); });
  ScreenKit::NamedButton(safe, "GiftCode", "Gift code", Theme::Candle, 46, {0.5f, 0}, {200, 140}, {360, 110},
              [] { Modals::GiftCode(); });
  ScreenKit::NamedButton(safe, "Journal", "Journal", Theme::Candle, 40, {0, 1}, {130, -210}, {220, 110},
              [] { RiddlePanel::Journal(); });
}

void HomeScreen::Update() {
  if (Label* c = coins.Get()) c->text = Ui::Num(SaveManager::Data().coins);
}
