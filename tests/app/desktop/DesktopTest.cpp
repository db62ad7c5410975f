// The desktop player's shell: Ctrl+Z and H press the item buttons on the game screen, only when
// nothing else has the game's attention, and leaving the window pauses a level in play.
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/GameIcon.h"
#include "app/GameScreen.h"
#include "app/HomeScreen.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/audio/AudioMixer.h"
#include "engine/headless/Headless.h"
#include "engine/sdl/WindowIcon.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/SaveManager.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

// Level 1 from the fixture, whose stored solution starts 0:0,0.
class DesktopTest : public AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    g = StartFixtureLevel("level_fixture.txt");
    ASSERT_NE(g, nullptr);
  }
  void CtrlZ() {
    Headless::KeyDown(Key::Ctrl);
    Headless::PressKey(Key::Z);
    Frame();
    Headless::KeyUp(Key::Ctrl);
    Frame();
  }
  void H() {
    Headless::PressKey(Key::H);
    Frame();
  }
  static bool Open(const std::string& title) { return Engine::Find("[App]/Canvas/Modals/Modal " + title) != nullptr; }
  GameScreen* g = nullptr;
};

TEST_F(DesktopTest, CtrlZRewindsLikeTheButtonAndAnEmptySlotOffersMore) {
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  Settle();
  const int items = Inventory::Get(ItemIds::Undo);
  Headless::PressKey(Key::Z);  // Z alone is no shortcut
  Frame();
  EXPECT_EQ(g->Moves().size(), 1u);
  CtrlZ();
  EXPECT_TRUE(g->Moves().empty());
  EXPECT_EQ(Inventory::Get(ItemIds::Undo), items - 1);

  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  Settle();
  SaveManager::Data().items[1] = 0;
  CtrlZ();
  EXPECT_EQ(g->Moves().size(), 1u);
  EXPECT_TRUE(Open("Rewind")) << "the buy-item dialog, as the empty button opens";
}

TEST_F(DesktopTest, HAsksPipForAHint) {
  const int hints = Inventory::Get(ItemIds::Hint);
  Headless::KeyDown(Key::Ctrl);  // Ctrl+H is not H
  H();
  Headless::KeyUp(Key::Ctrl);
  Frame();
  EXPECT_EQ(g->HintMark(), nullptr);
  H();
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints - 1);
  EXPECT_NE(g->HintMark(), nullptr);
}

TEST_F(DesktopTest, ShortcutsWaitWhileADialogIsOpenOrAPointerIsDown) {
  const int hints = Inventory::Get(ItemIds::Hint);
  ASSERT_NE(Modals::Pause(g), nullptr);
  H();
  CtrlZ();
  EXPECT_EQ(Modal::Count(), 1u) << "no item dialog over the pause";
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints);
  Modal::CloseAll();
  Frames(30);

  // A jar in the player's hand.
  Headless::Down(CellPoint(g->R->Board.Get(0).X, g->R->Board.Get(0).Y));
  H();
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints);
  Headless::Up(CellPoint(g->R->Board.Get(0).X, g->R->Board.Get(0).Y));
  Frame();
  H();
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints - 1);

  // Other screens have no items.
  App::I->ShowHome();
  Frame();
  H();
  CtrlZ();
  EXPECT_EQ(Modal::Top(), nullptr);
}

TEST_F(DesktopTest, LeavingTheWindowPausesTheLevelAndSilencesTheSound) {
  Engine::NotifyPause(true);
  EXPECT_TRUE(Open("Paused"));
  EXPECT_TRUE(AudioMixer::Paused());
  Engine::NotifyPause(false);
  EXPECT_FALSE(AudioMixer::Paused());
  EXPECT_TRUE(Open("Paused")) << "the player resumes from the dialog";
  Modal::CloseAll();
  Frames(30);

  // Over another dialog: that dialog stays alone.
  Modals::Stuck(g);
  Engine::NotifyPause(true);
  Engine::NotifyPause(false);
  EXPECT_EQ(Modal::Count(), 1u);
  EXPECT_FALSE(Open("Paused"));
  Modal::CloseAll();
  Frames(30);

  // Away from a level nothing opens.
  App::I->ShowHome();
  Frame();
  Engine::NotifyPause(true);
  EXPECT_EQ(Modal::Top(), nullptr);
  Engine::NotifyPause(false);
}

TEST_F(DesktopTest, TheWindowWearsTheGamesIcon) {
  ASSERT_TRUE(WindowIcon::Painter);
  EXPECT_EQ(WindowIcon::Painter(WindowIcon::Size), GameIcon::Paint(WindowIcon::Size));
}

}  // namespace AppTest
