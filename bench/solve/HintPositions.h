// The positions the hint is timed on: the settled start of every shipped level and the position
// a third into its stored solution, built once. Shared by the native benchmark, the
// browser's and the hint golden test, so all three use the same 100 positions with the game
// screen's search settings.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/LevelData.h"
#include "core/Round.h"
#include "solve/Solver.h"

namespace HintPositions {

struct Position {
  int32_t level;
  bool thirdIn;
  Round round;
};

// A shipped level's data and its settled start, when its files are among the resources.
std::optional<std::pair<LevelData, Round>> Start(int32_t level);

// The position after the first third of the level's stored solution from `start`, each move
// settled.
Round AThirdIn(const LevelData& data, const Round& start);

// Start and third-in positions of every shipped level that has its files, in level order.
const std::vector<Position>& All();

// A solver with the game screen's hint settings.
Solver GameHintSolver();

}  // namespace HintPositions
