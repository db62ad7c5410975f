// The hint the game screen asks for (its search settings, no deadline) on the hint benchmark's
// positions, the settled start of each shipped level and the position a third into its
// stored solution, and the root's ranking of every candidate (path, grains drained, jars
// completed, in ranked order), as text.
// hints.txt holds those lines as the solver gave them when it was written. A level whose content
// or a search whose rules change needs its lines written anew:
//   MJ_HINT_GOLDEN_WRITE=/tmp/hints.txt tests_solve_golden && sort /tmp/hints.txt > hints.txt
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/solve/HintPositions.h"
#include "core/Balance.h"
#include "core/Round.h"
#include "solve/Solver.h"

namespace {

std::string TwoDigits(int level) { return (level < 10 ? "0" : "") + std::to_string(level); }

std::string Text(const std::vector<Step>& path) {
  std::string s;
  for (const Step& step : path) s += (s.empty() ? "" : " ") + step.ToString();
  return s;
}

// "LL kind NNN ..." lines: the level, "start" or "third", a line number that keeps the ranking's
// order under sort, then the hint (line 000) or one ranked candidate.
std::vector<std::string> Describe(int level, const char* kind, const Round& position) {
  const std::string head = TwoDigits(level) + ' ' + kind + ' ';
  auto number = [](size_t i) {
    std::string n = std::to_string(i);
    return std::string(3 - std::min<size_t>(3, n.size()), '0') + n;
  };
  Solver hint = HintPositions::GameHintSolver();
  const std::optional<Step> step = hint.Hint(position.Clone());
  std::vector<std::string> lines{head + number(0) + " hint " + (step ? step->ToString() : "none") + " nodes " +
                                 std::to_string(hint.Nodes)};
  const std::vector<Solver::Candidate> ranked = HintPositions::GameHintSolver().Rank(position);
  for (size_t i = 0; i < ranked.size(); ++i) {
    const Solver::Candidate& c = ranked[i];
    lines.push_back(head + number(i + 1) + " drained " + std::to_string(c.Drained) + " completed " +
                    std::to_string(c.Completed) + " path " + Text(c.Path));
  }
  return lines;
}

std::map<std::string, std::vector<std::string>> Golden() {
  std::map<std::string, std::vector<std::string>> golden;
  std::ifstream in(std::string(MJ_TEST_DATA) + "/hints.txt");
  for (std::string line; std::getline(in, line);) golden[line.substr(0, line.find(' ', 3))].push_back(line);
  return golden;
}

class HintGolden : public ::testing::TestWithParam<int> {};

TEST_P(HintGolden, HintAndRankingAreAsWritten) {
  const int level = GetParam();
  const auto loaded = HintPositions::Start(level);
  ASSERT_TRUE(loaded) << "level " << level << "'s files are not among the resources";
  const Round& start = loaded->second;
  const Round third = HintPositions::AThirdIn(loaded->first, start);
  std::vector<std::string> now = Describe(level, "start", start);
  for (std::string& line : Describe(level, "third", third)) now.push_back(std::move(line));
  if (const char* out = std::getenv("MJ_HINT_GOLDEN_WRITE")) {
    std::ofstream file(out, std::ios::app);
    for (const std::string& line : now) file << line << '\n';
    return;
  }
  const auto golden = Golden();
  std::vector<std::string> expected;
  for (const char* kind : {" start", " third"}) {
    const auto it = golden.find(TwoDigits(level) + kind);
    ASSERT_NE(it, golden.end()) << "hints.txt has no lines for level " << level << kind;
    expected.insert(expected.end(), it->second.begin(), it->second.end());
  }
  ASSERT_EQ(now.size(), expected.size()) << "level " << level << " ranks a different number of candidates";
  for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], expected[i]);
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, HintGolden, ::testing::Range(1, Balance::Levels + 1));

}  // namespace
