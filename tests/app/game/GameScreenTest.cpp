#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/PieceView.h"
#include "app/HomeScreen.h"
#include "app/RewardScreen.h"
#include "core/Balance.h"
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/headless/Headless.h"
#include "engine/Image.h"
#include "look/Theme.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/SaveManager.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

// Level 1 served from the fixture: four jars (0 and 1 free, 2 sealed with 2, 3 a small jar on the
// bottom row between two stones), limit 12, solution 0:0,0 1:0,0 2:0,0 3:2,0.
class GameTest : public AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    g = StartFixtureLevel("level_fixture.txt");
    ASSERT_NE(g, nullptr);
  }
  // Shuffles the small jar along the bottom row without draining anything.
  void Shuffle(int times) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(g->BotMove(Step{3, g->R->Board.Get(3).X == 2 ? 3 : 2, 4}));
  }
  std::string Text(const std::string& path) const {
    Node* n = Engine::Find("[App]/Canvas/Screens/Game/" + path);
    Label* l = n ? n->GetComponent<Label>() : nullptr;
    return l ? l->text : "<missing>";
  }
  GameScreen* g = nullptr;
};

TEST_F(GameTest, PlaysToAWinByTouchesAndPaysTheCoins) {
  const int coinsBefore = SaveManager::Data().coins;
  const int runs = SaveManager::Data().runsPlayed;
  EXPECT_EQ(runs, 1);
  ASSERT_NE(g->Tutorial(), nullptr);
  const auto solution = g->Data.Solution;
  for (size_t i = 0; i < solution.size(); ++i) {
    Settle();
    DragStep(solution[i]);
    ASSERT_EQ(g->Moves().size(), i + 1);
    EXPECT_EQ(g->Moves().back(), solution[i]) << g->Moves().back().ToString();
    EXPECT_EQ(g->Tutorial(), nullptr);
  }
  ASSERT_TRUE(PumpUntil([this] { return g->Finished; }, 20000, false));
  EXPECT_EQ(g->GrantedCoins(), Balance::WinCoins(1));
  EXPECT_EQ(SaveManager::Data().coins, coinsBefore + Balance::WinCoins(1));
  EXPECT_EQ(SaveManager::Data().level, 2);
  // Written to disk with the win.
  std::ifstream saved(SaveManager::PathMain());
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("\"coins\":" + std::to_string(coinsBefore + Balance::WinCoins(1))), std::string::npos);
  ASSERT_TRUE(PumpUntil([] { return App::I->CurrentAs<RewardScreen>() != nullptr; }, 60));
  EXPECT_EQ(App::I->CurrentAs<RewardScreen>()->Coins(), Balance::WinCoins(1));
  EXPECT_EQ(App::I->CurrentAs<RewardScreen>()->Level(), 1);
}

TEST_F(GameTest, AReplayOfAClearedLevelPaysAThird) {
  SaveManager::Data().level = 5;
  const int before = SaveManager::Data().coins;
  for (const Step& s : g->Data.Solution) {
    Settle();
    ASSERT_TRUE(g->BotMove(s));
  }
  ASSERT_TRUE(PumpUntil([this] { return g->Finished; }, 20000, false));
  EXPECT_EQ(SaveManager::Data().coins, before + Balance::WinCoins(1) / 3);
  EXPECT_EQ(SaveManager::Data().level, 5);
}

TEST_F(GameTest, TouchesOnNothingDoNothingAndASealedJarSaysHowManyJarsAreLeft) {
  const float cell = g->Cell();
  Headless::Tap(BoardPoint({-10, 10}));       // outside the board
  Headless::Tap(CellPoint(0, 4));             // a stone
  Headless::Tap(CellPoint(0, 0));             // an empty cell
  Frame();
  EXPECT_TRUE(toasts.empty());
  (void)cell;
  Headless::Tap(CellPoint(3, 3));  // the jar sealed with 2
  Frame();
  ASSERT_EQ(ToastTexts("ice").size(), 1u);
  EXPECT_EQ(ToastTexts("ice")[0], "Sealed! Fill 2 more jars to melt the wax.");
  EXPECT_TRUE(g->Moves().empty());

  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  ASSERT_TRUE(PumpUntil([this] { return !g->R->Board.Get(0).Alive; }, 20000, false));
  EXPECT_EQ(g->R->Board.Get(2).Lock, 1);
  Settle();
  Headless::Tap(CellPoint(3, 3));
  Frame();
  ASSERT_EQ(ToastTexts("ice").size(), 2u);
  EXPECT_EQ(ToastTexts("ice")[1], "Sealed! Fill 1 more jar to melt the wax.");
}

TEST_F(GameTest, ReleasingAJarOverItsOwnCellMakesNoMove) {
  Headless::Drag(CellPoint(2, 4), CellPoint(2, 4) + Vector2{3, 40}, 4);
  Frame();
  EXPECT_TRUE(g->Moves().empty());
  // A drag snaps to the nearest reachable cell, never beyond the row the jar can reach: here
  // over the sealed jar, 0.6 of a cell above (3, 4).
  Headless::Drag(CellPoint(2, 4), BoardPoint(Vector2{3.5f, 1.1f} * g->Cell()), 8);
  Frame();
  ASSERT_EQ(g->Moves().size(), 1u);
  EXPECT_EQ(g->Moves()[0], (Step{3, 3, 4}));
}

TEST_F(GameTest, OutOfMovesOpensHalfASecondAfterTheSandSettlesAndOnlyOnce) {
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));  // drains for a while
  Shuffle(11);
  EXPECT_EQ(g->MovesLeft(), 0);
  Frame();
  EXPECT_EQ(Text("Safe/Moves/MovesLeft"), "Moves 0");
  ASSERT_TRUE(PumpUntil([this] { return g->Settled(); }, 20000));  // just over 0.3 s quiet
  EXPECT_EQ(Modal::Top(), nullptr);
  Frames(10);  // under 0.5 s: not yet
  EXPECT_EQ(Modal::Top(), nullptr);
  Frames(4);
  ASSERT_NE(Modal::Top(), nullptr);
  EXPECT_TRUE(g->OutShown());
  Modal::Top()->Close();
  Frames(60);
  EXPECT_EQ(Modal::Count(), 0u);
  // A touch with no moves left opens it at once.
  Headless::Tap(CellPoint(0, 1));
  EXPECT_NE(Modal::Top(), nullptr);
}

TEST_F(GameTest, BuyingMovesChargesCoinsAndAddsMoves) {
  Shuffle(12);
  Frames(40);
  ASSERT_NE(Modal::Top(), nullptr);
  const int coins = SaveManager::Data().coins;
  const int cost = Balance::ExtraMovesCost(1, 0);
  ASSERT_TRUE(Click("Modals/Modal Out of Moves!/Body/BuyMoves"));
  EXPECT_EQ(SaveManager::Data().coins, coins - cost);
  EXPECT_EQ(g->MovesLeft(), Balance::ExtraMoves(g->Data.Limit()));
  EXPECT_EQ(g->MovesBought(), 1);
  EXPECT_FALSE(g->OutShown());
}

TEST_F(GameTest, RewindKeepsThirtySnapshotsAndChargesOneItemEach) {
  Settle();
  const int items = Inventory::Get(ItemIds::Undo);
  g->Undo(false);
  EXPECT_EQ(ToastTexts("undo"), std::vector<std::string>{"Nothing to rewind yet"});
  EXPECT_EQ(Inventory::Get(ItemIds::Undo), items);

  Shuffle(31);
  EXPECT_EQ(g->UndoDepth(), 30u);
  for (int i = 0; i < 30; ++i) g->Undo(true);
  EXPECT_EQ(g->Moves().size(), 1u);
  g->Undo(true);
  EXPECT_EQ(g->Moves().size(), 1u);
  EXPECT_EQ(ToastTexts("undo").size(), 2u);

  g->Undo(false);  // nothing left: no charge
  EXPECT_EQ(Inventory::Get(ItemIds::Undo), items);
  Shuffle(1);
  g->UseItem(1);
  EXPECT_EQ(Inventory::Get(ItemIds::Undo), items - 1);
  EXPECT_EQ(g->Moves().size(), 1u);
}

TEST_F(GameTest, RewindBringsAFilledJarBack) {
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  ASSERT_TRUE(PumpUntil([this] { return !g->R->Board.Get(0).Alive; }, 20000, false));
  Frames(30);
  PieceView* v = g->ViewOf(0);
  EXPECT_TRUE(v->Gone());
  g->Undo(true);
  Frame();
  EXPECT_FALSE(v->Gone());
  EXPECT_TRUE(v->GetNode()->ActiveSelf());
  EXPECT_EQ(v->Pct()->text, "0%");
  EXPECT_EQ(g->R->Board.Get(2).Lock, 2);
  EXPECT_TRUE(g->ViewOf(2)->Ice()->ActiveSelf());
}

TEST_F(GameTest, AHintOnTrackComesFromTheStoredSolution) {
  const int hints = Inventory::Get(ItemIds::Hint);
  g->UseItem(0);
  EXPECT_FALSE(g->HintRunning());
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints - 1);
  ASSERT_NE(g->HintMark(), nullptr);
  const Vector2 at = g->HintMark()->anchoredPosition;
  EXPECT_EQ(at, g->CellPos(0, 0));
  // A move clears it.
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  Frame();
  EXPECT_EQ(g->HintMark(), nullptr);
}

TEST_F(GameTest, AHintOffTrackComesFromTheWorker) {
  Shuffle(1);
  EXPECT_FALSE(g->OnTrack());
  const int hints = Inventory::Get(ItemIds::Hint);
  g->UseItem(0);
  EXPECT_EQ(ToastTexts("hint"), std::vector<std::string>{"Pip is thinking..."});
  g->RequestHint();  // ignored while the worker runs or its result waits
  ASSERT_TRUE(PumpUntil([this] { return g->HintMark() != nullptr; }, 5000));
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), hints - 1);
  EXPECT_FALSE(g->HintRunning());
}

TEST_F(GameTest, AMoveWhileSandFallsLeavesTheStoredSolutionForGood) {
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  Frames(5);  // draining
  ASSERT_TRUE(g->BotMove(Step{3, 3, 4}));
  EXPECT_TRUE(g->Diverged());
  g->Undo(true);
  EXPECT_TRUE(g->Diverged());
  EXPECT_FALSE(g->OnTrack());
}

TEST_F(GameTest, AOneSecondFrameRunsFourTicksAndLeavesNoDebt) {
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  const int ticks = g->R->Ticks;
  Frame(1.0f);
  EXPECT_EQ(g->R->Ticks, ticks + 4);
  Frame();  // 0.83 of a tick owed: none runs
  EXPECT_EQ(g->R->Ticks, ticks + 4);
  Frame();
  EXPECT_EQ(g->R->Ticks, ticks + 5);
}

TEST_F(GameTest, TurboStepsRunsExactlyThatManyTicks) {
  GameScreen::TurboSteps = 7;
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  const int ticks = g->R->Ticks;
  Frame();
  EXPECT_EQ(g->R->Ticks, ticks + 7);
}

TEST_F(GameTest, TheMovesPillColourFollowsTheCount) {
  struct Case {
    int left;
    Color colour;
  };
  for (const Case& c : {Case{12, Theme::Candle}, Case{5, Theme::Ruby}, Case{0, Theme::Ruby}}) {
    while (g->MovesLeft() > c.left) Shuffle(1);
    Frame();
    Node* pill = Engine::Find("[App]/Canvas/Screens/Game/Safe/Moves");
    EXPECT_EQ(pill->GetComponent<Image>()->color, c.colour) << c.left;
    EXPECT_EQ(Text("Safe/Moves/MovesLeft"), "Moves " + std::to_string(c.left));
  }
  g->AddMoves(20);
  Frame();
  EXPECT_EQ(Engine::Find("[App]/Canvas/Screens/Game/Safe/Moves")->GetComponent<Image>()->color, Theme::Frost);
}

TEST_F(GameTest, TheBoardAndSandAreLaidOutFromTheCanvasHeight) {
  // 1080 x 1920 with 5 rows: (1920 - 460) / 11 units a cell; the sand square sits on the board.
  EXPECT_NEAR(g->Cell(), 1460.f / 11, 0.01f);
  Node* play = g->PlayNode();
  EXPECT_NEAR(play->sizeDelta.x, 6 * g->Cell(), 0.01f);
  EXPECT_NEAR(play->sizeDelta.y, 11 * g->Cell(), 0.01f);
  EXPECT_EQ(play->Find("Sand")->SiblingIndex(), 1);
  EXPECT_NEAR(g->BoardNode()->anchoredPosition.y, -3 * g->Cell(), 0.01f);
  EXPECT_EQ(Text("Safe/LevelTitle").rfind("Level 1  \xC2\xB7  ", 0), 0u);
  // Jars sit on their anchor cells; a point at a cell centre comes back as that cell.
  const Piece& jar = g->R->Board.Get(3);
  EXPECT_EQ(g->ViewOf(3)->GetNode()->anchoredPosition, g->CellPos(jar.X, jar.Y));
  // The top-left cell: half a cell in from the board's left edge and below the sand's bottom edge.
  const Vector2 topLeft = g->BoardToPlay(g->CellPos(0, 0));
  EXPECT_NEAR(topLeft.x, -2.5f * g->Cell(), 0.01f);
  EXPECT_NEAR(topLeft.y, -1.0f * g->Cell(), 0.01f);
}

TEST_F(GameTest, TheItemBadgesShowCountsOrAPlus) {
  EXPECT_EQ(Text("Safe/Hint/BadgeRing/Badge/Text"), "3");
  SaveManager::Data().items[0] = 1;
  ASSERT_TRUE(Inventory::TrySpend(ItemIds::Hint, 1, "test"));
  EXPECT_EQ(Text("Safe/Hint/BadgeRing/Badge/Text"), "+");
  g->UseItem(0);  // an empty slot opens the item dialog
  ASSERT_NE(Modal::Top(), nullptr);
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Modal Pip's Hint"), nullptr);
}

}  // namespace AppTest

namespace AppTest {

// A jar walled off from the sand by a row of stones: every position is stuck.
class StuckTest : public AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    g = StartFixtureLevel("level_walled.txt");
    ASSERT_NE(g, nullptr);
  }
  GameScreen* g = nullptr;
};

TEST_F(StuckTest, TheStuckDialogOpensOnceAMoveHasSettledAndItsRewindCharges) {
  Frames(60);
  EXPECT_EQ(Modal::Top(), nullptr);  // no move yet, no check
  ASSERT_TRUE(g->BotMove(Step{0, 1, 2}));
  // The sand has been quiet all along, but the move and the jar's glide to its cell are
  // activity: the check waits until the jar is in place and 0.4 s have passed.
  EXPECT_EQ(g->IdleFor(), 0);
  Frame();
  EXPECT_EQ(Modal::Top(), nullptr);
  EXPECT_TRUE(g->ViewOf(0)->Gliding());
  ASSERT_TRUE(PumpUntil([] { return Modal::Top() != nullptr; }, 5000));
  EXPECT_FALSE(g->ViewOf(0)->Gliding());
  EXPECT_GT(g->IdleFor(), 0.4f);
  EXPECT_TRUE(g->StuckShown());
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Modal Stuck!"), nullptr);
  const int items = Inventory::Get(ItemIds::Undo);
  ASSERT_TRUE(Click("Modals/Modal Stuck!/Body/StuckUndo"));
  EXPECT_EQ(Inventory::Get(ItemIds::Undo), items - 1);
  EXPECT_TRUE(g->Moves().empty());
  EXPECT_FALSE(g->StuckShown());
  Frames(40);
  EXPECT_EQ(Modal::Count(), 0u);
  // Back at the start, where no check is due, nothing reopens it.
  Frames(60);
  EXPECT_EQ(Modal::Count(), 0u);
}

TEST_F(StuckTest, WithNoRewindLeftItsRewindOffersOneAndADeclineLooksAgain) {
  Inventory::Write(SaveManager::Data(), ItemIds::Undo, 0);
  ASSERT_TRUE(g->BotMove(Step{0, 1, 2}));
  ASSERT_TRUE(PumpUntil([] { return Modal::Top() != nullptr; }, 5000));
  ASSERT_TRUE(Click("Modals/Modal Stuck!/Body/StuckUndo"));
  ASSERT_NE(Engine::Find("[App]/Canvas/Modals/Modal Rewind"), nullptr);
  EXPECT_EQ(Modal::Count(), 1u);
  // Declined: the position is looked at again, and it is still stuck. The search runs on its own
  // thread, and until its verdict the first stuck dialog may still be on its way out: the wait is
  // for the new one.
  ASSERT_TRUE(Click("Modals/Modal Rewind/Body/Close"));
  ASSERT_TRUE(PumpUntil([&] { return g->StuckShown(); }, 5000));
  EXPECT_EQ(g->Moves().size(), 1u);
  Frames(40);  // the declined dialog's pop-out and the stuck dialog's pop-in end
  ASSERT_NE(Engine::Find("[App]/Canvas/Modals/Modal Stuck!"), nullptr);
  // Bought: the rewind it was asked for happens at once.
  const int coins = SaveManager::Data().coins;
  ASSERT_TRUE(Click("Modals/Modal Stuck!/Body/StuckUndo"));
  ASSERT_TRUE(Click("Modals/Modal Rewind/Body/BuyItem"));
  EXPECT_EQ(SaveManager::Data().coins, coins - Balance::ItemCost[1]);
  EXPECT_EQ(Inventory::Get(ItemIds::Undo), 0);
  EXPECT_TRUE(g->Moves().empty());
  Frames(60);
  EXPECT_EQ(Modal::Count(), 0u);
}

// The stuck check's search stood in for: each call takes the next verdict (the last one
// repeats), and while `hold` is up it waits, for at most 30 s, until the test lets it go.
struct FakeStuckSearch {
  std::vector<DrainSearch::Outcome> verdicts;
  std::atomic<bool> hold{false};
  std::atomic<int> started{0};
  std::atomic<int> finished{0};

  static std::shared_ptr<FakeStuckSearch> Install(std::vector<DrainSearch::Outcome> verdicts, bool hold) {
    auto fake = std::make_shared<FakeStuckSearch>();
    fake->verdicts = std::move(verdicts);
    fake->hold = hold;
    GameScreen::StuckSearch = [fake](const ::Round&) {
      const int call = fake->started++;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (fake->hold && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto verdict = fake->verdicts[std::min<size_t>(call, fake->verdicts.size() - 1)];
      ++fake->finished;
      return verdict;
    };
    return fake;
  }
};

class StuckVerdictTest : public StuckTest {
 protected:
  void TearDown() override {
    GameScreen::StuckSearch = nullptr;
    StuckTest::TearDown();
  }
  // Frames until `calls` searches have returned and the screen has taken the last verdict.
  void AwaitVerdicts(const FakeStuckSearch& fake, int calls) {
    ASSERT_TRUE(PumpUntil([&] { return fake.finished == calls && !g->StuckRunning(); }, 5000));
    Frames(30);
  }
};

struct VerdictCase {
  DrainSearch::Outcome verdict;
  bool opens;
};

class StuckVerdictOpensTest : public StuckVerdictTest, public ::testing::WithParamInterface<VerdictCase> {};

// Only a search that has looked at every arrangement and found no drain says "Stuck!".
TEST_P(StuckVerdictOpensTest, TheDialogOpensOnlyForAnExhaustiveNo) {
  auto fake = FakeStuckSearch::Install({GetParam().verdict}, false);
  ASSERT_TRUE(g->BotMove(Step{0, 1, 2}));
  AwaitVerdicts(*fake, 1);
  EXPECT_EQ(g->StuckShown(), GetParam().opens);
  EXPECT_EQ(Engine::Find("[App]/Canvas/Modals/Modal Stuck!") != nullptr, GetParam().opens);
  EXPECT_EQ(fake->started, 1);
}

INSTANTIATE_TEST_SUITE_P(Verdicts, StuckVerdictOpensTest,
                         ::testing::Values(VerdictCase{DrainSearch::Outcome::Drains, false},
                                           VerdictCase{DrainSearch::Outcome::Unknown, false},
                                           VerdictCase{DrainSearch::Outcome::Stuck, true}),
                         [](const ::testing::TestParamInfo<VerdictCase>& info) {
                           switch (info.param.verdict) {
                             case DrainSearch::Outcome::Drains: return std::string("Drains");
                             case DrainSearch::Outcome::Stuck: return std::string("Stuck");
                             default: return std::string("Unknown");
                           }
                         });

TEST_F(StuckVerdictTest, FramesRunOnWhileTheSearchIsBusy) {
  auto fake = FakeStuckSearch::Install({DrainSearch::Outcome::Stuck}, true);
  ASSERT_TRUE(g->BotMove(Step{0, 1, 2}));
  ASSERT_TRUE(PumpUntil([&] { return fake->started == 1; }, 5000));
  Frames(120);
  EXPECT_TRUE(g->StuckRunning());
  EXPECT_EQ(fake->finished, 0);  // a frame that waited on the search would have seen it end
  EXPECT_EQ(Modal::Top(), nullptr);
  fake->hold = false;
  AwaitVerdicts(*fake, 1);
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Modal Stuck!"), nullptr);
}

struct LeaveCase {
  const char* what;
  void (*leave)(GameScreen*);
  int searches;  // how many checks run in all
};

class StaleVerdictTest : public StuckVerdictTest, public ::testing::WithParamInterface<LeaveCase> {};

// A verdict reached for a position the player has left says nothing about the board now.
TEST_P(StaleVerdictTest, AVerdictForAPositionLeftIsDropped) {
  auto fake = FakeStuckSearch::Install({DrainSearch::Outcome::Stuck, DrainSearch::Outcome::Drains}, true);
  ASSERT_TRUE(g->BotMove(Step{0, 1, 2}));
  ASSERT_TRUE(PumpUntil([&] { return fake->started == 1; }, 5000));
  GetParam().leave(g);
  Frames(60);
  fake->hold = false;
  AwaitVerdicts(*fake, GetParam().searches);
  EXPECT_FALSE(g->StuckShown());
  EXPECT_EQ(Modal::Count(), 0u);
  EXPECT_EQ(fake->started, GetParam().searches);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, StaleVerdictTest,
    ::testing::Values(LeaveCase{"AMove", [](GameScreen* g) { ASSERT_TRUE(g->BotMove(Step{0, 2, 2})); }, 2},
                      LeaveCase{"ARewind", [](GameScreen* g) { g->Undo(true); }, 1}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.what); });

struct WindowCase {
  int w, h;
};

class TipPlacementTest : public AppWorld, public ::testing::WithParamInterface<WindowCase> {};

// The first level's tutorial bubble and the seal tip sit where they hide no control and no jar.
TEST_P(TipPlacementTest, TheTutorialAndTheSealTipCoverNoControl) {
  Screen::SetSize(GetParam().w, GetParam().h);
  GameScreen* g = StartFixtureLevel("level_fixture.txt");
  ASSERT_NE(g, nullptr);
  Frame();
  ASSERT_NE(g->Tutorial(), nullptr);
  auto box = [](const Node* n) {
    Vector2 c[4];
    n->GetWorldCorners(c);
    return std::pair<Vector2, Vector2>{c[0], c[2]};
  };
  auto overlap = [&](const Node* a, const Node* b) {
    const auto [a0, a1] = box(a);
    const auto [b0, b1] = box(b);
    return a0.x < b1.x && b0.x < a1.x && a0.y < b1.y && b0.y < a1.y;
  };
  const std::string game = "[App]/Canvas/Screens/Game/Safe/";
  std::vector<Node*> tips{g->Tutorial()->Find("Bubble"), Engine::Find(game + "Play/IceTip")};
  for (Node* tip : tips) {
    ASSERT_NE(tip, nullptr);
    for (const char* control : {"Hint", "Undo", "Restart", "Pause", "Wallet", "Play/Board"}) {
      Node* c = Engine::Find(game + control);
      ASSERT_NE(c, nullptr) << control;
      EXPECT_FALSE(overlap(tip, c)) << tip->name << " covers " << control;
    }
  }
  EXPECT_FALSE(overlap(tips[0], tips[1]));  // the fixture's level 1 shows both
}

INSTANTIATE_TEST_SUITE_P(Aspects, TipPlacementTest,
                         ::testing::Values(WindowCase{1080, 1920}, WindowCase{1080, 2340}, WindowCase{1440, 1920}));

TEST_F(StuckTest, AStuckCheckDueWhileADialogIsOpenRunsWhenItCloses) {
  ASSERT_TRUE(g->BotMove(Step{0, 1, 2}));
  Modal* pause = Modals::Pause(g);
  ASSERT_NE(pause, nullptr);
  Frames(120);
  EXPECT_EQ(Modal::Count(), 1u);
  EXPECT_FALSE(g->StuckShown());
  pause->Close();
  ASSERT_TRUE(PumpUntil([this] { return g->StuckShown(); }, 5000));
  EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Modal Stuck!"), nullptr);
}

// Contact shots for looking at the screen by eye: MJ_APP_SHOTS=DIR writes PNGs there.
TEST_F(GameTest, ScreenshotsOnRequest) {
  const char* dir = std::getenv("MJ_APP_SHOTS");
  if (!dir) GTEST_SKIP() << "set MJ_APP_SHOTS=DIR to write screenshots";
  std::string error;
  auto shot = [&](const std::string& name) {
    EXPECT_TRUE(Headless::Screenshot(std::string(dir) + "/" + name + ".png", error)) << error;
  };
  Frames(30);
  shot("game_start");
  Headless::Down(CellPoint(0, 1));
  Frames(10);
  shot("game_drag_drain_marks");
  Headless::Up(CellPoint(0, 1));
  g->UseItem(0);
  Frames(20);
  shot("game_hint");
  Headless::Down(CellPoint(3, 3));
  Frames(10);
  shot("game_sealed_toast");
  Headless::Up(CellPoint(3, 3));
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  Frames(25);
  shot("game_drain");
  Settle();
  Frames(30);
  shot("game_popped");
  Modals::Pause(g);
  Frames(30);
  shot("modal_pause");
  Modal::CloseAll();
  Shuffle(11);
  Frames(60);
  shot("modal_out_of_moves");
  Modal::CloseAll();
  Modals::Stuck(g);
  Frames(30);
  shot("modal_stuck");
  Modal::CloseAll();
  Modals::GetItem(1, nullptr);
  Frames(30);
  shot("modal_get_item");
}

}  // namespace AppTest

namespace AppTest {

TEST_F(GameTest, AStoredMoveThatIsNotLegalHereGoesToTheWorker) {
  g->Data.Solution[0] = Step{2, 0, 0};  // the sealed jar cannot move
  g->UseItem(0);
  EXPECT_EQ(ToastTexts("hint"), std::vector<std::string>{"Pip is thinking..."});
  ASSERT_TRUE(PumpUntil([this] { return g->HintMark() != nullptr; }, 5000));
}

}  // namespace AppTest

namespace AppTest {

using ShippedLevelTest = AppWorld;

// The shipped level 1 played by touches along its stored solution, from the home screen on.
TEST_F(ShippedLevelTest, LevelOnePlaysToAWinByTouches) {
  LaunchHome();
  GameScreen* g = StartGame(1);
  ASSERT_NE(g, nullptr);
  const int coins = SaveManager::Data().coins;
  const auto solution = g->Data.Solution;
  ASSERT_FALSE(solution.empty());
  for (size_t i = 0; i < solution.size() && !g->Finished; ++i) {
    Settle();
    if (g->Finished) break;
    DragStep(solution[i]);
    ASSERT_EQ(g->Moves().size(), i + 1) << "move " << solution[i].ToString() << " was refused";
  }
  ASSERT_TRUE(PumpUntil([g] { return g->Finished; }, 60000, false));
  EXPECT_EQ(SaveManager::Data().coins, coins + Balance::WinCoins(1));
  EXPECT_EQ(SaveManager::Data().level, 2);
  EXPECT_TRUE(PumpUntil([] { return App::I->CurrentAs<RewardScreen>() != nullptr; }, 60));
}

}  // namespace AppTest
