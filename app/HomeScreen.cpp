/*
 * Lays out the home screen once and then keeps its changing texts current. Start builds the nodes
 * under the safe area and stores handles to the texts; Refresh rewrites them from the save.
 * Refresh is reached from inventory and save events, from the shop's callback and from Update when
 * the last dialog closes. The portrait is chosen in Start, so Relayout clears the node and runs
 * Start again. The `wallet` handle doubles as the sign that the screen is built.
 */
#include "app/HomeScreen.h"

#include <algorithm>
#include <functional>
#include <string>

#include "app/App.h"
#include "app/Logo.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/ScreenKit.h"
#include "app/Scenery.h"
#include "app/fx/Fx.h"
#include "core/Balance.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/tween/NodeTweens.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "save/Inventory.h"
#include "save/SaveManager.h"
#include "story/Story.h"
#include "story/riddle/RiddlePanel.h"
#include "story/screen/LivePortrait.h"

#ifndef MJ_APP_VERSION
#define MJ_APP_VERSION "0.0.0"
#endif

namespace {

// Two spaces, a middle dot, two spaces.
constexpr const char* Sep = "  \xC2\xB7  ";

struct MenuEntry {
  // Serves as both the button's node name and its visible caption.
  const char* name;
  const char* icon;
  Color accent;
};

// A solid, unlabelled square button with a white icon sitting 2 units high on its face.
Node* IconButton(Node* parent, const char* name, const char* icon, Color accent, Vector2 pos,
                 std::function<void()> onClick) {
  Node* b = ScreenKit::NamedButton(parent, name, "", accent, 58, {0, 1}, pos, {116, 116}, std::move(onClick));
  Ui::At(Ui::Icon(Ui::Face(b), icon, 64, Color::White()), {0.5f, 0.5f}, {0, 2});
  return b;
}

// What the play button does next: the pending riddle's door, the map, or the current level.
const char* PlayWord() { return App::PendingRiddle() ? "SOLVE" : App::AllCleared() ? "MAP" : "PLAY"; }

}  // namespace

// The canvas less the reserved height, held within the limits: 1920 gives 680, while 2400 would
// give 1160 and is cut to 1000.
float HomeScreen::StageHeight(float canvasHeight) {
  return std::clamp(canvasHeight - StageReserve, StageMin, StageMax);
}

void HomeScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, true);
  Node* safe = ScreenKit::SafeRoot(root);

  const bool all = App::AllCleared();
  // Once everything is cleared the last level's portrait is shown instead of App::Level()'s.
  BuildStage(safe, all, all ? Balance::Levels : App::Level());
  Logo::Build(safe, true);

  Label* amount = nullptr;
  Node* pill = Ui::CoinPill(safe, "Wallet", &amount, [refresh = Refresher()] { Modals::Shop(refresh); });
  Ui::At(pill, {1, 1}, {-170, -80});

  IconButton(safe, "GiftCode", "Gift", Theme::Rose, {80, -74}, [] { Modals::GiftCode(); });
  IconButton(safe, "Journal", "Scroll", Theme::Candle, {80, -210}, [] { RiddlePanel::Journal(); });

  Node* ribbon = Ui::Ribbon(safe, "", Theme::Violet, 700, 44);
  ribbon->name = "LevelRibbon";
  // Ribbon, play button and menu count up from the bottom edge while the stage hangs from the top.
  // On a safe area 1920 high the stage ends 800 above the bottom, clear of this ribbon at 680.
  Ui::At(ribbon, {0.5f, 0}, {0, 680});
  Label* ribbonText = Ui::RibbonText(ribbon);
  ribbonText->fontSizeMin = 24;

  // PlayWord only supplies the caption; the press goes to App::Continue.
  Node* go = ScreenKit::NamedButton(safe, "Play", PlayWord(), Theme::Go, 96, {0.5f, 0}, {0, 490}, {620, 190}, [] {
    if (App::I) App::I->Continue();
  });
  Fx::Breathe(go);

  BuildMenu(safe);

  Label* version = Ui::Text(safe, std::string("v") + MJ_APP_VERSION, 26, Ui::A(Theme::TextLight, 0.6f));
  version->GetNode()->name = "Version";
  Ui::Place(version, {0.5f, 0}, {0, 90}, {600, 34});

  // The handles must be set before Refresh, which returns at once without `wallet` and fills in
  // the ribbon that was built empty.
  coins = amount;
  levelText = ribbonText;
  playText = Ui::Label(go);
  wallet = pill;
  Refresh();
}

void HomeScreen::Relayout() {
  if (!wallet.Get()) return;  // not built yet: Start builds at the size of then
  // Start removes nothing itself, so without this the new layout would be stacked on the old one.
  ScreenKit::Clear(GetNode());
  Start();
}

void HomeScreen::BuildStage(Node* safe, bool all, int level) {
  // The part of the canvas inside the safe area: on a phone with a notch the stage gives up the
  // insets, so the frame never runs into the level ribbon below it.
  const float a = StageHeight(App::CanvasHeight * (safe->anchorMax.y - safe->anchorMin.y));
  Node* stage = Ui::Rect("Stage", safe);
  Ui::Place(stage, {0.5f, 1}, {0, -StageTop - a / 2}, {1000, a});

  Node* frame = Ui::Plate(stage, "Frame", Theme::Gold, 1, false);
  // Frame and portrait follow the stage height up to a width cap: at 680 they are 720 and 660
  // wide, at 1000 they stop at 1000 and 940.
  Ui::Place(frame, {0.5f, 0.5f}, {0, -6}, {std::min(a + 40, 1000.f), a + 20});

  LivePortrait* portrait = LivePortrait::Create(stage, level, {std::min(a - 20, 940.f), a - 60}, all, true);
  if (all) return;
  // Not yet restored: the player sees only its shape and a question.
  portrait->Silhouette(Theme::HomeSilhouette);
  Label* ask = Ui::Title(stage, "?", std::min(0.45f * a, 360.f), Theme::Gold);
  ask->GetNode()->name = "Unknown";
  Node* n = Ui::Place(ask, {0.5f, 0.5f}, {0, 0}, {400, std::min(0.55f * a, 420.f)})->GetNode();
  // The loop count of -1 means this never ends by itself; OnDestroy kills it with the rest of the
  // subtree.
  DOScale(n, 1.06f, 0.9f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo).SetUnscaled();
}

void HomeScreen::BuildMenu(Node* safe) {
  // Paired by index with `actions` below: keep both in the same order, and the loop's 4 equal to
  // their length.
  const MenuEntry entries[] = {
      {"MAP", "Castle", Theme::Violet},
      {"GALLERY", "Picture", Theme::Ruby},
      {"SHOP", "Cart", Theme::Candle},
      {"SETTINGS", "Gear", Theme::Frost},
  };
  const std::function<void()> actions[] = {
      [] { if (App::I) App::I->ShowMap(); },
      [] { Modals::Album(); },
      [refresh = Refresher()] { Modals::Shop(refresh); },
      [] { Modals::Settings(); },
  };
  for (int i = 0; i < 4; ++i) {
    const MenuEntry& e = entries[i];
    // Centres fall at -367.5, -122.5, 122.5 and 367.5, leaving 21 units between buttons 224 wide.
    Node* b = ScreenKit::NamedButton(safe, e.name, "", e.accent, 58, {0.5f, 0}, {(i - 1.5f) * 245, 250}, {224, 210},
                                     actions[i]);
    Node* face = Ui::Face(b);
    Ui::At(Ui::Icon(face, e.icon, 92, Color::White()), {0.5f, 0.5f}, {0, 24});
    Label* label = Ui::Outlined(face, e.name, 34, Color::White(), Ui::Dark(Theme::SetOf(e.accent).Dark, 0.25f),
                                0.24f, 0.5f);
    label->GetNode()->name = "Label";
    label->autoSize = true;
    label->fontSizeMin = 18;
    label->fontSizeMax = 30;
    Ui::Place(label, {0.5f, 0}, {0, 34}, {210, 40});
  }
}

void HomeScreen::Refresh() {
  if (!wallet.Get()) return;
  if (Label* c = coins.Get()) c->text = Ui::Num(SaveManager::Data().coins);
  const Story::Riddle* riddle = App::PendingRiddle();
  if (Label* play = playText.Get()) play->text = PlayWord();
  Label* ribbon = levelText.Get();
  if (!ribbon) return;
  // Tested in the same order as PlayWord, so a pending riddle wins over "all cleared" on both the
  // ribbon and the button.
  if (riddle)
    ribbon->text = "A riddle door awaits: " + RiddlePanel::RoomName(*riddle);
  else if (App::AllCleared())
    ribbon->text = "Level " + std::to_string(Balance::Levels) + Sep + Story::NameOf(Balance::Levels) + Sep +
                   "all awake!";
  else
    ribbon->text = "Level " + std::to_string(App::Level()) + Sep + Story::NameOf(App::Level());
}

// A dialog (a riddle door, the shop, a gift code) may have changed progress behind it.
void HomeScreen::Update() {
  const bool now = Modal::Count() > 0;
  // Fires only on the frame the count is first seen back at zero; closing one of two stacked
  // dialogs does nothing. `covered` must be updated after this test.
  if (covered && !now) Refresh();
  covered = now;
}

std::function<void()> HomeScreen::Refresher() {
  // Captures a handle instead of `this`, so a call after the screen is gone does nothing.
  return [self = Ref<HomeScreen>(this)] {
    if (HomeScreen* h = self.Get()) h->Refresh();
  };
}

void HomeScreen::OnItemChanged(const ItemChange&) { Refresh(); }

void HomeScreen::OnEnable() {
  // A zero token means "not subscribed", which keeps a repeated OnEnable from subscribing twice.
  if (!itemToken) itemToken = Inventory::Changed.Subscribe([this](const ItemChange& c) { OnItemChanged(c); });
  if (!replacedToken) replacedToken = SaveManager::Replaced.Subscribe([this] { Refresh(); });
}

void HomeScreen::OnDisable() {
  if (itemToken) Inventory::Changed.Unsubscribe(itemToken);
  if (replacedToken) SaveManager::Replaced.Unsubscribe(replacedToken);
  // Zeroed so that the next OnEnable subscribes again.
  itemToken = replacedToken = 0;
}

void HomeScreen::OnDestroy() { KillTweensInChildren(GetNode()); }
