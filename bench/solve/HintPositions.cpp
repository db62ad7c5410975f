/*
 * Loads each level's start board and derives a second position from it, a third of the way through
 * the stored solution. All builds the list once through Start and AThirdIn, then returns the same
 * list on later calls. Boards are settled before they are stored, and a level whose texts cannot
 * be read is left out.
 */
#include "HintPositions.h"

#include <cstdio>
#include <string>

#include "core/Balance.h"
#include "core/Picture.h"
#include "engine/Paths.h"

namespace HintPositions {

std::optional<std::pair<LevelData, Round>> Start(int32_t level) {
  char two[8];
  std::snprintf(two, sizeof two, "%02d", level);
  const auto levelText = Paths::ReadTextResource(std::string("Levels/level_") + two);
  const auto picText = Paths::ReadTextResource(std::string("Levels/pic_") + two);
  if (!levelText || !picText) return std::nullopt;
  LevelData data = LevelData::Parse(*levelText);
  Round start = Round::FromLevel(data, Picture::Parse(*picText));
  start.Settle(Solver::SettleTicks);
  return std::make_pair(std::move(data), std::move(start));
}

Round AThirdIn(const LevelData& data, const Round& start) {
  Round r = start.Clone();
  // Rounds down: 11 steps play 3 moves, and fewer than 3 play none.
  for (size_t i = 0; i < data.Solution.size() / 3; ++i) {
    const Step& s = data.Solution[i];
    r.Board.Move(r.Board.Get(s.Piece), s.X, s.Y);
    r.Settle(Solver::SettleTicks);
  }
  return r;
}

const std::vector<Position>& All() {
  static const std::vector<Position> positions = [] {
    std::vector<Position> list;
    for (int32_t level = 1; level <= Balance::Levels; ++level) {
      auto loaded = Start(level);
      if (!loaded) continue;
      // Must come before the start round is moved into the list.
      Round third = AThirdIn(loaded->first, loaded->second);
      list.push_back({level, false, std::move(loaded->second)});
      list.push_back({level, true, std::move(third)});
    }
    return list;
  }();
  return positions;
}

Solver GameHintSolver() {
  Solver solver;
  solver.MaxStates = 1500;
  solver.NodeBudget = 160;
  solver.MaxDepth = 4;
  return solver;
}

}  // namespace HintPositions
