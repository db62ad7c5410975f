// The pipeline's two selections on pools of hand-scored copies of one tiny level, so each pick
// is known: select-curve's pool without duplicates, its tie rule and its marks, the curve's ends,
// select-third's rising line, its spikes and where they may stand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LevelData.h"
#include "solve/pipeline/Files.h"
#include "solve/pipeline/Sim.h"
#include "tests/solve/fixedoutputs/ScoredCopies.h"

namespace fs = std::filesystem;

namespace {

class Selection : public ScoredCopies {};

// Two equal files count once, and of two candidates as far from the curve, the easier ships;
// a level more than 15 % off the curve is marked, as a floor when its whole pool lies above.
TEST_F(Selection, CurvePicksDropDuplicatesTiesGoToTheLowerScoreAndFarLevelsAreMarked) {
  const double pools[][3] = {{40, 40, 44}, {48.25}, {30, 35}, {50, 60}};
  for (int32_t level = 1; level <= 4; ++level) {
    WritePicture(level);
    for (int32_t i = 0; i < 3 && pools[level - 1][i] > 0; ++i) WriteCandidate(level, i, pools[level - 1][i]);
  }
  Sim::CurveStart = Sim::CurveEnd = 42;
  ASSERT_EQ(Sim::SelectCurve({1, 2, 3, 4}), 0) << out.str();
  EXPECT_EQ(*PipeFiles::Read(Sim::ReportFile),
            "curve 42 -> 42\n"
            "level  target  chosen  off  (pool, pool range)\n"
            "    1      42       40    -5%  (2, 40..44)\n"
            "    2      42    48.25   +15%  (1, 48.25..48.25)\n"
            "    3      42       35   -17% OFF CURVE  (2, 30..35)\n"
            "    4      42       50   +19% FLOOR (whole pool above the curve)  (2, 50..60)\n");
  EXPECT_EQ(ShippedScore(1), 40);
}

// Unset, the curve starts at level 1's easiest candidate and ends at level 50's 80th percentile.
TEST_F(Selection, CurveEndsComeFromTheFirstAndLastPools) {
  for (int32_t level : {1, 50}) WritePicture(level);
  WriteCandidate(1, 1, 44);
  WriteCandidate(1, 2, 40);
  for (int32_t i = 0; i < 10; ++i) WriteCandidate(50, i, 100 + 10 * i);
  Sim::FixCurve(Sim::LoadPictures());
  EXPECT_EQ(Sim::CurveStart, 40);
  EXPECT_EQ(Sim::CurveEnd, 180);
}

// select-third's pools for levels 34 to 50, as scores relative to its line, which runs from 178
// at level 33 to level 50's 85th percentile: every level has a candidate on the line unless the
// case gives its own list.
struct ThirdCase {
  const char* name;
  std::vector<std::pair<int32_t, std::vector<double>>> pools;
  std::string expected;  // what ships, as "level:offset" with "!" for a spike, or the failure
};

// Level 50's pool puts the top at 246: the line rises 4 points a level.
constexpr double Top = 246;
double Line(int32_t level) { return 178 + (Top - 178) * (level - 33) / 17.0; }

const ThirdCase ThirdCases[] = {
    // A candidate only 1 above the previous level never ships, though the line is nearer; a
    // harder level is a spike when the line can go on after it, and one about 10 above the line
    // is preferred to one nearer.
    {"RiseAndSpike",
     {{40, {-3, 3.5}}, {41, {0, 1}}, {42, {5, 12}}},
     "34:0 35:0 36:0 37:0 38:0 39:0 40:3.5 41:1 42:12! 43:0 44:0 45:0 46:0 47:0 48:0 49:0 50:0"},
    // A spike never stands at the arc's ends, so a first level far above the line blocks it.
    {"NoSpikeAtTheStart", {{34, {30}}}, "FAILED: no curve reaches level 35"},
    // Never two spikes in a row: after one, the next level follows the line again (here level
    // 42 can only be a spike, and level 43's plain pick leaves level 44 nothing above it).
    {"NoTwoSpikesInARow", {{42, {20}}, {43, {12}}}, "FAILED: no curve reaches level 44"},
};

class ThirdArc : public Selection, public ::testing::WithParamInterface<ThirdCase> {};

TEST_P(ThirdArc, PicksAsExpected) {
  const ThirdCase& c = GetParam();
  for (int32_t level = 34; level <= 50; ++level) {
    WritePicture(level);
    std::vector<double> offsets{0};
    for (const auto& [l, pool] : c.pools) {
      if (l == level) offsets = pool;
    }
    // Below the line, level 50's pool sets the top at its 85th percentile (index 4 of 5).
    if (level == 50) offsets = {-40, -30, -20, -10, 0};
    for (size_t i = 0; i < offsets.size(); ++i) {
      WriteCandidate(level, static_cast<int32_t>(i), Line(level) + offsets[i]);
    }
  }
  const int32_t problems = Sim::SelectThird();
  std::string shipped;
  if (problems == 0) {
    for (int32_t level = 34; level <= 50; ++level) {
      const std::string mark = "level " + std::to_string(level) + ": ";
      const size_t at = out.str().find(mark);
      ASSERT_NE(at, std::string::npos) << out.str();
      const std::string line = out.str().substr(at, out.str().find('\n', at) - at);
      const double offset = ShippedScore(level) - Line(level);
      shipped += (shipped.empty() ? "" : " ") + std::to_string(level) + ":" + LevelData::F(offset) +
                 (line.find("  SPIKE") != std::string::npos ? "!" : "");
    }
    EXPECT_NE(PipeFiles::Read(fs::path(Sim::LevelDir) / "select_report.txt")->find(", third arc 178 -> 246\n"),
              std::string::npos);
  } else {
    const size_t at = out.str().find("FAILED");
    shipped = at == std::string::npos ? out.str() : out.str().substr(at, out.str().find('\n', at) - at);
  }
  EXPECT_EQ(shipped, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pools, ThirdArc, ::testing::ValuesIn(ThirdCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
