// The dialogs and the gift-code panel through the real shell, with the desktop SDK stand-in
// answering on its own thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/HomeScreen.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/toast/Toast.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/headless/Headless.h"
#include "online/GiftCodePanel.h"
#include "online/GiftCodeService.h"
#include "online/PurchaseService.h"
#include "online/SdkAccount.h"
#include "online/StoreCatalog.h"
#include "online/StoreCatalogService.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/SaveManager.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

namespace {

constexpr const char* ShopPacks = "[App]/Canvas/Modals/Modal Shop/Body/Packs";

std::vector<::Button*> PackButtons() {
  Node* packs = Engine::Find(ShopPacks);
  return packs ? packs->GetComponentsInChildren<::Button>(true) : std::vector<::Button*>{};
}

// Taps the middle of any node (the gift-code panel is a root of its own, not under "[App]").
void TapNode(Node* n) {
  Vector2 corners[4];
  n->GetWorldCorners(corners);
  Headless::Tap((corners[0] + corners[2]) / 2);
}

}  // namespace

class DialogsTest : public AppWorld {
 protected:
  void OpenShop() {
    LaunchHome();
    Modals::Shop(nullptr);
    Frames(60);  // the shop asks for the remote catalog; let the answer land first
  }
};

TEST_F(DialogsTest, AnEmptyCatalogShowsNoOffersAndNoPackButtons) {
  OpenShop();
  ASSERT_FALSE(PackButtons().empty());
  StoreCatalogService::Set(StoreCatalog{}, "test");
  Frame();
  EXPECT_TRUE(PackButtons().empty());
  Node* none = Engine::Find(std::string(ShopPacks) + "/Text");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetComponent<Label>()->text, "No offers right now");
  // The item cards still sell.
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Modal Shop/Body/Item0/BuyItem0"), nullptr);
}

TEST_F(DialogsTest, PackButtonsRestWhilePurchaseRunsAndComeBackWhenItEnds) {
  OpenShop();
  const auto& products = StoreCatalogService::Current().iap;
  ASSERT_FALSE(products.empty());
  const int coins = SaveManager::Data().coins;
  ASSERT_TRUE(Click("Modals/Modal Shop/Body/Packs/Pack0/BuyPack0"));
  ASSERT_TRUE(PurchaseService::Busy());
  for (::Button* b : PackButtons()) EXPECT_FALSE(b->interactable) << b->GetNode()->name;
  // A press on a resting button starts nothing.
  ASSERT_TRUE(Click("Modals/Modal Shop/Body/Packs/Pack1/BuyPack1"));
  ASSERT_TRUE(PumpUntil([] { return !PurchaseService::Busy(); }, 5000));
  for (::Button* b : PackButtons()) EXPECT_TRUE(b->interactable) << b->GetNode()->name;
  EXPECT_GT(SaveManager::Data().coins, coins);
  EXPECT_EQ(ToastTexts("purchase"), std::vector<std::string>{"Payment successful"});
  // A catalog change while busy rebuilds the packs already resting.
  ASSERT_TRUE(Click("Modals/Modal Shop/Body/Packs/Pack0/BuyPack0"));
  ASSERT_TRUE(PurchaseService::Busy());
  StoreCatalogService::Set(StoreCatalogService::Current(), "test");
  for (::Button* b : PackButtons()) EXPECT_FALSE(b->interactable) << b->GetNode()->name;
  ASSERT_TRUE(PumpUntil([] { return !PurchaseService::Busy(); }, 5000));
}

// The stand-in's switches for the component the next launch creates.
struct SdkSwitches {
  explicit SdkSwitches(const char* json) { setenv("KESSDK_DIRECT_SWITCHES", json, 1); }
  ~SdkSwitches() { unsetenv("KESSDK_DIRECT_SWITCHES"); }
};

TEST_F(DialogsTest, PackButtonsRestWhileNoPurchaseCanStart) {
  {
    SdkSwitches payments(R"({"canUsePayments":{"fail":true}})");
    OpenShop();
  }
  ASSERT_FALSE(PackButtons().empty());
  for (::Button* b : PackButtons()) EXPECT_FALSE(b->interactable) << b->GetNode()->name;
  ASSERT_TRUE(Click("Modals/Modal Shop/Body/Packs/Pack0/BuyPack0"));
  EXPECT_TRUE(ToastTexts("purchase").empty());
  EXPECT_TRUE(SaveManager::Data().pendingPurchases.empty());
}

TEST_F(DialogsTest, PackButtonsFollowTheAccount) {
  OpenShop();
  for (::Button* b : PackButtons()) EXPECT_TRUE(b->interactable) << b->GetNode()->name;
  const std::string user = SdkAccount::UserId, name = SdkAccount::DisplayName;
  SdkAccount::Clear();
  for (::Button* b : PackButtons()) EXPECT_FALSE(b->interactable) << b->GetNode()->name;
  SdkAccount::SetReady(user, name);
  for (::Button* b : PackButtons()) EXPECT_TRUE(b->interactable) << b->GetNode()->name;
}

TEST_F(DialogsTest, ClosingTheShopRunsItsCallbackOnceAndSaysSo) {
  LaunchHome();
  int opened = 0, closed = 0, changed = 0;
  Modals::ShopOpened.Subscribe([&] { ++opened; });
  Modals::ShopClosed.Subscribe([&] { ++closed; });
  Modal* shop = Modals::Shop([&] { ++changed; });
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(Click("Modals/Modal Shop/Body/Close"));
  shop->Close();  // a second close is ignored
  Frames(30);
  EXPECT_EQ(Modal::Count(), 0u);
  EXPECT_EQ(Engine::Find("[App]/Canvas/Modals/Modal Shop"), nullptr);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(changed, 1);
  // No longer listening: a catalog change after it has gone reaches none of its nodes.
  StoreCatalogService::Set(StoreCatalog{}, "test");
  Frame();
}

TEST_F(DialogsTest, OutOfMovesWithTooFewCoinsOpensTheShopAboveIt) {
  GameScreen* g = StartFixtureLevel("level_fixture.txt");
  ASSERT_NE(g, nullptr);
  Modal* out = Modals::OutOfMoves(g);
  SaveManager::Data().coins = 0;
  ASSERT_TRUE(Click("Modals/Modal Out of Moves!/Body/BuyMoves"));
  EXPECT_EQ(ToastTexts("coins"), std::vector<std::string>{"Not enough coins"});
  ASSERT_EQ(Modal::Count(), 2u);
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Modal Shop"), nullptr);
  // Back closes the shop only; the out-of-moves dialog is the top again.
  Headless::PressBack();
  Frame();
  EXPECT_EQ(Modal::Count(), 1u);
  EXPECT_EQ(Modal::Top(), out);
  EXPECT_EQ(g->MovesBought(), 0);
}

TEST_F(DialogsTest, RestartAsksFirstOnlyOnceAMoveHasBeenMade) {
  ASSERT_NE(StartFixtureLevel("level_fixture.txt"), nullptr);
  auto plays = [] { return SaveManager::Data().runsPlayed; };
  const int first = plays();
  // No move yet: nothing to lose, a new play at once.
  ASSERT_TRUE(Click("Screens/Game/Safe/Restart"));
  EXPECT_EQ(plays(), first + 1);
  EXPECT_EQ(Modal::Count(), 0u);
  ASSERT_TRUE(Game()->BotMove(Step{3, 3, 4}));
  Frames(30);
  ASSERT_TRUE(Click("Screens/Game/Safe/Restart"));
  ASSERT_NE(Engine::Find("[App]/Canvas/Modals/Modal Start over?"), nullptr);
  EXPECT_EQ(plays(), first + 1);
  // Playing on keeps the move; confirming starts over.
  ASSERT_TRUE(Click("Modals/Modal Start over?/Body/PlayOn"));
  Frames(30);
  EXPECT_EQ(Modal::Count(), 0u);
  EXPECT_EQ(Game()->Moves().size(), 1u);
  ASSERT_TRUE(Click("Screens/Game/Safe/Restart"));
  ASSERT_TRUE(Click("Modals/Modal Start over?/Body/Restart"));
  EXPECT_EQ(plays(), first + 2);
  ASSERT_NE(Game(), nullptr);
  EXPECT_TRUE(Game()->Moves().empty());
}

class GiftCodeTest : public AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    LaunchHome();
    Modals::GiftCode();
    Frame();
    panel = GiftCodePanel::open;
    ASSERT_NE(panel, nullptr) << "no gift-code panel";
    ASSERT_NE(panel->input.Get(), nullptr);
  }
  InputField* Field() const { return panel->input.Get(); }
  void Type(const std::string& text) {
    Input::QueueText(text);
    Frame();
  }
  // Types a code into the field, presses the claim button and waits for the service's answer.
  void Redeem(const std::string& code) {
    Field()->SetText("");
    Type(code);
    ASSERT_EQ(Field()->Text(), code);
    const size_t before = toasts.size();
    TapNode(panel->claim->GetNode());
    Frame();
    ASSERT_TRUE(PumpUntil([&] { return toasts.size() > before && !GiftCodeService::Busy(); }, 5000));
  }
  GiftCodePanel* panel = nullptr;
};

TEST_F(GiftCodeTest, ACodeTypedAndClaimedLandsItsRewardOnce) {
  EXPECT_TRUE(Field()->IsFocused());
  const int coins = SaveManager::Data().coins, hints = Inventory::Get(ItemIds::Hint);
  Redeem("MOONLIT");
  EXPECT_EQ(ToastTexts("redeem"), std::vector<std::string>{"Redeemed successfully"});
  EXPECT_EQ(SaveManager::Data().coins, coins + 300);
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints + 1);
  EXPECT_TRUE(SaveManager::Data().pendingRedeems.empty());
  // Written: the reloaded file holds the coins and no receipt.
  SaveManager::Load();
  EXPECT_EQ(SaveManager::Data().coins, coins + 300);
  EXPECT_TRUE(SaveManager::Data().pendingRedeems.empty());
  // Success clears the field and leaves it unfocused; the panel stays.
  EXPECT_EQ(Field()->Text(), "");
  EXPECT_FALSE(Field()->IsFocused());
  Frames(5);
  EXPECT_FALSE(Field()->IsFocused());
  EXPECT_EQ(GiftCodePanel::open, panel);

  // The same code again: the server says it is used up; nothing more is granted.
  TapNode(Field()->GetNode());
  Frame();
  Redeem("MOONLIT");
  EXPECT_EQ(ToastTexts("redeem").back(), "You have already used this gift code");
  EXPECT_EQ(SaveManager::Data().coins, coins + 300);
}

TEST_F(GiftCodeTest, BadCodesSayWhyAndKeepTheFieldForTheNextTry) {
  struct Case {
    std::string code, text;
  };
  for (const Case& c : {Case{"NOSUCHCODE", "This gift code is not valid"},
                        Case{"HARVESTMOON", "This gift code has expired"},
                        Case{"LANTERNFEST", "This gift code event has ended"}}) {
    const int coins = SaveManager::Data().coins;
    Redeem(c.code);
    EXPECT_EQ(ToastTexts("redeem").back(), c.text) << c.code;
    EXPECT_EQ(SaveManager::Data().coins, coins) << c.code;
    EXPECT_EQ(Field()->Text(), c.code) << c.code;
    EXPECT_TRUE(Field()->IsFocused()) << c.code;
    Frames(20);  // past the keyless throttle of equal texts
  }
  EXPECT_TRUE(SaveManager::Data().pendingRedeems.empty());
}

TEST_F(GiftCodeTest, TypingGoesToTheFieldWhileThePanelIsOpenAndStopsAt128Characters) {
  // A press on the plate takes the engine's selection; the panel gives it back to the field.
  TapNode(panel->GetNode()->Find("OpenAnim/RedeemCodePanel"));
  Frame();
  Type("AB");
  EXPECT_EQ(Field()->Text(), "AB");
  EXPECT_TRUE(Field()->IsFocused());
  Type(std::string(200, 'x'));
  EXPECT_EQ(Field()->Text().size(), 128u);
}

}  // namespace AppTest

namespace AppTest {

struct ShotWindow {
  int w, h;
  const char* name;
};

class DialogShots : public AppWorld, public ::testing::WithParamInterface<ShotWindow> {};

// Contact shots for looking by eye: MJ_APP_SHOTS=DIR (with SDL_VIDEODRIVER=offscreen) writes the
// game screen's states, every dialog, the gift-code panel and stacked toasts at this shape.
TEST_P(DialogShots, ScreenshotsOnRequest) {
  const char* dir = std::getenv("MJ_APP_SHOTS");
  if (!dir) GTEST_SKIP() << "set MJ_APP_SHOTS=DIR to write screenshots";
  const ShotWindow win = GetParam();
  Screen::SetSize(win.w, win.h);
  std::string error;
  auto shot = [&](const std::string& name, int frames = 40) {
    Frames(frames);
    EXPECT_TRUE(Headless::Screenshot(std::string(dir) + "/" + win.name + "_" + name + ".png", error)) << error;
  };
  // The home screen's dialogs on the shipped story (names, colours, portraits).
  LaunchHome();
  SaveManager::Data().level = 8;
  Modals::Shop(nullptr);
  shot("modal_shop", 60);
  Modal::CloseAll();
  Modals::Album();
  shot("modal_album");
  Modals::ViewMemory(2);
  shot("modal_memory");
  Modal::CloseAll();
  Modals::Settings();
  shot("modal_settings");
  Modal::CloseAll();
  Modals::Quit();
  shot("modal_quit");
  Modal::CloseAll();
  Modals::GiftCode();
  Input::QueueText("MOONLIT");
  shot("giftcode_panel");
  GiftCodePanel::CloseIfOpen();
  // The game on the fixture level (a sealed jar, a tutorial) with the shipped story's words.
  Modal::CloseAll();
  ServeFixtureLevel("level_fixture.txt");
  SaveManager::Data().seenSealTip = false;
  GameScreen* g = StartGame(1);
  ASSERT_NE(g, nullptr);
  shot("game_tutorial");
  ASSERT_TRUE(g->BotMove(Step{3, 3, 4}));  // off the stored solution: the worker finds the hint
  Settle();
  g->UseItem(0);
  ASSERT_TRUE(PumpUntil([g] { return g->HintMark() != nullptr; }, 5000));
  Headless::Down(CellPoint(g->R->Board.Get(2).X, g->R->Board.Get(2).Y));  // the sealed jar
  Headless::Up(CellPoint(g->R->Board.Get(2).X, g->R->Board.Get(2).Y));
  shot("game_hint_sealed", 10);
  Modals::Pause(g);
  shot("modal_pause");
  Modals::Settings();
  shot("modal_settings_over_pause");
  Modal::CloseAll();
  Modals::Stuck(g);
  shot("modal_stuck");
  Modal::CloseAll();
  Modals::OutOfMoves(g);
  shot("modal_out_of_moves");
  Modal::CloseAll();
  Modals::GetItem(0, nullptr);
  shot("modal_get_item");
  Modal::CloseAll();
  Modals::ConfirmRestart(g);
  shot("modal_restart");
  Modal::CloseAll();
  // Two toasts at the top, a long one at the centre: three on screen, none over another.
  const std::pair<ToastAnchor, const char*> stacked[] = {
      {ToastAnchor::Top, "Payment successful"},
      {ToastAnchor::Top, "Redeemed successfully"},
      {ToastAnchor::Center, "Not enough coins, not even for one small hint of Pip's: the shop has coin bags"}};
  for (const auto& [anchor, text] : stacked) {
    ToastOptions o;
    o.anchor = anchor;
    Toast::Show(text, o);
  }
  shot("toasts_stacked", 20);
}

INSTANTIATE_TEST_SUITE_P(Aspects, DialogShots,
                         ::testing::Values(ShotWindow{540, 960, "9x16"}, ShotWindow{540, 1170, "9x19.5"},
                                           ShotWindow{720, 960, "3x4"}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace AppTest
