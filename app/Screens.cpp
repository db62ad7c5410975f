/*
 * Builds four screens in code: each lays the scenery under its root, adds a safe-area node and
 * hangs its labels and buttons from that. Boot and home keep references to the few nodes that
 * change and refresh them each frame in Update. Map and reward are built once from the story and
 * level state of that moment. Buttons hand control to App, Modals, RiddlePanel or SdkBootstrap, so
 * no screen changes progress itself.
 */
#include "app/Screens.h"

#include <algorithm>

#include "app/App.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/Notify.h"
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

// Controls go under the returned node while the scenery stays on the root, so the backdrop reaches
// the screen's edges and the controls keep clear of them.
Node* SafeRoot(Node* screen) {
  Node* safe = Ui::Rect("Safe", screen);
  safe->Stretch();
  Ui::FitSafeArea(safe);
  return safe;
}

// The text may shrink to half of `size` to fit a box 1000 wide. A size of 120 gives a box 168 high
// and a font between 60 and 120.
Label* Title(Node* parent, const std::string& text, float y, float size) {
  Label* l = Ui::GoldTitle(parent, text, size);
  Ui::Place(l, {0.5f, 1}, {0, y}, {1000, size * 1.4f});
  l->autoSize = true;
  l->fontSizeMin = size * 0.5f;
  l->fontSizeMax = size;
  return l;
}

// The node is renamed after creation, so `name` identifies it in a path lookup while `label` is
// only what the player reads.
Node* NamedButton(Node* parent, const std::string& name, const std::string& label, Color accent, float font,
                  Vector2 anchor, Vector2 pos, Vector2 size, std::function<void()> onClick) {
  Node* b = Ui::Button(parent, label, accent, std::move(onClick), font, true);
  b->name = name;
  Ui::Place(b, anchor, pos, size);
  return b;
}

}  // namespace

// ---- Boot ----

void BootScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, true);
  Node* safe = SafeRoot(root);
  Title(safe, "Moonlit Jars", -600, 120);
  Label* s = Ui::Text(safe, SdkBootstrap::StatusText, 44, Theme::TextMuted, Label::Align::Center);
  s->GetNode()->name = "Status";
  s->wordWrap = true;
  Ui::Place(s, {0.5f, 0.5f}, {0, -200}, {900, 160});
  status = s;
  Node* r = NamedButton(safe, "Retry", "Retry", Theme::Go, 56, {0.5f, 0.5f}, {0, -420}, {420, 130},
                        [] { SdkBootstrap::Retry(); });
  // Hidden from the start; Update shows it once the start-up reports a failure.
  r->SetActive(false);
  retry = r;
}

// Polls the start-up state instead of being told of it. The button's active flag is written only
// when it differs from Failed, and both references are checked in case their nodes are gone.
void BootScreen::Update() {
  if (Label* s = status.Get()) s->text = SdkBootstrap::StatusText;
  if (Node* r = retry.Get(); r && r->ActiveSelf() != SdkBootstrap::Failed) r->SetActive(SdkBootstrap::Failed);
}

// ---- Home ----

void HomeScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, true);
  Node* safe = SafeRoot(root);
  Title(safe, "Moonlit Jars", -420, 130);
  // CoinPill hands back its number label through this pointer, which is kept so that Update can
  // rewrite it.
  Label* amount = nullptr;
  Node* wallet = Ui::CoinPill(safe, "Wallet", &amount, [] { Modals::Shop(nullptr); });
  Ui::At(wallet, {1, 1}, {-160, -80});
  coins = amount;
  // The caption is worked out once, when the screen is built; only the coin count follows later
  // changes.
  const std::string play = App::AllCleared() ? "Map" : "Play  Level " + std::to_string(App::Level());
  NamedButton(safe, "Play", play, Theme::Go, 64, {0.5f, 0.5f}, {0, -120}, {640, 170}, [] { App::I->Continue(); });
  NamedButton(safe, "Map", "Map", Theme::Violet, 52, {0.5f, 0.5f}, {-170, -330}, {300, 130},
              [] { App::I->ShowMap(); });
  NamedButton(safe, "Shop", "Shop", Theme::Candle, 52, {0.5f, 0.5f}, {170, -330}, {300, 130},
              [] { Modals::Shop(nullptr); });
  NamedButton(safe, "Album", "Portrait Gallery", Theme::Ruby, 46, {0.5f, 0.5f}, {0, -500}, {640, 120},
              [] { Modals::Album(); });
  NamedButton(safe, "Settings", "Settings", Theme::Frost, 46, {0.5f, 0}, {-200, 140}, {360, 110},
              [] { Modals::Settings(); });
  NamedButton(safe, "GiftCode", "Gift code", Theme::Candle, 46, {0.5f, 0}, {200, 140}, {360, 110},
              [] { Modals::GiftCode(); });
  NamedButton(safe, "Journal", "Journal", Theme::Candle, 40, {0, 1}, {130, -210}, {220, 110},
              [] { RiddlePanel::Journal(); });
}

// Reads the balance every frame, so a purchase or a gift made in a dialog over this screen shows
// without any notice.
void HomeScreen::Update() {
  if (Label* c = coins.Get()) c->text = Ui::Num(SaveManager::Data().coins);
}

// ---- Map ----

void MapScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, false);
  Node* safe = SafeRoot(root);
  Title(safe, "The Castle", -90, 90);
  NamedButton(safe, "Back", "Home", Theme::Plum, 44, {0, 1}, {120, -80}, {200, 100}, [] { App::I->ShowHome(); });
  NamedButton(safe, "Journal", "Journal", Theme::Candle, 40, {1, 1}, {-130, -80}, {220, 100},
              [] { RiddlePanel::Journal(); });
  Node* area = Ui::Rect("Levels", safe);
  area->Stretch(40, 40, 40, 200);
  const auto& riddles = Story::Riddles();
  // Ten rows of levels at 190 each plus a margin of 40 put the doors' top at 1940. The scroll
  // height adds 130 per riddle and 40 below, so a change of row count or spacing has to be made
  // here as well.
  const float doorsTop = 10 * 190.f + 40;
  Node* content = Ui::Scroll(area, doorsTop + static_cast<float>(riddles.size()) * 130 + 40);
  for (int L = 1; L <= Balance::Levels; ++L) {
    const int i = L - 1;
    const bool open = App::LevelOpen(L);
    // Five to a row, with the middle column at x = 0. Level 7 has i = 6, so column 1 and row 1,
    // which puts it at x = -190 and y = -300. The colour is fixed when the map is built, but the
    // click asks LevelOpen again.
    Node* b = NamedButton(content, "Level" + std::to_string(L), std::to_string(L), open ? Theme::Go : Theme::Muted, 56,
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
    // The pending riddle is recognised by address, so PendingRiddle has to point into this same
    // list. The button keeps the pointer too, so the list must outlive the map.
    const Story::Riddle* r = &riddles[k];
    const bool here = r == pending;
    const std::string label = Story::RiddleSolved(r) ? RiddlePanel::RoomName(*r) + "  (open)"
                              : here                 ? "Solve!  " + RiddlePanel::RoomName(*r)
                                                     : RiddlePanel::RoomName(*r);
    // The first door sits at y = -2000 and the next at -2130. The node's name starts with "Solve"
    // for the pending door and "Door" for the others, followed by the riddle's id.
    NamedButton(content, (here ? "Solve" : "Door") + std::to_string(r->id), label, here ? Theme::Go : Theme::Violet,
                44, {0.5f, 1}, {0, -doorsTop - static_cast<float>(k) * 130 - 60}, {900, 110},
                [r] { RiddlePanel::Open(r); });
  }
}

// ---- Reward ----

void RewardScreen::Begin(int lv, int c) {
  level = lv;
  coins = c;
  Node* root = GetNode();
  Scenery::Build(root, false);
  Node* safe = SafeRoot(root);
  Title(safe, "Portrait restored!", -260, 96);
  Label* name = Ui::Title(safe, Story::NameOf(level), 60);
  Ui::Place(name, {0.5f, 1}, {0, -400}, {900, 80});
  Label* gain = Ui::Outlined(safe, "+" + Ui::Num(coins) + " coins", 64, Theme::Gold, Theme::Outline, 0.24f, true);
  gain->GetNode()->name = "Coins";
  Ui::Place(gain, {0.5f, 1}, {0, -540}, {900, 90});
  const auto outro = Story::RewardOutro(level);
  // Only the first line of the outro is shown; an empty outro leaves the space blank.
  if (!outro.empty()) {
    Label* t = Ui::Text(safe, outro.front().text, 42, Theme::TextLight, Label::Align::Center);
    t->wordWrap = true;
    t->fontStyle = FontStyle::Italic;
    Ui::Place(t, {0.5f, 0.5f}, {0, 80}, {900, 400});
  }
  // The way on is chosen once, when the screen is built: a waiting riddle takes the place of the
  // Continue button.
  if (const Story::Riddle* pending = Story::PendingRiddle())
    NamedButton(safe, "Next", "Solve the Riddle!", Theme::Go, 58, {0.5f, 0}, {0, 420}, {600, 160},
                [pending] { RiddlePanel::Open(pending); });
  else
    NamedButton(safe, "Next", "Continue", Theme::Go, 60, {0.5f, 0}, {0, 420}, {600, 160}, [] { App::I->Continue(); });
  NamedButton(safe, "Map", "Map", Theme::Violet, 48, {0.5f, 0}, {-170, 220}, {300, 120}, [] { App::I->ShowMap(); });
  NamedButton(safe, "Home", "Home", Theme::Plum, 48, {0.5f, 0}, {170, 220}, {300, 120}, [] { App::I->ShowHome(); });
}
