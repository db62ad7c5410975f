#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/BootScreen.h"
#include "app/HomeScreen.h"
#include "app/MapScreen.h"
#include "app/RewardScreen.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/headless/Headless.h"
#include "app/toast/ToastHost.h"
#include "online/GiftCodePanel.h"
#include "online/OnlineShell.h"
#include "core/Balance.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "look/Ui.h"
#include "online/StoreCatalog.h"
#include "online/StoreCatalogService.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/SaveManager.h"
#include "story/Story.h"
#include "story/riddle/RiddlePanel.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

using ShellTest = AppWorld;

TEST_F(ShellTest, LaunchBuildsTheLayersAndGoesFromBootToHome) {
  App::Launch();
  ASSERT_NE(App::I, nullptr);
  EXPECT_NE(App::I->CurrentAs<BootScreen>(), nullptr);
  EXPECT_NE(Engine::Find("[App]/Canvas/Screens/Boot"), nullptr);
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals"), nullptr);
  App* first = App::I;
  App::Launch();  // once per process
  EXPECT_EQ(App::I, first);
  ASSERT_TRUE(PumpUntil([] { return App::I->CurrentAs<HomeScreen>() != nullptr; }));
  EXPECT_EQ(Engine::Find("[App]/Canvas/Screens/Boot"), nullptr);
  EXPECT_NE(Engine::Find("[App]/Canvas/Screens/Home"), nullptr);
}

TEST_F(ShellTest, TheBackKeyGoesToTheTopDialogFirst) {
  LaunchHome();
  // Home: the quit dialog, then back closes it.
  Headless::PressBack();
  Frame();
  ASSERT_NE(Modal::Top(), nullptr);
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Modal Leave the castle?"), nullptr);
  Headless::PressBack();
  Frames(30);
  EXPECT_EQ(Modal::Top(), nullptr);

  // Game: pause; settings over it; back closes only the settings.
  App::I->StartLevel(2, false);
  Frame();
  ASSERT_NE(App::I->CurrentAs<GameScreen>(), nullptr);
  Headless::PressBack();
  Frame();
  Modal* pause = Modal::Top();
  ASSERT_NE(pause, nullptr);
  ASSERT_TRUE(Click("Modals/Modal Paused/Body/Settings"));
  EXPECT_EQ(Modal::Count(), 2u);
  Headless::PressBack();
  Frame();
  EXPECT_EQ(Modal::Count(), 1u);
  EXPECT_EQ(Modal::Top(), pause);
  // Another component took the key this frame: ignored.
  App::BackHandledFrame = Time::frameCount + 1;
  Headless::PressBack();
  Frame();
  EXPECT_EQ(Modal::Count(), 1u);
  Headless::PressBack();
  Frames(30);
  EXPECT_EQ(Modal::Count(), 0u);
  EXPECT_NE(App::I->CurrentAs<GameScreen>(), nullptr);

  // Any other screen: home.
  App::I->ShowMap();
  Headless::PressBack();
  Frame();
  EXPECT_NE(App::I->CurrentAs<HomeScreen>(), nullptr);
}

TEST_F(ShellTest, TheBackKeyOnTheBootScreenDoesNothing) {
  App::Launch();
  Headless::PressBack();
  Frame();
  EXPECT_EQ(Modal::Top(), nullptr);
  EXPECT_NE(App::I->CurrentAs<BootScreen>(), nullptr);
}

TEST_F(ShellTest, PauseWhileAnotherDialogIsOpenDoesNothing) {
  LaunchHome();
  App::I->StartLevel(2, false);
  Frame();
  GameScreen* g = App::I->CurrentAs<GameScreen>();
  Modals::Stuck(g);
  EXPECT_EQ(Modals::Pause(g), nullptr);
  EXPECT_EQ(Modal::Count(), 1u);
}

TEST_F(ShellTest, AScreenChangeSweepsDialogsAwayWithoutTheirCloseCallback) {
  LaunchHome();
  int changed = 0, closed = 0;
  OnlineShell::ShopClosed.Subscribe([&] { ++closed; });
  Modals::Shop([&] { ++changed; });
  ASSERT_EQ(Modal::Count(), 1u);
  App::I->ShowMap();
  EXPECT_EQ(Modal::Count(), 0u);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(changed, 0);
  Frame();
  EXPECT_EQ(Engine::Find("[App]/Canvas/Modals/Modal Shop"), nullptr);
}

TEST_F(ShellTest, ProgressQueriesClampTheSavedLevel) {
  LaunchHome();
  struct Case {
    int saved, level;
    bool cleared;
  };
  for (const Case& c : {Case{0, 1, false}, Case{-3, 1, false}, Case{7, 7, false}, Case{51, 50, true}}) {
    SaveManager::Data().level = c.saved;
    EXPECT_EQ(App::Level(), c.level) << c.saved;
    EXPECT_EQ(App::AllCleared(), c.cleared) << c.saved;
  }
  SaveManager::Data().level = 3;
  EXPECT_FALSE(App::LevelOpen(4));
  EXPECT_TRUE(App::LevelOpen(3));
  EXPECT_FALSE(App::Solved(nullptr));
}

TEST_F(ShellTest, StartLevelPlaysThePrologueOnceAndARestartGoesStraightToThePuzzle) {
  LaunchHome();
  if (Story::Prologue().empty()) GTEST_SKIP() << "the shipped script has no prologue";
  App::I->StartLevel(0, true);
  EXPECT_NE(Engine::Find("[App]/Canvas/Screens/Story"), nullptr);
  EXPECT_TRUE(SaveManager::Data().seenPrologue);
  App::I->StartLevel(51, false);
  Frame();
  ASSERT_NE(App::I->CurrentAs<GameScreen>(), nullptr);
  EXPECT_EQ(App::I->CurrentAs<GameScreen>()->Level, 50);
}

TEST_F(ShellTest, ABrokenLevelFileGoesHomeWithAToast) {
  LaunchHome();
  // The level or picture file as served beside the real other one; nullopt: the resource is
  // missing.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"level_", "not a level"},        {"level_", ""},
      {"level_", std::nullopt},         {"level_", "level 4\nrows 5\n"},
      {"pic_", "90 0 3\n112233 445566 778899\n"}, {"pic_", "0 0 3\n112233 445566 778899\n"},
  };
  for (const auto& [file, text] : cases) {
    SCOPED_TRACE(std::string(file) + ": " + text.value_or("(missing)"));
    GameScreen::LoadText = [file = std::string(file), text = text](const std::string& path) {
      return path.find(file) != std::string::npos ? text : Resources::LoadText(path);
    };
    Log::Capture log;
    App::I->StartLevel(4, false);
    EXPECT_NE(App::I->CurrentAs<HomeScreen>(), nullptr);
    EXPECT_TRUE(log.Has(Log::Level::Error, "[Game] level 4 could not be loaded"));
  }
  GameScreen::LoadText = nullptr;
  EXPECT_EQ(ToastTexts("level").size(), std::size(cases));
}

// A failed save tells the player once per launch, however often saves fail after it.
TEST_F(ShellTest, FailedSavesToastOncePerLaunch) {
  namespace fs = std::filesystem;
  LaunchHome();
  ASSERT_TRUE(SaveManager::Save("settings"));
  fs::create_directory(SaveManager::PathTemp());
  EXPECT_FALSE(SaveManager::Save("settings"));
  EXPECT_FALSE(SaveManager::Save("tip"));
  fs::remove(SaveManager::PathTemp());
  EXPECT_TRUE(SaveManager::Save("settings"));
  fs::create_directory(SaveManager::PathTemp());
  EXPECT_FALSE(SaveManager::Save("settings"));
  EXPECT_EQ(ToastTexts("save"), std::vector<std::string>{"Your progress can't be saved right now"});
}

struct CanvasCase {
  int w, h;
  float canvasW, canvasH;
};

class CanvasTest : public AppWorld, public ::testing::WithParamInterface<CanvasCase> {};

TEST_P(CanvasTest, OneReferenceSideIsFixedAndTheOtherGrows) {
  const CanvasCase c = GetParam();
  Screen::SetSize(c.w, c.h);
  App::Launch();
  EXPECT_NEAR(App::CanvasWidth, c.canvasW, 0.5f);
  EXPECT_NEAR(App::CanvasHeight, c.canvasH, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Aspects, CanvasTest,
                         ::testing::Values(CanvasCase{1080, 1920, 1080, 1920}, CanvasCase{1440, 1920, 1440, 1920},
                                           CanvasCase{1080, 2340, 1080, 2340}, CanvasCase{540, 960, 1080, 1920}));

}  // namespace AppTest

namespace AppTest {

// Contact shots of the plain screens: MJ_APP_SHOTS=DIR writes PNGs there.
TEST_F(ShellTest, ScreenshotsOnRequest) {
  const char* dir = std::getenv("MJ_APP_SHOTS");
  if (!dir) GTEST_SKIP() << "set MJ_APP_SHOTS=DIR to write screenshots";
  std::string error;
  auto shot = [&](const std::string& name) {
    Frames(40);
    EXPECT_TRUE(Headless::Screenshot(std::string(dir) + "/" + name + ".png", error)) << error;
  };
  App::Launch();
  shot("screen_boot");
  ASSERT_TRUE(PumpUntil([] { return App::I->CurrentAs<HomeScreen>() != nullptr; }));
  shot("screen_home");
  App::I->StartLevel(1, true);
  shot("screen_story");
  App::I->ShowMap();
  shot("screen_map");
  App::I->ShowReward(3, 45);
  shot("screen_reward");
  SaveManager::Data().level = 8;
  Modals::Album();
  shot("modal_album");
  Modals::ViewMemory(2);
  shot("modal_memory");
  Modal::CloseAll();
  Modals::Shop(nullptr);
  shot("modal_shop");
  Modal::CloseAll();
  Modals::Settings();
  shot("modal_settings");
  Modal::CloseAll();
  if (!Story::Riddles().empty()) {
    SaveManager::Data().level = Story::Riddles().front().Last() + 1;
    RiddlePanel::Open(App::PendingRiddle());
    shot("modal_riddle");
    Modal::CloseAll();
    RiddlePanel::Journal();
    shot("modal_journal");
  }
}

}  // namespace AppTest

namespace AppTest {

// Whose farewell closes the story, on the shipped script's characters.
TEST_F(ShellTest, TheFinaleChoosesTheMostTrustedCharacterWithTiesToTheEarlierOne) {
  LaunchHome();
  std::vector<const Story::Character*> trusted;
  for (const auto& c : Story::Characters())
    if (c.trust) trusted.push_back(&c);
  if (trusted.size() < 2) GTEST_SKIP() << "the shipped script has fewer than two trusted characters";
  const auto a = trusted[0], b = trusted[1];
  SaveData& d = SaveManager::Data();
  auto finale = [&](int ta, int tb) {
    d.farewells.clear();
    d.trust.assign(SaveData::MaxCharacters, 0);
    d.trust[a->index] = ta;
    d.trust[b->index] = tb;
    App::I->ShowFinale();
    return d.farewells.empty() ? std::string("<none>") : d.farewells.back();
  };
  EXPECT_EQ(finale(0, 0), Story::AllFarewell);
  EXPECT_EQ(finale(12, 0), a->id);
  EXPECT_EQ(finale(11, 0), Story::AllFarewell);
  EXPECT_EQ(finale(12, 12), a->id);  // a tie goes to the earlier one
  EXPECT_EQ(finale(12, 13), b->id);

  // Every keepsake held: the guest, whatever the trust.
  if (Story::KeepsakeCount() > 0) {
    d.trustEndings.clear();
    for (int lv = 1; lv <= 50; ++lv)
      if (const Story::Level* e = Story::For(lv); e && e->trustNeed > 0) d.trustEndings.push_back(lv);
    EXPECT_EQ(finale(20, 0), Story::GuestFarewell);
  }
  // A replay adds the farewell only once.
  d.farewells.clear();
  App::I->ShowFinale();
  App::I->ShowFinale();
  EXPECT_EQ(d.farewells.size(), 1u);
}

}  // namespace AppTest

namespace AppTest {

TEST_F(ShellTest, TheShopSellsItemsForCoinsAndListsAtMostNinePacks) {
  LaunchHome();
  Modals::Shop(nullptr);
  Frames(60);  // opening the shop asks for the remote catalog; let it land, then swap in a long one
  StoreCatalog catalog;
  for (int i = 0; i < 12; ++i)
    catalog.iap.push_back({"pack" + std::to_string(i), "0.99", {Reward{ItemIds::Coin, 100 + i}}});
  StoreCatalogService::Set(catalog, "test");
  Frame();
  Node* packs = Engine::Find("[App]/Canvas/Modals/Modal Shop/Body/Packs");
  ASSERT_NE(packs, nullptr);
  EXPECT_EQ(packs->ChildCount(), 9);

  const int coins = SaveManager::Data().coins, hints = Inventory::Get(ItemIds::Hint);
  ASSERT_TRUE(Click("Modals/Modal Shop/Body/Item0/BuyItem0"));
  EXPECT_EQ(SaveManager::Data().coins, coins - Balance::ItemCost[0]);
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints + 1);
  EXPECT_EQ(Modal::Count(), 1u);  // the shop stays open
  Node* owned = Engine::Find("[App]/Canvas/Modals/Modal Shop/Body/Item0/Owned");
  EXPECT_EQ(owned->GetComponent<Label>()->text, "Owned " + std::to_string(hints + 1));

  SaveManager::Data().coins = 10;
  ASSERT_TRUE(Click("Modals/Modal Shop/Body/Item1/BuyItem1"));
  EXPECT_EQ(ToastTexts("coins"), std::vector<std::string>{"Not enough coins"});
  EXPECT_EQ(SaveManager::Data().coins, 10);

  StoreCatalogService::Set(StoreCatalog{}, "test");
  Frame();
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Modal Shop/Body/Packs/Text"), nullptr);
  EXPECT_EQ(Modals::RewardLabel({Reward{ItemIds::Coin, 1500}, Reward{ItemIds::Hint, 2}}), "1,500 + Hint x2");
}

TEST_F(ShellTest, LogOutNeedsTwoPressesWithinThreeSeconds) {
  LaunchHome();
  Modals::Settings();
  Frame();
  Node* logout = Engine::Find("[App]/Canvas/Modals/Modal Settings/Body/Logout");
  ASSERT_NE(logout, nullptr);
  ASSERT_TRUE(Click("Modals/Modal Settings/Body/Logout"));
  EXPECT_EQ(Ui::Label(logout)->text, "Tap again to log out");
  Frames(300);  // 5 s later: only arms again
  ASSERT_TRUE(Click("Modals/Modal Settings/Body/Logout"));
  EXPECT_NE(App::I->CurrentAs<HomeScreen>(), nullptr);
  Log::Capture log;
  ASSERT_TRUE(Click("Modals/Modal Settings/Body/Logout"));
  // Logging out restarts the online start-up, which signs in afresh and ends on the home screen
  // again. The old session's "signed_out" notice races the restart, which drops what is still
  // queued, so only the restart itself is asserted. Under load the sign-out and the new sign-in
  // can arrive in one frame, so the boot screen may never be drawn.
  EXPECT_TRUE(PumpUntil([&] {
    return log.Has("[KestrelSDK] direct stand-in configured") && log.Has("[Boot] login state: signed_in") &&
           log.Has("[Boot] ready") && App::I->CurrentAs<HomeScreen>() != nullptr;
  }, 5000));
}

TEST_F(ShellTest, ReplayPrologueClearsTheFlag) {
  LaunchHome();
  SaveManager::Data().seenPrologue = true;
  Modals::Settings();
  Frame();
  ASSERT_TRUE(Click("Modals/Modal Settings/Body/Prologue"));
  EXPECT_FALSE(SaveManager::Data().seenPrologue);
  EXPECT_EQ(ToastTexts("pro"), std::vector<std::string>{"The prologue plays before Level 1"});
}

}  // namespace AppTest

namespace AppTest {

// A pending door: Continue opens it in the shell's frame, the right answer takes the close button
// away, and "Open the Door!" hands the riddle back to the controller, which goes on to the level.
// The shipped script's first door with all its levels cleared, solved or not.
void ReachFirstDoor(bool solved) {
  const Story::Riddle& riddle = Story::Riddles().front();
  SaveData& d = SaveManager::Data();
  d.level = riddle.Last() + 1;
  d.riddlesSolved.clear();
  if (solved) d.riddlesSolved.push_back(riddle.id);
}

TEST_F(ShellTest, ContinueOpensThePendingDoorAndOpeningItGoesOn) {
  LaunchHome();
  if (Story::Riddles().empty()) GTEST_SKIP() << "the shipped script has no riddles";
  const Story::Riddle& riddle = Story::Riddles().front();
  ReachFirstDoor(false);
  ASSERT_EQ(App::PendingRiddle(), &riddle);
  App::I->ShowReward(riddle.Last(), 10);
  // The main button, wherever the reward screen's layout puts it, once the reveal, the outro
  // lines (a tap each) and the clue have passed.
  std::function<Node*(Node*)> findNext = [&](Node* n) -> Node* {
    if (!n || n->name == "Next") return n;
    for (const auto& child : n->Children())
      if (Node* found = findNext(child.get())) return found;
    return nullptr;
  };
  Node* next = nullptr;
  for (int i = 0; i < 1200 && !next; ++i) {
    if (i % 30 == 29) Headless::Tap({Screen::width / 2.f, Screen::height / 2.f});
    Frame();
    next = findNext(Engine::Find("[App]/Canvas/Screens/Reward"));
  }
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetComponentInChildren<Label>()->text, "Solve the Riddle!");

  App::I->Continue();
  Frames(30);
  const std::string door = "Modals/Riddle " + std::to_string(riddle.id);
  ASSERT_NE(Engine::Find("[App]/Canvas/" + door), nullptr);
  ASSERT_EQ(Modal::Count(), 1u);
  EXPECT_TRUE(Modal::Top()->Dismissable);
  Node* close = Engine::Find("[App]/Canvas/" + door + "/Body/Close");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->ActiveSelf());

  const std::vector<int> order = RiddlePanel::Order(riddle);
  int right = -1;
  for (size_t i = 0; i < order.size(); ++i)
    if (riddle.options[static_cast<size_t>(order[i])].text == riddle.answer) right = static_cast<int>(i);
  ASSERT_GE(right, 0);
  ASSERT_TRUE(Click(door + "/Body/Answers/Answer" + std::to_string(right)));
  EXPECT_TRUE(App::Solved(&riddle));
  EXPECT_FALSE(Modal::Top()->Dismissable);
  EXPECT_FALSE(close->ActiveSelf());  // no close button on a dialog that may not be dismissed
  Headless::PressBack();
  Frame();
  EXPECT_EQ(Modal::Count(), 1u);  // the back key cannot close it either

  Frames(70);  // the reveal's pause
  ASSERT_TRUE(Click(door + "/Body/Answers/OpenDoor"));
  Frames(30);
  EXPECT_EQ(Modal::Count(), 0u);
  EXPECT_EQ(App::I->CurrentAs<RewardScreen>(), nullptr);  // the controller went on
  EXPECT_EQ(App::PendingRiddle(), nullptr);
}

// With the door solved, Continue goes on to the next level instead.
TEST_F(ShellTest, ContinueWithNoPendingDoorStartsTheLevel) {
  LaunchHome();
  if (Story::Riddles().empty()) GTEST_SKIP() << "the shipped script has no riddles";
  ReachFirstDoor(true);
  App::I->Continue();
  Frames(2);
  EXPECT_EQ(Modal::Count(), 0u);
  EXPECT_TRUE(App::I->CurrentAs<GameScreen>() || Engine::Find("[App]/Canvas/Screens/Story"));
}

TEST_F(ShellTest, TheBackKeyClosesTheGiftCodePanelBeforeAnythingElse) {
  LaunchHome();
  Frame();  // the home screen builds itself when it starts
  ASSERT_TRUE(Click("Screens/Home/Safe/GiftCode"));
  if (!GiftCodePanel::open) GTEST_SKIP() << "no gift-code panel template";
  Headless::PressBack();
  Frames(30);
  EXPECT_EQ(GiftCodePanel::open, nullptr);
  EXPECT_EQ(Modal::Top(), nullptr);  // not the quit dialog
}

// Over a dialog the panel still takes the key first; the dialog beneath stays.
TEST_F(ShellTest, TheBackKeyClosesTheGiftCodePanelBeforeTheDialogBeneath) {
  LaunchHome();
  Modals::Settings();
  Frames(30);
  Modal* settings = Modal::Top();
  ASSERT_NE(settings, nullptr);
  GiftCodePanel::Open();
  if (!GiftCodePanel::open) GTEST_SKIP() << "no gift-code panel template";
  Frames(2);
  Headless::PressBack();
  Frame();
  EXPECT_EQ(GiftCodePanel::BackHandledFrame, Time::frameCount);
  Frames(30);
  EXPECT_EQ(GiftCodePanel::open, nullptr);
  EXPECT_EQ(Modal::Top(), settings);
  EXPECT_FALSE(settings->Closing());
  Headless::PressBack();  // now the dialog's turn
  Frames(30);
  EXPECT_EQ(Modal::Top(), nullptr);
}

// The shell's reset forgets the panel, so a stale frame number cannot swallow a later back key.
TEST_F(ShellTest, ResetForgetsTheGiftCodePanel) {
  LaunchHome();
  GiftCodePanel::Open();
  if (!GiftCodePanel::open) GTEST_SKIP() << "no gift-code panel template";
  GiftCodePanel::BackHandledFrame = Time::frameCount;
  App::Reset();
  EXPECT_EQ(GiftCodePanel::open, nullptr);
  EXPECT_EQ(GiftCodePanel::BackHandledFrame, -1);
}

}  // namespace AppTest

namespace AppTest {

TEST_F(ShellTest, TheGalleryShowsWonLevelsAwakeAndTheRestLocked) {
  LaunchHome();
  const std::string grid = "[App]/Canvas/Modals/Modal Portrait Gallery/Body/Grid/Viewport/Content/";
  struct Case {
    int saved;
    int awake;
  };
  for (const Case& c : {Case{1, 0}, Case{51, 50}, Case{4, 3}}) {
    SaveManager::Data().level = c.saved;
    Modals::Album();
    int awake = 0;
    for (int L = 1; L <= 50; ++L) {
      Node* tile = Engine::Find(grid + "Memory" + std::to_string(L));
      ASSERT_NE(tile, nullptr) << L;
      awake += tile->Find("Face/Lock") ? 0 : 1;
    }
    EXPECT_EQ(awake, c.awake) << c.saved;
    Modal::CloseAll();
    Frame();
  }
  // A locked tile refuses; an awakened one opens its portrait on top.
  SaveManager::Data().level = 3;
  Modals::Album();
  Frame();
  ASSERT_TRUE(Click("Modals/Modal Portrait Gallery/Body/Grid/Viewport/Content/Memory3"));
  EXPECT_EQ(Modal::Count(), 1u);
  ASSERT_TRUE(Click("Modals/Modal Portrait Gallery/Body/Grid/Viewport/Content/Memory1"));
  EXPECT_EQ(Modal::Count(), 2u);
}

}  // namespace AppTest

namespace AppTest {

// The coin toast reaches the toast host through the shell's start-up: gains merge into one toast.
TEST_F(ShellTest, CoinGainsMergeIntoOneToast) {
  LaunchHome();
  ASSERT_TRUE(Inventory::Grant({Reward{ItemIds::Coin, 30}}, "test"));
  Frame();
  ASSERT_TRUE(Inventory::Grant({Reward{ItemIds::Coin, 50}}, "test"));
  Frame();
  ASSERT_TRUE(ToastHost::HasInstance());
  std::vector<std::string> coinToasts;
  for (const auto& e : ToastHost::Instance()->Visible())
    if (e->options.mergeKey == "coin") coinToasts.push_back(e->text);
  for (const auto& e : ToastHost::Instance()->Queued())
    if (e->options.mergeKey == "coin") coinToasts.push_back(e->text);
  EXPECT_EQ(coinToasts, std::vector<std::string>{"coin +80"});
}

}  // namespace AppTest
