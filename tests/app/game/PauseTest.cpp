// The pause dialog holds the round: no ticks, no win, no checks, no hint handed over, and the
// screen's own timers (tips, hint ghost) stand still until it closes.
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/Modals.h"
#include "app/PieceView.h"
#include "app/RewardScreen.h"
#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/headless/Headless.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

namespace {

constexpr const char* PlayPath = "[App]/Canvas/Screens/Game/Safe/Play/";

}  // namespace

// Level 1 from the fixture: its first stored move drains for seconds, its last one wins.
class PauseTest : public AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    g = StartFixtureLevel("level_fixture.txt");
    ASSERT_NE(g, nullptr);
  }
  void OpenPause() {
    ASSERT_TRUE(Click("Screens/Game/Safe/Pause"));
    ASSERT_NE(Engine::Find("[App]/Canvas/Modals/Modal Paused"), nullptr);
  }
  GameScreen* g = nullptr;
};

TEST_F(PauseTest, TheSandStandsStillBehindPauseAndGoesOnWhereItStopped) {
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  Frames(6);  // draining
  OpenPause();
  const int ticks = g->R->Ticks, grains = g->R->Sand.Grains();
  const float idle = g->IdleFor();
  Frames(120);
  EXPECT_EQ(g->R->Ticks, ticks);
  EXPECT_EQ(g->R->Sand.Grains(), grains);
  EXPECT_EQ(g->IdleFor(), idle);
  ASSERT_TRUE(Click("Modals/Modal Paused/Body/Resume"));
  Frames(3);
  EXPECT_GT(g->R->Ticks, ticks);
  EXPECT_LT(g->R->Sand.Grains(), grains);
}

TEST_F(PauseTest, ALevelIsNeverWonBehindPause) {
  const auto solution = g->Data.Solution;
  for (size_t i = 0; i + 1 < solution.size(); ++i) {
    Settle();
    ASSERT_TRUE(g->BotMove(solution[i]));
  }
  Settle();
  ASSERT_TRUE(g->BotMove(solution.back()));
  Frame();
  OpenPause();
  Frames(1200);
  EXPECT_FALSE(g->Finished);
  EXPECT_EQ(App::I->CurrentAs<GameScreen>(), g);
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Modal Paused"), nullptr);
  ASSERT_TRUE(Click("Modals/Modal Paused/Body/Resume"));
  ASSERT_TRUE(PumpUntil([this] { return g->Finished; }, 20000, false));
  // Won: there is nothing left to pause, and the reward screen follows.
  EXPECT_EQ(Modals::Pause(g), nullptr);
  EXPECT_TRUE(PumpUntil([] { return App::I->CurrentAs<RewardScreen>() != nullptr; }, 60));
}

TEST_F(PauseTest, TheTipsAndTheHintGhostWaitBehindPause) {
  g->UseItem(0);  // on the stored solution: the ghost at once
  ASSERT_NE(g->HintMark(), nullptr);
  Frames(10);
  Node* tip = Engine::Find(std::string(PlayPath) + "IceTip");
  Node* pip = Engine::Find(std::string(PlayPath) + "Tutorial/Pip");
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(pip, nullptr);
  OpenPause();
  const float ghostAlpha = g->HintMark()->GetComponent<CanvasGroup>()->alpha;
  const Vector2 pipAt = pip->anchoredPosition;
  Frames(600);  // longer than the seal tip is shown
  EXPECT_NE(Engine::Find(std::string(PlayPath) + "IceTip"), nullptr);
  EXPECT_EQ(tip->GetComponent<CanvasGroup>()->alpha, 1.f);
  EXPECT_EQ(g->HintMark()->GetComponent<CanvasGroup>()->alpha, ghostAlpha);
  EXPECT_EQ(pip->anchoredPosition, pipAt);
  ASSERT_TRUE(Click("Modals/Modal Paused/Body/Resume"));
  Frames(480);
  EXPECT_EQ(Engine::Find(std::string(PlayPath) + "IceTip"), nullptr);
}

TEST_F(PauseTest, AJarHeldWhenPauseOpensIsPutBackAndMakesNoMove) {
  Headless::Down(CellPoint(0, 1));
  Headless::Move(CellPoint(0, 0));
  Frame();
  ASSERT_TRUE(g->ViewOf(0)->Lifted());
  ASSERT_NE(Modals::Pause(g), nullptr);  // the back key, or the window losing focus
  Headless::Up(CellPoint(0, 0));
  Frames(5);
  EXPECT_FALSE(g->ViewOf(0)->Lifted());
  EXPECT_TRUE(g->Moves().empty());
}

TEST_F(PauseTest, AHintFoundWhilePausedIsShownOnlyAfterResume) {
  ASSERT_TRUE(g->BotMove(Step{3, 3, 4}));  // off the stored solution: the worker searches
  Settle();
  const int hints = Inventory::Get(ItemIds::Hint);
  g->UseItem(0);
  OpenPause();
  ASSERT_TRUE(PumpUntil([this] { return !g->HintRunning(); }, 5000));
  Frames(5);
  EXPECT_EQ(g->HintMark(), nullptr);
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints);
  ASSERT_TRUE(Click("Modals/Modal Paused/Body/Resume"));
  Frame();
  EXPECT_NE(g->HintMark(), nullptr);
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints - 1);
}

}  // namespace AppTest
