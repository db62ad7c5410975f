#include "app/AutoPlay.h"

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/HomeScreen.h"
#include "app/RewardScreen.h"
#include "core/Balance.h"
#include "engine/Node.h"
#include "solve/Solver.h"

bool AutoPlay::Install(Node* host, std::vector<std::string>& args, std::string& error) {
  int level = 0;
  bool bot = false;
  std::vector<std::string> others;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--bot") {
      bot = true;
    } else if (args[i] == "--play" && i + 1 < args.size()) {
      try {
        level = std::stoi(args[++i]);
      } catch (...) {
        level = 0;
      }
      if (level < 1 || level > Balance::Levels) {
        error = "--play needs a level from 1 to 50";
        return false;
      }
    } else {
      others.push_back(args[i]);
    }
  }
  args = std::move(others);
  if (bot && level == 0) level = 1;
  if (level == 0 || !host) return true;
  auto* a = host->AddComponent<AutoPlay>();
  a->level = level;
  a->bot = bot;
  return true;
}

void AutoPlay::Update() {
  if (!App::I) return;
  if (!started) {
    if (!App::I->CurrentAs<HomeScreen>()) return;
    started = true;
    App::I->StartLevel(level, false);
    return;
  }
  GameScreen* game = App::I->CurrentAs<GameScreen>();
  if (!bot || !game || game->Finished || !game->Settled()) return;
  if (game->Moves().size() < next) next = game->Moves().size();
  if (next < game->Data.Solution.size() && game->BotMove(game->Data.Solution[next])) {
    ++next;
    return;
  }
  // Off the stored solution (or it does not fit the level any more): ask the solver.
  next = game->Data.Solution.size();
  Solver solver;
  solver.MaxStates = GameScreen::HintStates;
  solver.NodeBudget = GameScreen::HintBudget;
  if (const auto step = solver.Hint(*game->R)) game->BotMove(*step);
}
