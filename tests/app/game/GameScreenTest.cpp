#include <gtest/gtest.h>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/Modal.h"
#include "app/Screens.h"
#include "core/Balance.h"
#include "save/SaveManager.h"
#include "solve/Solver.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

using GameTest = AppWorld;

TEST_F(GameTest, PlaysLevelOneToAWinByTouches) {
  LaunchHome();
  GameScreen* g = StartGame(1);
  ASSERT_NE(g, nullptr);
  const int coinsBefore = SaveManager::Data().coins;
  // The solver's own solution from the start: it holds whatever the shipped file says.
  Solver solver;
  const auto found = solver.Solve(g->R->Clone());
  ASSERT_TRUE(found.has_value());
  const std::vector<Step> solution = *found;
  for (size_t i = 0; i < solution.size() && !g->Finished; ++i) {
    Settle();
    DragStep(solution[i]);
    ASSERT_EQ(g->Moves().size(), i + 1) << "move " << i << " " << solution[i].ToString();
    EXPECT_EQ(g->Moves().back(), solution[i]) << g->Moves().back().ToString() << " for " << solution[i].ToString();
  }
  ASSERT_TRUE(PumpUntil([g] { return g->Finished; }, 30000));
  EXPECT_EQ(SaveManager::Data().coins, coinsBefore + Balance::WinCoins(1));
  EXPECT_EQ(SaveManager::Data().level, 2);
  ASSERT_TRUE(PumpUntil([] { return App::I->CurrentAs<RewardScreen>() != nullptr; }, 60));
  EXPECT_EQ(App::I->CurrentAs<RewardScreen>()->Coins(), Balance::WinCoins(1));
}

}  // namespace AppTest
