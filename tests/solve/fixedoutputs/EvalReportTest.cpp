// `levelpipe eval` on synthetic pictures: the layout Make draws for a level and a seed, and the
// solve, greedy and evaluation lines that Eval prints for it (the seconds left out), as text.
// eval.txt holds them as the generator and the solver gave them when it was written. A change
// meant to keep every level the same must keep these; one that changes the rules on purpose
// writes them anew:
//   MJ_EVAL_REPORT_WRITE=/tmp/eval.txt tests_solve_fixedoutputs && cp /tmp/eval.txt eval.txt
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "core/Balance.h"
#include "core/Picture.h"
#include "core/SeededRandom.h"
#include "solve/LevelGen.h"
#include "solve/pipeline/Sim.h"

namespace {

struct Case {
  int32_t level, seed;
};

// Solved without and with backtracking, sealed jars, stones, a level no search solves, a seed
// whose layout Make rejects, and one whose depth order has near ties (3, 6).
const Case Cases[] = {{1, 1}, {3, 6}, {5, 1}, {8, 1}, {14, 1}, {17, 3}, {27, 3}, {45, 4}};

std::string Head(const Case& c) { return "== eval " + std::to_string(c.level) + " " + std::to_string(c.seed); }

// The layout and the report of one case, the report's timing removed.
std::string Report(const Case& c) {
  const Balance::LevelSpec& spec = Balance::ForLevel(c.level);
  SeededRandom random(c.seed);
  const std::optional<LevelData> layout = LevelGen::Make(Picture::Synthetic(spec.colors, c.level), spec, random);
  std::ostringstream out;
  const std::string savedDir = Sim::LevelDir;
  Sim::LevelDir = "no-level-dir";  // every picture synthetic, as above
  Sim::Out = &out;
  Sim::Eval(c.level, c.seed);
  Sim::Out = &std::cout;
  Sim::LevelDir = savedDir;
  static const std::regex seconds(" [0-9]+\\.[0-9]s\n");
  return (layout ? layout->Serialize() : std::string("no layout: " + LevelGen::LastFail + "\n")) +
         std::regex_replace(out.str(), seconds, "\n");
}

std::map<std::string, std::string> Written() {
  std::map<std::string, std::string> cases;
  std::ifstream in(std::string(MJ_TEST_DATA) + "/eval.txt");
  std::string head;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      head = line;
      cases[head];
    } else if (!head.empty()) {
      cases[head] += line + "\n";
    }
  }
  return cases;
}

class EvalReport : public ::testing::TestWithParam<Case> {};

TEST_P(EvalReport, LayoutAndReportAreAsWritten) {
  const Case& c = GetParam();
  const std::map<std::string, std::string> written = Written();
  ASSERT_TRUE(written.count(Head(c))) << "eval.txt has no " << Head(c);
  EXPECT_EQ(Report(c), written.at(Head(c))) << Head(c);
}

INSTANTIATE_TEST_SUITE_P(Levels, EvalReport, ::testing::ValuesIn(Cases), [](const auto& info) {
  return "L" + std::to_string(info.param.level) + "_seed" + std::to_string(info.param.seed);
});

// Writes eval.txt anew when asked (see the top of this file).
TEST(EvalReportFile, WrittenOnRequest) {
  const char* target = std::getenv("MJ_EVAL_REPORT_WRITE");
  if (!target) GTEST_SKIP() << "set MJ_EVAL_REPORT_WRITE to write eval.txt";
  std::ofstream out(target);
  for (const Case& c : Cases) out << Head(c) << "\n" << Report(c);
}

}  // namespace
