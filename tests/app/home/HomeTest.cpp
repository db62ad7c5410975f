/*
 * Checks what the home screen shows for a given save, window shape and set of art. Most tests
 * launch first, then write the save's data directly and call ShowHome, which builds the screen
 * again from it; the wallet test instead expects the live screen to follow changes by itself.
 * Results are read from nodes found by path under the home screen. Window size, canvas height and
 * the art loader are shared by the whole program, so they have to be set before the screen that
 * uses them is built.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/App.h"
#include "app/HomeScreen.h"
#include "app/MapScreen.h"
#include "app/Modal.h"
#include "app/Scenery.h"
#include "app/fx/Ambient.h"
#include "core/Balance.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/Texture.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/SaveManager.h"
#include "story/Story.h"
#include "story/riddle/RiddlePanel.h"
#include "story/screen/LivePortrait.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

namespace {

const std::string HomePath = "[App]/Canvas/Screens/Home/Safe/";
// Joins the parts of the ribbon's text: one UTF-8 character with two spaces on either side.
const std::string Dot = "  \xC2\xB7  ";

Node* HomeNode(const std::string& path) { return Engine::Find(HomePath + path); }

std::string LabelOf(const std::string& path) {
  Node* n = HomeNode(path);
  Label* l = n ? Ui::Label(n) : nullptr;
  return l ? l->text : "<none>";
}

std::string RibbonText() {
  Node* ribbon = HomeNode("LevelRibbon");
  Label* l = ribbon ? Ui::RibbonText(ribbon) : nullptr;
  return l ? l->text : "<none>";
}

LivePortrait* StagePortrait() {
  Node* stage = HomeNode("Stage");
  return stage ? stage->GetComponentInChildren<LivePortrait>(true) : nullptr;
}

}  // namespace

class HomeTest : public AppWorld {
 protected:
  void TearDown() override {
    // The loader goes before the reset, so nothing looked up afterwards can come from this test's
    // pictures.
    Ui::LoadSprite = nullptr;
    Ui::Reset();  // art looked up (or missed) stays cached
    AppWorld::TearDown();
  }
  // The home screen rebuilt from the save as it is now.
  void ShowHome() {
    App::I->ShowHome();
    Frames(2);
    ASSERT_NE(App::I->CurrentAs<HomeScreen>(), nullptr);
  }
};

struct StageCase {
  int windowW, windowH;
  float canvasH;  // 0: the canvas the window's aspect gives
  // Expected height of the stage, in canvas units.
  float stage;
  float insetBottom = 0, insetTop = 0;  // window pixels outside the safe area
};

class HomeStageTest : public HomeTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(HomeStageTest, TheStageTakesWhatTheCanvasLeavesWithinItsLimits) {
  const StageCase c = GetParam();
  Screen::SetSize(c.windowW, c.windowH);
  Screen::insetBottom = c.insetBottom;
  Screen::insetTop = c.insetTop;
  LaunchHome();
  // Set between the launch and the rebuild, so the screen that ShowHome builds is the one that
  // sees it.
  if (c.canvasH > 0) App::CanvasHeight = c.canvasH;
  ShowHome();
  Node* stage = HomeNode("Stage");
  ASSERT_NE(stage, nullptr);
  EXPECT_FLOAT_EQ(stage->sizeDelta.y, c.stage);
  // The stage lies 440 plus half its height below its anchor: 520 gives -700 and 1000 gives -940.
  // With a centred pivot its top edge stays put while the height changes.
  EXPECT_FLOAT_EQ(stage->anchoredPosition.y, -440 - c.stage / 2);
  Node* frame = HomeNode("Stage/Frame");
  ASSERT_NE(frame, nullptr);
  // The frame is 40 wider than the stage up to a cap of 1000: a stage of 520 gives 560, one of
  // 1000 stops at 1000 instead of 1040. The height has no such cap.
  EXPECT_FLOAT_EQ(frame->sizeDelta.x, std::min(c.stage + 40, 1000.f));
  EXPECT_FLOAT_EQ(frame->sizeDelta.y, c.stage + 20);
  // The portrait fits its box inside the frame.
  LivePortrait* portrait = StagePortrait();
  ASSERT_NE(portrait, nullptr);
  const Vector2 size = portrait->GetNode()->sizeDelta;
  // Upper limits only: a stage of 520 leaves a box of 500 by 460, and the width never passes 940.
  // The half unit allows for rounding.
  EXPECT_LE(size.x, std::min(c.stage - 20, 940.f) + 0.5f);
  EXPECT_LE(size.y, c.stage - 60 + 0.5f);
}

// The expected heights fit the canvas height less the insets and 1240, held between 520 and 1000.
// So 1600 leaves 360 and is raised to 520, 2000 leaves 760, 3000 leaves 1760 and is cut to 1000,
// and 2340 with insets of 68 and 120 leaves 912.
INSTANTIATE_TEST_SUITE_P(Canvases, HomeStageTest,
                         ::testing::Values(StageCase{1080, 1920, 1600, 520}, StageCase{1080, 2000, 0, 760},
                                           StageCase{1080, 3000, 0, 1000},
                                           // A notched phone: the stage gives up the insets.
                                           StageCase{1080, 2340, 0, 912, 68, 120}));

TEST_F(HomeTest, AFreshSaveShowsTheFirstPortraitAsASilhouetteToPlay) {
  LaunchHome();
  Frames(2);
  LivePortrait* portrait = StagePortrait();
  ASSERT_NE(portrait, nullptr);
  EXPECT_TRUE(portrait->silhouette);
  EXPECT_FALSE(portrait->AutoFaces);
  Node* unknown = HomeNode("Stage/Unknown");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->GetComponent<Label>()->text, "?");
  EXPECT_EQ(LabelOf("Play"), "PLAY");
  EXPECT_EQ(RibbonText(), "Level 1" + Dot + Story::NameOf(1));
  // A search from position 0 can match only at the start, so this tests the prefix and holds for
  // any version number.
  EXPECT_EQ(HomeNode("Version")->GetComponent<Label>()->text.rfind("v", 0), 0u);
  for (const char* menu : {"MAP", "GALLERY", "SHOP", "SETTINGS"}) EXPECT_EQ(LabelOf(menu), menu);
  for (const char* small : {"GiftCode", "Journal", "Wallet"}) EXPECT_NE(HomeNode(small), nullptr) << small;
  // Without art: the drawn title and the drawn sky, behind everything the screen built.
  EXPECT_NE(HomeNode("Title"), nullptr);
  EXPECT_EQ(HomeNode("Logo"), nullptr);
  Node* home = Engine::Find("[App]/Canvas/Screens/Home");
  const char* backdrop[] = {"Sky", "Moon", "Candle", "Ambient"};
  // Exact slots 0 to 3, so a node slipped in before or between these fails the check.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(home->GetChild(i)->name, backdrop[i]);
  EXPECT_NE(home->GetChild(3)->GetComponent<Ambient>(), nullptr);
}

TEST_F(HomeTest, ArtPicturesReplaceTheDrawnBackdropAndLogo) {
  // Forgets earlier lookups, misses included, so that the loader set below is asked for the
  // pictures.
  Ui::Reset();
  // A picture twice as wide as high for "bg"; none for "bg_home".
  const auto wide = Sprite::Create(Texture::Create(200, 100), Rect(0, 0, 200, 100));
  Ui::LoadSprite = [wide](const std::string& path) -> Ui::SpritePtr {
    if (path == "Art/bg") return wide;
    if (path == "Art/logo") return TexGen::Disc();
    return nullptr;
  };
  LaunchHome();
  Frames(3);
  Node* home = Engine::Find("[App]/Canvas/Screens/Home");
  Node* bg = home->Find("Background");
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->GetComponent<Image>()->sprite, wide);
  EXPECT_EQ(home->Find("Sky"), nullptr);
  EXPECT_EQ(home->Find("Veil"), nullptr);
  // Kept at its aspect while covering the whole screen.
  const Vector2 screen = home->Size(), size = bg->Size();
  // Covering at a fixed aspect makes one side overhang: a screen of 1080 by 1920, for example,
  // needs a picture of 3840 by 1920. The centre check below keeps that overhang equal on the left
  // and right.
  EXPECT_NEAR(size.x / size.y, 2.f, 0.01f);
  EXPECT_GE(size.x + 0.5f, screen.x);
  EXPECT_GE(size.y + 0.5f, screen.y);
  EXPECT_NEAR(bg->GetRect().center().x, 0, 0.5f);
  Node* logo = HomeNode("Logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_TRUE(logo->GetComponent<Image>()->preserveAspect);
  EXPECT_EQ(logo->sizeDelta, Vector2(940, 360));
  EXPECT_EQ(HomeNode("Title"), nullptr);

  // Away from home the picture is veiled.
  Node* host = Ui::Rect("Host", App::I->ScreenLayer());
  host->Stretch();
  // False builds the backdrop for a screen other than home, the case that adds the veil.
  Scenery::Build(host, false);
  Node* veil = host->Find("Veil");
  ASSERT_NE(veil, nullptr);
  EXPECT_EQ(veil->GetComponent<Image>()->color, Ui::A(Theme::Night, 0.35f));
  EXPECT_EQ(host->GetChild(0)->name, "Background");
}

TEST_F(HomeTest, AllClearedShowsLevelFiftyAwakeAndLeadsToTheMap) {
  LaunchHome();
  // One past the last level means all are cleared. The riddles have to be marked solved too, or
  // one whose levels are done would still be pending and Play would read SOLVE.
  SaveManager::Data().level = Balance::Levels + 1;
  for (const auto& r : Story::Riddles()) SaveManager::Data().riddlesSolved.push_back(r.id);
  ShowHome();
  LivePortrait* portrait = StagePortrait();
  ASSERT_NE(portrait, nullptr);
  // The saved level lies past the last portrait, so the screen has to fall back to the last one.
  EXPECT_EQ(portrait->GetNode()->name, "Portrait " + LivePortrait::Key(Balance::Levels));
  EXPECT_TRUE(portrait->AutoFaces);
  EXPECT_FALSE(portrait->silhouette);
  EXPECT_EQ(HomeNode("Stage/Unknown"), nullptr);
  for (Label* l : HomeNode("Stage")->GetComponentsInChildren<Label>(true)) EXPECT_NE(l->text, "?");
  EXPECT_EQ(LabelOf("Play"), "MAP");
  EXPECT_EQ(RibbonText(), "Level 50" + Dot + Story::NameOf(50) + Dot + "all awake!");
  ASSERT_TRUE(Click("Screens/Home/Safe/Play"));
  Frame();
  EXPECT_NE(App::I->CurrentAs<MapScreen>(), nullptr);
}

TEST_F(HomeTest, APendingRiddleAsksToSolveItsDoor) {
  ASSERT_FALSE(Story::Riddles().empty());
  LaunchHome();
  const Story::Riddle& riddle = Story::Riddles().front();
  // A riddle comes due once the level is past its last one and its id is not among the solved.
  SaveManager::Data().level = riddle.Last() + 1;
  ShowHome();
  // Compares addresses: the pending riddle must be the entry in the story's own list, not an equal
  // copy.
  ASSERT_EQ(App::PendingRiddle(), &riddle);
  EXPECT_EQ(LabelOf("Play"), "SOLVE");
  EXPECT_EQ(RibbonText(), "A riddle door awaits: " + RiddlePanel::RoomName(riddle));
  EXPECT_TRUE(StagePortrait()->silhouette);
}

// The door answered from home: once its dialog is gone, home offers the next level.
TEST_F(HomeTest, SolvingTheDoorFromHomeLeavesHomeOfferingTheNextLevel) {
  ASSERT_FALSE(Story::Riddles().empty());
  LaunchHome();
  const Story::Riddle& riddle = Story::Riddles().front();
  SaveManager::Data().level = riddle.Last() + 1;
  ShowHome();
  ASSERT_TRUE(Click("Screens/Home/Safe/Play"));
  Frames(30);
  const std::string door = "Modals/Riddle " + std::to_string(riddle.id);
  // Maps each shown position to an option's index. If the order is 2, 0, 1 and option 0 holds the
  // answer, the loop sets right to 1 and Answer1 is tapped.
  const std::vector<int> order = RiddlePanel::Order(riddle);
  int right = -1;
  for (size_t i = 0; i < order.size(); ++i)
    if (riddle.options[size_t(order[i])].text == riddle.answer) right = int(i);
  ASSERT_TRUE(Click(door + "/Body/Answers/Answer" + std::to_string(right)));
  Frames(70);  // the reveal's pause
  ASSERT_TRUE(Click(door + "/Body/Answers/OpenDoor"));
  Frames(30);
  ASSERT_EQ(Modal::Count(), 0u);
  ASSERT_NE(App::I->CurrentAs<HomeScreen>(), nullptr);
  EXPECT_EQ(LabelOf("Play"), "PLAY");
  EXPECT_EQ(RibbonText(), "Level " + std::to_string(App::Level()) + Dot + Story::NameOf(App::Level()));
}

TEST_F(HomeTest, TheWalletFollowsItemsAndASaveReplacedFromTheCloud) {
  LaunchHome();
  Frames(2);
  // This pointer is kept for the later checks, so updates have to reach the existing label, not
  // one on a rebuilt screen.
  Label* coins = HomeNode("Wallet/Coins")->GetComponent<Label>();
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(coins->text, Ui::Num(SaveManager::Data().coins));

  ASSERT_TRUE(Inventory::Grant({{ItemIds::Coin, 1234}}, "test"));
  // No frame runs in between, so the grant has to update the label before it returns.
  EXPECT_EQ(coins->text, Ui::Num(SaveManager::Data().coins));

  SaveData cloud = SaveManager::Data();
  cloud.coins = 1234567;
  cloud.level = 2;
  SaveManager::ReplaceAll(cloud, "cloud", true);
  EXPECT_EQ(coins->text, "1,234,567");
  EXPECT_EQ(RibbonText(), "Level 2" + Dot + Story::NameOf(2));

  // Once home is gone it no longer listens.
  const size_t items = Inventory::Changed.Count(), replaced = SaveManager::Replaced.Count();
  // The counts were taken while home was still current. Each must end one lower, since a handler
  // left behind would be called for a screen that is gone.
  App::I->ShowMap();
  Frames(2);
  EXPECT_EQ(Inventory::Changed.Count(), items - 1);
  EXPECT_EQ(SaveManager::Replaced.Count(), replaced - 1);
}

}  // namespace AppTest
