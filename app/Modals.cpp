/*
 * Fills Modal frames with the content of the game's dialogs and wires their buttons to the game
 * screen, inventory, save, shop and account. Apart from the gift-code panel, the openers build
 * their controls on the body they get from Modal::Open. Handlers that need a dialog or screen
 * capture a Ref and look it up when pressed, because it may be gone by then. Lasting effects, such
 * as the pause or the shop's subscriptions, are undone in OnDispose, which also runs when dialogs
 * are swept away; OnClose is kept for reactions to an ordinary close.
 */
#include "app/Modals.h"

#include <cmath>

#include "app/App.h"
#include "app/AppUtil.h"
#include "app/GameScreen.h"
#include "app/Modal.h"
#include "app/Notify.h"
#include "app/fx/Fx.h"
#include "core/Balance.h"
#include "engine/Application.h"
#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "look/Sfx.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "online/GiftCodePanel.h"
#include "online/OnlineShell.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/PurchaseService.h"
#include "online/StoreCatalogService.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/SaveManager.h"
#include "story/Story.h"
#include "story/screen/LivePortrait.h"

// Indexed by item slot, as are ItemIcons, ItemText, GameScreen::ItemColors and Balance::ItemCost;
// the order must agree in all of them.
const std::array<std::string_view, 2> Modals::ItemNames{"Pip's Hint", "Rewind"};
const std::array<std::string_view, 2> Modals::ItemIcons{"Hint", "Hourglass"};
const std::array<std::string_view, 2> Modals::ItemText{"Pip shows the next move: which jar to drag, and where.",
                                                      "Turns back your last move, sand and all."};

namespace {


// `text` with the separator nearest its middle turned into a line break before the separator's
// last word ("16,000 + Hint x5 + Undo x5" becomes "16,000 + Hint x5\n+ Undo x5").
std::string BreakNearMiddle(const std::string& text, const std::string& separator) {
  size_t best = std::string::npos;
  // Compares doubled distances between the separator's middle and the text's middle, which avoids
  // halves. In the 26-character example the separators start at 6 and 16: |12 + 3 - 26| = 11 and
  // |32 + 3 - 26| = 9, so the second wins. On a tie the earlier one stays.
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at + 1))
    if (best == std::string::npos || std::abs(static_cast<long>(2 * at + separator.size() - text.size())) <
                                         std::abs(static_cast<long>(2 * best + separator.size() - text.size())))
      best = at;
  if (best == std::string::npos) return text;
  // The line break replaces the separator's first character, so the space before the plus is
  // dropped and the second line starts with the plus itself.
  return text.substr(0, best) + "\n" + text.substr(best + 1);
}

void CoinOnFace(Node* button, float size) {
  Ui::At(Ui::Icon(Ui::Face(button), "Coin", size, Theme::Gold), {1, 0.5f}, {-50, 0});
}

}  // namespace

using AppUtil::ReplaceAll;

void Modals::NotEnoughCoins() {
  Notify::Toast("Not enough coins", "coins");
  Sfx::Play("deny");
}

Label* Modals::Body(Node* body, const std::string& text, float y, float size) {
  Label* l = Ui::Text(body, text, size, Theme::TextLight, Label::Align::Center);
  l->wordWrap = true;
  l->GetNode()->name = "BodyText";
  // The box is 2.6 font sizes high, room for about two lines: size 40 gives 104 units.
  Ui::Place(l, {0.5f, 1}, {0, y}, {body->sizeDelta.x - 120, 2.6f * size});
  return l;
}

Node* Modals::BodyButton(Node* body, const std::string& name, const std::string& label, Color accent, float font,
                         bool top, Vector2 pos, Vector2 size, std::function<void()> onClick) {
  Node* b = Ui::Button(body, label, accent, std::move(onClick), font, true);
  b->name = name;
  // Offsets count from the chosen edge, so callers pass a negative y with top and a positive one
  // without it.
  Ui::Place(b, {0.5f, top ? 1.f : 0.f}, pos, size);
  return b;
}

Modal* Modals::Pause(GameScreen* game) {
  // A won level has nothing left to pause: its reward screen is on its way.
  if (Modal::Top() || !game || game->Finished) return nullptr;
  Modal* m = Modal::Open("Paused", Theme::Violet, {800, 860}, true);
  game->SetPaused(true);
  Ref<GameScreen> g = game;
  // Hung on OnDispose rather than OnClose so that the game resumes however the dialog goes,
  // including through CloseAll, which drops OnClose.
  m->OnDispose = [g] {
    if (GameScreen* screen = g.Get()) screen->SetPaused(false);
  };
  Node* body = m->Body();
  Ref<Modal> self = m;
  const int level = game->Level;
  BodyButton(body, "Resume", "Resume", Theme::Go, 60, true, {0, -260}, {560, 140}, [self] {
    if (Modal* x = self.Get()) x->Close();
  });
  BodyButton(body, "Restart", "Restart", Theme::Candle, 50, true, {0, -420}, {560, 120},
             [level] { App::I->StartLevel(level, false); });
  // Settings opens on top and leaves this dialog in place, so the game stays paused beneath it.
  BodyButton(body, "Settings", "Settings", Theme::Frost, 50, true, {0, -560}, {560, 120}, [] { Modals::Settings(); });
  BodyButton(body, "Home", "Home", Theme::Plum, 50, true, {0, -700}, {560, 120}, [] { App::I->ShowHome(); });
  return m;
}

Modal* Modals::Stuck(GameScreen* game) {
  Modal* m = Modal::Open("Stuck!", Theme::Rose, {880, 800}, true);
  Node* body = m->Body();
  Body(body, Story::PipUi("stuck", "No jar can reach sand of its colour now.\nRewind a few moves, or start over."), -280,
       40);
  Ref<Modal> self = m;
  Ref<GameScreen> g = game;
  const int level = game ? game->Level : 1;
  BodyButton(body, "StuckUndo", "Rewind", Theme::Violet, 56, false, {-190, 200}, {330, 130}, [self, g] {
    // Closed first, so that an offer opened further down does not lie on top of this dialog.
    if (Modal* x = self.Get()) x->Close();
    GameScreen* screen = g.Get();
    if (!screen) return;
    if (Inventory::Get(ItemIds::Undo) >= 1) return screen->Undo(false);
    // None left: offer one, as running out of moves offers moves. Closed without buying, the
    // position is looked at again, so a player still stuck hears it again.
    Modal* offer = GetItem(1, [g] {
      if (GameScreen* s = g.Get()) s->Undo(false);
    });
    // A purchase closes the offer before its got callback runs, so this fires after buying too.
    // The stock is then at least 1 and the recheck is skipped, leaving the position to the Undo
    // that follows.
    offer->OnClose = [g] {
      if (GameScreen* s = g.Get(); s && Inventory::Get(ItemIds::Undo) < 1) s->RecheckStuck();
    };
  });
  BodyButton(body, "StuckRestart", "Restart", Theme::Go, 56, false, {190, 200}, {330, 130},
             [level] { App::I->StartLevel(level, false); });
  return m;
}

Modal* Modals::OutOfMoves(GameScreen* game) {
  Modal* m = Modal::Open("Out of Moves!", Theme::Rose, {880, 780}, true);
  if (!game) return m;
  Node* body = m->Body();
  // Count and price are fixed when the dialog opens, so the button's text and its handler work
  // with the same two values.
  const int n = Balance::ExtraMoves(game->Data.Limit());
  const int cost = Balance::ExtraMovesCost(game->Level, game->MovesBought());
  // Rounded down, so a portrait at 99.6% reads 99 and 100 is not shown before it is complete.
  const int pct = static_cast<int>(std::floor(game->Progress() * 100));
  std::string text =
      Story::PipUi("out_of_moves", "The portrait is {pct}% restored.\nKeep going with {n} more moves?");
  text = ReplaceAll(ReplaceAll(text, "{pct}", std::to_string(pct)), "{n}", std::to_string(n));
  Body(body, text, -230, 42);
  Ref<Modal> self = m;
  Ref<GameScreen> g = game;
  Node* buy = BodyButton(body, "BuyMoves", "+" + std::to_string(n) + " Moves   " + std::to_string(cost), Theme::Go, 52,
                         false, {0, 330}, {640, 140}, [self, g, n, cost] {
                           // Short of coins, this dialog stays open under the shop, so the player
                           // can press again after topping up.
                           if (Inventory::Get(ItemIds::Coin) < cost) {
                             NotEnoughCoins();
                             Modals::Shop(nullptr);
                             return;
                           }
                           // The check above picks the message; TrySpend has the last word, and
                           // when it refuses no moves are added.
                           if (!Inventory::TrySpend(ItemIds::Coin, cost, "extra_moves")) return;
                           Sfx::Play("coin");
                           if (Modal* x = self.Get()) x->Close();
                           if (GameScreen* screen = g.Get()) screen->AddMoves(n);
                         });
  CoinOnFace(buy, 50);
  const int level = game->Level;
  BodyButton(body, "OutRestart", "Restart", Theme::Violet, 46, false, {0, 170}, {400, 120},
             [level] { App::I->StartLevel(level, false); });
  return m;
}

Modal* Modals::ConfirmRestart(GameScreen* game) {
  Modal* m = Modal::Open("Start over?", Theme::Candle, {820, 560}, true);
  Node* body = m->Body();
  Body(body, Story::PipUi("restart_confirm", "The moves you made on this level\nwill be lost."), -200, 42);
  Ref<Modal> self = m;
  const int level = game ? game->Level : 1;
  BodyButton(body, "Restart", "Restart", Theme::Ruby, 50, false, {-180, 120}, {320, 120},
             [level] { App::I->StartLevel(level, false); });
  BodyButton(body, "PlayOn", "Play on", Theme::Go, 50, false, {180, 120}, {320, 120}, [self] {
    if (Modal* x = self.Get()) x->Close();
  });
  return m;
}

Modal* Modals::GetItem(int slot, std::function<void()> got) {
  // Clamped because the slot indexes the two-entry item tables: -1 becomes 0 and 5 becomes 1.
  slot = std::clamp(slot, 0, 1);
  const Color accent = GameScreen::ItemColors[slot];
  Modal* m = Modal::Open(std::string(ItemNames[slot]), accent, {860, 860}, true);
  Node* body = m->Body();
  Image* bg = Ui::Img(body, "IconBg", TexGen::Disc(), accent);
  Ui::Place(bg, {0.5f, 1}, {0, -270}, {200, 200});
  Ui::At(Ui::Icon(bg->GetNode(), ItemIcons[slot], 120, Color::White()), {0.5f, 0.5f}, {0, 0});
  Body(body, std::string(ItemText[slot]), -440, 44);
  const int cost = Balance::ItemCost[slot];
  Ref<Modal> self = m;
  Node* buy = BodyButton(body, "BuyItem", "Buy  " + std::to_string(cost), Theme::Go, 54, false, {0, 230}, {560, 130},
                         [self, slot, cost, got] {
                           if (Inventory::Get(ItemIds::Coin) < cost) {
                             NotEnoughCoins();
                             return;
                           }
                           // The item and its price go through a single Grant call, so there is no
                           // separate payment step to keep in line with it. On false the dialog
                           // stays open and got is not called.
                           const bool ok = Inventory::Grant({Reward{ItemIds::FromSlot(slot), 1}}, "shop_item",
                                                            [cost](SaveData& d) { d.coins -= cost; });
                           if (!ok) return;
                           Sfx::Play("coin");
                           // Close runs OnClose before got is called, with the item already
                           // granted; the offer made in Stuck relies on this order.
                           if (Modal* x = self.Get()) x->Close();
                           if (got) got();
                         });
  CoinOnFace(buy, 50);
  Label* have = Ui::Text(body, "You have " + Ui::Num(Inventory::Get(ItemIds::Coin)) + " coins", 36, Theme::TextMuted,
                         Label::Align::Center);
  have->GetNode()->name = "YouHave";
  Ui::Place(have, {0.5f, 0}, {0, 130}, {600, 44});
  return m;
}

// Lays out fixed item cards and a pack grid drawn from the catalogue. Three local functions keep
// them current: refresh for the coin and stock labels, interactable for the pack buttons and
// rebuild for the packs. Each is subscribed to the events that concern it.
Modal* Modals::Shop(std::function<void()> changed) {
  Modal* m = Modal::Open("Shop", Theme::Candle, {1000, 1700}, true);
  Node* body = m->Body();
  Label* wallet = Ui::Outlined(body, "", 46, Theme::Gold, Theme::Outline, 0.2f, 0.5f);
  wallet->GetNode()->name = "Wallet";
  Ui::Place(wallet, {0.5f, 1}, {0, -170}, {600, 56});

  std::array<Ref<Label>, 2> owned;
  for (int k = 0; k < 2; ++k) {
    Node* card = Ui::LightPlate(body, "Item" + std::to_string(k), GameScreen::ItemColors[k], 1);
    Ui::Place(card, {0.5f, 1}, {(k - 0.5f) * 460, -350}, {430, 220});
    Image* bg = Ui::Img(card, "IconBg", TexGen::Disc(), GameScreen::ItemColors[k]);
    Ui::Place(bg, {0, 0.5f}, {85, 8}, {120, 120});
    Ui::At(Ui::Icon(bg->GetNode(), ItemIcons[k], 76, Color::White()), {0.5f, 0.5f}, {0, 0});
    Ui::Place(Ui::Text(card, std::string(ItemNames[k]), 40, Theme::Ink, Label::Align::Center), {0, 1}, {270, -50},
              {240, 50});
    Label* count = Ui::Text(card, "", 28, Theme::Ink.WithAlpha(0.6f), Label::Align::Center);
    count->GetNode()->name = "Owned";
    Ui::Place(count, {0, 1}, {270, -92}, {240, 36});
    owned[k] = count;
    const int price = Balance::ItemCost[k];
    Ref<Node> cardRef = card;
    Node* buy = Ui::Button(card, Ui::Num(price), Theme::Go, [k, price, cardRef] {
      if (Inventory::Get(ItemIds::Coin) < price) {
        NotEnoughCoins();
        return;
      }
      // The shop stays open after a purchase, and its labels are left to the Inventory::Changed
      // subscription further down.
      if (!Inventory::Grant({Reward{ItemIds::FromSlot(k), 1}}, "shop_item", [price](SaveData& d) { d.coins -= price; }))
        return;
      Sfx::Play("coin");
      if (Node* c = cardRef.Get()) Fx::StarBurst(c, 8, 200);
    }, 40, true);
    buy->name = "BuyItem" + std::to_string(k);
    Ui::Place(buy, {0, 0}, {270, 58}, {210, 84});
    Ui::At(Ui::Icon(Ui::Face(buy), "Coin", 34, Theme::Gold), {0, 0.5f}, {32, 0});
  }

  Label* header = Ui::Outlined(body, "Coin Bags", 48, Theme::Gold, Theme::Outline, 0.28f, true);
  Ui::Place(header, {0.5f, 1}, {0, -520}, {600, 60});
  Node* packs = Ui::Rect("Packs", body);
  Ui::Place(packs, {0.5f, 1}, {0, -1010}, {940, 900});

  Ref<Label> walletRef = wallet;
  auto refresh = [walletRef, owned] {
    if (Label* w = walletRef.Get()) w->text = "Coins  " + Ui::Num(Inventory::Get(ItemIds::Coin));
    for (int k = 0; k < 2; ++k)
      if (Label* l = owned[k].Get()) l->text = "Owned " + std::to_string(Inventory::Get(ItemIds::FromSlot(k)));
  };
  Ref<Node> packsRef = packs;
  // A pack button is usable exactly when a purchase can start: not while one runs, nor while the
  // account or the payments are not there (a press would only say "Unable to start payment").
  auto interactable = [packsRef] {
    Node* p = packsRef.Get();
    if (!p) return;
    const bool canPurchase = PurchaseService::CanPurchase();
    for (::Button* b : p->GetComponentsInChildren<::Button>(true)) b->interactable = canPurchase;
  };
  auto rebuild = [packsRef, interactable] {
    Node* p = packsRef.Get();
    if (!p) return;
    // Node::Destroy frees at the end of the frame, so each child is detached first; otherwise
    // ChildCount would not fall and the loop would not end.
    while (p->ChildCount() > 0) {
      Node* child = p->GetChild(0);
      child->SetParent(nullptr);
      Node::Destroy(child);
    }
    const auto& products = StoreCatalogService::Current().iap;
    // At most nine packs, the three rows of three that the grid has room for; further products are
    // not shown.
    for (size_t i = 0; i < products.size() && i < 9; ++i) {
      // Copied, because the button holds on to its product while the catalogue may be replaced.
      const auto product = products[i];
      Node* plate = Ui::LightPlate(p, "Pack" + std::to_string(i), Theme::Gold, 1);
      Ui::Place(plate, {0.5f, 1}, {static_cast<float>(i % 3) * 305 - 305, -static_cast<float>(i / 3) * 290 - 140},
                {285, 270});
      Ui::At(Ui::Icon(plate, "Coin", 64 + 5.f * i, Theme::Gold), {0.5f, 1}, {0, -70});
      Label* l = Ui::Text(plate, RewardLabel(product.rewards), 40, Theme::Ink, Label::Align::Center);
      l->autoSize = true;
      l->fontSizeMin = 22;
      l->fontSizeMax = 40;
      // A bag of several rewards is too long for one line even at the smallest size: it wraps
      // onto a second line, in the room between the coin and the price.
      const bool twoLines = l->PreferredWidth() * l->fontSizeMin / l->fontSizeMax > 265;
      // A text 500 wide at size 40 is still 500 * 22 / 40 = 275 at size 22, over the 265
      // available, so it is split; one of 480 comes to 264 and stays on one line.
      if (twoLines) l->text = BreakNearMiddle(l->text, " + ");
      l->wordWrap = twoLines;
      Ui::Place(l, {0.5f, 1}, {0, twoLines ? -142.f : -148.f}, {265, twoLines ? 56.f : 46.f});
      Node* b = Ui::Button(plate, product.PriceLabel(), Theme::Go, [product] { PurchaseService::Buy(product); }, 38,
                           true);
      b->name = "BuyPack" + std::to_string(i);
      Ui::Place(b, {0.5f, 0}, {0, 56}, {230, 82});
    }
    if (products.empty()) {
      Label* none = Ui::Text(p, "No offers right now", 40, Theme::TextMuted, Label::Align::Center);
      Ui::Place(none, {0.5f, 1}, {0, -140}, {800, 60});
    }
    // The buttons are new, so their usable state has to be set again after each rebuild.
    interactable();
  };

  const auto inventoryToken = Inventory::Changed.Subscribe([refresh](const ItemChange&) { refresh(); });
  const auto catalogToken = StoreCatalogService::Changed.Subscribe(rebuild);
  const auto busyToken = PurchaseService::BusyChanged.Subscribe(interactable);
  const auto accountToken = SdkAccount::Changed.Subscribe(interactable);
  ShopOpened.Raise();
  // The events are global and outlive the shop: without this, each opening would leave four more
  // callbacks behind. ShopClosed is raised here so that it also comes when dialogs are swept away.
  m->OnDispose = [inventoryToken, catalogToken, busyToken, accountToken] {
    Inventory::Changed.Unsubscribe(inventoryToken);
    StoreCatalogService::Changed.Unsubscribe(catalogToken);
    PurchaseService::BusyChanged.Unsubscribe(busyToken);
    SdkAccount::Changed.Unsubscribe(accountToken);
    ShopClosed.Raise();
  };
  // Runs on an ordinary close and not on CloseAll. It may be empty, as when OutOfMoves opens the
  // shop.
  m->OnClose = std::move(changed);
  // The first fill is done by hand, since the subscriptions report changes and not the present
  // state.
  rebuild();
  refresh();
  return m;
}

std::string Modals::RewardLabel(const std::vector<Reward>& rewards) {
  std::string label;
  for (const Reward& r : rewards) {
    // This separator has to match the one the shop passes to BreakNearMiddle. An empty list gives
    // an empty label.
    if (!label.empty()) label += " + ";
    label += r.itemId == ItemIds::Coin ? Ui::Num(r.amount)
                                       : ItemIds::DisplayName(r.itemId) + " x" + std::to_string(r.amount);
  }
  return label;
}

Modal* Modals::Settings() {
  Modal* m = Modal::Open("Settings", Theme::Frost, {860, 1020}, true);
  Node* body = m->Body();
  struct Row {
    const char* label;
    float y;
    bool SaveData::*field;
  };
  for (const Row& row : {Row{"Sound", -260, &SaveData::sound}, Row{"Music", -400, &SaveData::music}}) {
    Label* l = Ui::Text(body, row.label, 52, Theme::TextLight, Label::Align::Left);
    Ui::Place(l, {0.5f, 1}, {-110, row.y}, {460, 64});
    auto field = row.field;
    // Created without a handler, because the handler needs paint and paint needs the button.
    Node* toggle = Ui::Button(body, "ON", Theme::Go, nullptr, 46, true);
    toggle->name = std::string("Toggle ") + row.label;
    Ui::Place(toggle, {0.5f, 1}, {240, row.y}, {220, 104});
    Ref<Node> tr = toggle;
    auto paint = [tr, field] {
      Node* t = tr.Get();
      if (!t) return;
      const bool on = SaveManager::Data().*field;
      Ui::SetAccent(t, on ? Theme::Go : Theme::Muted);
      if (Label* lab = Ui::Label(t)) lab->text = on ? "ON" : "OFF";
    };
    paint();
    if (auto* button = toggle->GetComponent<::Button>())
      button->onClick.Subscribe([field, paint] {
        // The save is changed before Sfx::Apply and paint run; paint reads it back, so the button
        // shows the stored value.
        SaveManager::Data().*field = !(SaveManager::Data().*field);
        SaveManager::Save("settings");
        Sfx::Apply();
        paint();
      });
  }

  std::string name = SdkAccount::DisplayName;
  const bool blank = name.find_first_not_of(" \t\r\n") == std::string::npos;
  // A blank name, or one with characters the font lacks, could not be read in the label, so
  // "Player" stands in for it.
  if (blank || !Ui::Font() || !Ui::Font()->HasCharacters(name)) name = "Player";
  Label* account = Ui::Text(body, SdkAccount::IsReady ? "Signed in as " + name : "Not signed in", 30,
                            Theme::TextMuted, Label::Align::Center);
  account->GetNode()->name = "Account";
  account->autoSize = true;
  account->fontSizeMin = 20;
  account->fontSizeMax = 30;
  Ui::Place(account, {0.5f, 0}, {0, 480}, {760, 44});

  // Log out takes two presses within 3 s; a late second press only arms it again.
  auto armedAt = std::make_shared<float>(-1000.f);
  Node* logout = BodyButton(body, "Logout", "Log out", Theme::Plum, 44, false, {0, 360}, {480, 110}, nullptr);
  Ref<Node> lr = logout;
  // The arming time lives in a shared_ptr, so it lasts from one press to the next.
  logout->GetComponent<::Button>()->onClick.Subscribe([lr, armedAt] {
    // Checked before the arming, so a refused press neither arms the button nor uses up an earlier
    // press.
    if (!SdkBootstrap::CanLogOut()) {
      Notify::Toast("Please wait for the current request to finish", "logout");
      return;
    }
    // Unscaled time, so the 3 s window does not depend on the game's speed.
    const float now = Time::unscaledTime;
    // Pressed at 100.0 and 102.5, the second press logs out. Pressed at 100.0 and 104.0 the gap is
    // 4 s, so the second arms the button again from 104.0. The test for >= 0 rules out the unarmed
    // value of -1000.
    if (*armedAt >= 0 && now - *armedAt <= 3.f) {
      *armedAt = -1000.f;
      SdkBootstrap::LogOut();
      return;
    }
    *armedAt = now;
    if (Node* n = lr.Get())
      if (Label* l = Ui::Label(n)) l->text = "Tap again to log out";
  });

  BodyButton(body, "Prologue", "Replay prologue", Theme::Violet, 40, false, {0, 230}, {480, 110}, [] {
    SaveManager::Data().seenPrologue = false;
    SaveManager::Save("settings");
    Notify::Toast("The prologue plays before Level 1", "pro");
  });

  Label* footer = Ui::Text(body, std::string("Moonlit Jars  v") + MJ_APP_VERSION, 30, Theme::TextMuted,
                           Label::Align::Center);
  footer->GetNode()->name = "Footer";
  Ui::Place(footer, {0.5f, 0}, {0, 100}, {700, 40});
  return m;
}

void Modals::GiftCode() { GiftCodePanel::Open(); }

namespace {

bool Has(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

}  // namespace

Modal* Modals::Album() {
  Modal* m = Modal::Open("Portrait Gallery", Theme::Ruby, {1000, 1640}, true);
  Node* body = m->Body();
  const SaveData& d = SaveManager::Data();
  // Levels below the saved one count as awakened: a saved level of 12 gives 11, and 51 or more
  // gives 50.
  const int awakened = std::min(d.level - 1, 50);
  Body(body,
       "Awakened " + std::to_string(awakened) + " / 50    Keepsakes " + std::to_string(d.trustEndings.size()) + " / " +
           std::to_string(Story::KeepsakeCount()) + "    Farewells " + std::to_string(d.farewells.size()) + " / " +
           std::to_string(Story::FarewellCount()),
       -150, 34);
  Node* grid = Ui::Rect("Grid", body);
  grid->Stretch(30, 40, 30, 250);
  // 50 tiles in threes make 17 rows: 17 * 276 = 4692, plus 20 of margin is 4712. The height has to
  // follow when the number of tiles or the pitch changes.
  Node* content = Ui::Scroll(grid, 4712);
  for (int L = 1; L <= 50; ++L) {
    const int i = L - 1;
    const bool awake = L <= awakened;
    Node* tile = Ui::Button(content, "", awake ? Story::CharacterOf(L).color : Theme::Muted, [L, awake] {
      if (awake)
        Modals::ViewMemory(L);
      else
        Sfx::Play("deny");
    }, 58, true);
    tile->name = "Memory" + std::to_string(L);
    // Tile 8 has i = 7, so it stands in column 1, row 2: x = 0 and y = -552 - 145 = -697.
    Ui::Place(tile, {0.5f, 1}, {(i % 3 - 1) * 296.f, -(i / 3) * 276.f - 145}, {270, 250});
    Node* face = Ui::Face(tile);
    const auto sprite = LivePortrait::BaseSprite(L);
    // An awakened portrait shows in its own colours and a locked one is tinted dark. Without a
    // sprite a plain dark square takes its place, and an awakened tile then gets its key as text.
    Image* thumb = Ui::Stretch(Ui::Img(face, "Thumb", sprite ? sprite : Ui::White(),
                                       awake && sprite ? Color::White() : Theme::NightDeep),
                               10);
    thumb->preserveAspect = true;
    if (!awake) {
      Ui::At(Ui::Icon(face, "Lock", 80, Color::White()), {0.5f, 0.5f}, {0, 0});
    } else if (!sprite) {
      Ui::Stretch(Ui::Text(face, LivePortrait::Key(L), 30, Theme::TextMuted, Label::Align::Center));
    }
    if (Has(d.trustEndings, L)) Ui::At(Ui::Icon(face, "Candle", 56, Theme::Candle), {1, 1}, {-36, -36});
  }
  return m;
}

Modal* Modals::ViewMemory(int level) {
  // A level without a story entry still opens: it gets the title "Portrait" and no line of text.
  const Story::Level* entry = Story::For(level);
  Modal* m = Modal::Open(entry ? Story::NameOf(level) : "Portrait", Story::CharacterOf(level).color, {1000, 1500}, true);
  Node* body = m->Body();
  Node* stage = Ui::Rect("Stage", body);
  Ui::Place(stage, {0.5f, 1}, {0, -640}, {900, 940});
  LivePortrait::Create(stage, level, {880, 920}, true, true);
  if (entry) {
    // The trust ending is quoted when the player has it and its lines exist; otherwise the
    // ordinary outro is used, so a level with no trust text does not lose its quote.
    const bool trusted = Has(SaveManager::Data().trustEndings, level) && !entry->outroTrust.empty();
    const auto& lines = trusted ? entry->outroTrust : entry->outro;
    if (!lines.empty()) Body(body, "<i>" + lines.front().text + "</i>", -1210, 36);
  }
  return m;
}

Modal* Modals::Quit() {
  Modal* m = Modal::Open("Leave the castle?", Theme::Plum, {820, 520}, true);
  Node* body = m->Body();
  Ref<Modal> self = m;
  BodyButton(body, "Quit", "Quit", Theme::Ruby, 50, false, {-180, 120}, {320, 120}, [] { Application::Quit(); });
  BodyButton(body, "Stay", "Stay", Theme::Go, 50, false, {180, 120}, {320, 120}, [self] {
    if (Modal* x = self.Get()) x->Close();
  });
  return m;
}
