// The stuck check on every settled position along every stored solution (the start and after
// each move): its verdict and the path it gives, checked against drain_paths.txt, written by the
// search when the file was made. A faster search must find the same first path. A level whose
// content or a search whose rules change needs the file written anew:
//   MJ_DRAIN_GOLDEN_WRITE=/tmp/drain_paths.txt tests_solve_drain_golden && cp /tmp/drain_paths.txt .
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/Balance.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/Round.h"
#include "engine/Paths.h"
#include "solve/DrainSearch.h"
#include "solve/Solver.h"

namespace {

std::string TwoDigits(int level) { return (level < 10 ? "0" : "") + std::to_string(level); }

const char* Name(DrainSearch::Outcome verdict) {
  switch (verdict) {
    case DrainSearch::Outcome::Drains:
      return "drains";
    case DrainSearch::Outcome::Stuck:
      return "stuck";
    case DrainSearch::Outcome::Unknown:
      break;
  }
  return "unknown";
}

// "LL MMM verdict path" for every position of the level's stored solution.
std::vector<std::string> Describe(int level) {
  const LevelData data = LevelData::Parse(*Paths::ReadTextResource("Levels/level_" + TwoDigits(level)));
  Round r = Round::FromLevel(data, Picture::Parse(*Paths::ReadTextResource("Levels/pic_" + TwoDigits(level))));
  r.Settle(Solver::SettleTicks);
  std::vector<std::string> lines;
  for (size_t move = 0;; ++move) {
    const DrainSearch::Result result = DrainSearch().Run(r);
    std::string line = TwoDigits(level) + ' ' + std::string(3 - std::to_string(move).size(), '0') +
                       std::to_string(move) + ' ' + Name(result.Verdict);
    for (const Step& step : result.Path) line += ' ' + step.ToString();
    lines.push_back(line);
    if (move == data.Solution.size()) break;
    const Step& s = data.Solution[move];
    r.Board.Move(r.Board.Get(s.Piece), s.X, s.Y);
    r.Settle(Solver::SettleTicks);
  }
  return lines;
}

TEST(DrainGolden, PathsAlongTheStoredSolutionsAreAsWritten) {
  std::vector<std::string> now;
  for (int level = 1; level <= Balance::Levels; ++level) {
    for (std::string& line : Describe(level)) now.push_back(std::move(line));
  }
  if (const char* out = std::getenv("MJ_DRAIN_GOLDEN_WRITE")) {
    std::ofstream file(out);
    for (const std::string& line : now) file << line << '\n';
    return;
  }
  std::ifstream in(std::string(MJ_TEST_DATA) + "/drain_paths.txt");
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  ASSERT_EQ(now.size(), golden.size()) << "drain_paths.txt has another number of positions";
  for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], golden[i]);
}

}  // namespace
