/*
 * Exercises LevelGen from the drawn layout to the scored level. Make turns a picture, a spec and a
 * seeded random source into a layout without a solution, or leaves a code in LastFail. Verify
 * replays a level's solution and names the first problem, and Evaluate solves a layout, scores it
 * and writes solution and metrics back into it. The smaller tests pin down the parts these rest
 * on: the size draw, the colour order, the score and its text.
 */
#include "solve/LevelGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/Round.h"
#include "tests/solve/SolveTestUtil.h"

namespace {

// A fresh generator per call, so two calls with the same seed start from the same draws.
std::optional<LevelData> MakeWith(const Picture& picture, const Balance::LevelSpec& spec, int32_t seed) {
  SeededRandom random(seed);
  return LevelGen::Make(picture, spec, random);
}

TEST(LevelGen, SameSeedSameLevelAndEveryRuleOfTheLayoutHolds) {
  for (int32_t levelNo : {1, 9, 14, 20, 33, 50}) {
    const Balance::LevelSpec& spec = Balance::ForLevel(levelNo);
    const Picture picture = Picture::Synthetic(spec.colors, levelNo);
    int32_t made = 0;
    for (int32_t seed = 1; seed <= 12; ++seed) {
      const auto a = MakeWith(picture, spec, seed);
      const auto b = MakeWith(picture, spec, seed);
      ASSERT_EQ(a.has_value(), b.has_value());
      // A seed may be rejected, as long as both runs reject it; the count of layouts made keeps
      // the test from passing with nothing checked.
      if (!a) continue;
      ++made;
      EXPECT_EQ(a->Serialize(), b->Serialize());
      EXPECT_EQ(a->Level, levelNo);
      EXPECT_EQ(a->Rows, spec.rows);
      // Stones: at most one per column, row 3 or lower.
      std::set<int32_t> columns;
      for (int32_t s : a->Stones) {
        // Stones are cell numbers on a board six wide: 20 is row 20 / 6 = 3, column 20 % 6 = 2.
        EXPECT_GE(s / 6, 3);
        EXPECT_TRUE(columns.insert(s % 6).second);
      }
      EXPECT_EQ(static_cast<int32_t>(a->Stones.size()), spec.stones);
      // Jars: none in the intake row, sizes within maxPiece, the planned number of seals.
      int32_t sealed = 0;
      for (const Piece& p : a->Pieces) {
        EXPECT_GE(p.Y, 1);
        EXPECT_LE(p.Size(), spec.maxPiece);
        sealed += p.Lock > 0;
      }
      EXPECT_EQ(sealed, spec.frozen);
      // Capacities match the picture colour for colour, so only the missing solution shows.
      const std::string problem = LevelGen::Verify(*a, picture);
      // Verify stops at its first problem, so a message about leftover grains means the checks
      // before the replay have passed. rfind with position 0 tests for a prefix.
      EXPECT_EQ(problem.rfind("solution leaves ", 0), 0u) << problem;
    }
    EXPECT_GT(made, 0) << "level " << levelNo;
  }
}

TEST(LevelGen, FailureCodes) {
  const Picture portrait = Picture::Synthetic(5, 1);
  // Sand only in the top rows: nothing shows in the lowest six.
  Picture high = portrait;
  // Clears the cells from row 20 down, at 90 cells a row. high is a copy, so portrait keeps its
  // sand for the other cases.
  std::fill(high.Cells.begin() + 20 * 90, high.Cells.end(), 0);
  struct Case {
    const char* code;
    Balance::LevelSpec spec;
    const Picture* picture;
  };
  const Case cases[] = {
      {"L76", Balance::Spec(1, 5, 2, 0, 0, 6, 0, 1, 0), &portrait},  // one row of free cells: too few jars
      {"L142", Balance::Spec(5, 5, 6, 2, 0, 3, 0, 0.5f, 0), &high},
      {"L189", Balance::Spec(20, 5, 7, 2, 0, 3, 0.5f, 0.5f, 40), &portrait},
  };
  for (const Case& c : cases) {
    for (int32_t seed = 1; seed <= 5; ++seed) {
      // Cleared so that a code left by the seed before cannot pass for this one's.
      LevelGen::LastFail.clear();
      EXPECT_FALSE(MakeWith(*c.picture, c.spec, seed).has_value()) << c.code;
      EXPECT_EQ(LevelGen::LastFail, c.code);
    }
  }
}

TEST(LevelGen, LastFailIsPerThread) {
  LevelGen::LastFail = "mine";
  // Starts as "unset" so that an empty result shows the thread did read its own copy. The join
  // comes before seen is read.
  std::string seen = "unset";
  std::thread([&] { seen = LevelGen::LastFail; }).join();
  EXPECT_EQ(seen, "");
  EXPECT_EQ(LevelGen::LastFail, "mine");
}

TEST(LevelGen, PickSize) {
  // Two generators with the same seed stay in step only while both have made the same number of
  // draws, which is how a draw for size 1 would show.
  SeededRandom random(3), untouched(3);
  EXPECT_EQ(LevelGen::PickSize(1, random), 1);
  EXPECT_EQ(random.Next(), untouched.Next()) << "max 1 draws nothing";
  std::map<int32_t, int32_t> counts;
  for (int i = 0; i < 4000; ++i) ++counts[LevelGen::PickSize(4, random)];
  // The map is sorted, so four keys from 1 to 4 mean that each size came up and no other did. This
  // has to come before the counts[n] reads below, which would add a missing key.
  EXPECT_EQ(counts.size(), 4u);
  EXPECT_EQ(counts.begin()->first, 1);
  EXPECT_EQ(counts.rbegin()->first, 4);
  // Weights 0.25 : 2 : 3 : 4.
  EXPECT_LT(counts[1], counts[2]);
  // The weights add up to 9.25, so 4000 draws give about 108, 865, 1297 and 1730: gaps wide enough
  // for a strict comparison.
  EXPECT_LT(counts[2], counts[3]);
  EXPECT_LT(counts[3], counts[4]);
}

TEST(LevelGen, DemandListsColoursInTheOrderTheyReachTheBottom) {
  // The bottom row 21 arrives first and gives 2, 1; the top row 12 follows with 1, 2.
  const Picture p = PictureOf({"12", "21"}, 2);
  EXPECT_EQ(LevelGen::Demand(p), (std::vector<int32_t>{2, 1, 1, 2}));
  const Picture tower = PictureOf({"3", "2", "1"}, 3);
  EXPECT_EQ(LevelGen::Demand(tower), (std::vector<int32_t>{1, 2, 3}));
}

TEST(LevelGen, ScoreAndMetricsText) {
  EXPECT_NEAR(LevelGen::Score(8, 20, 2, 7, 0.5, 12, 18, 4), 188.6, 1e-9);
  LevelGen::Result loaded;
  // The text says one move and two pieces while the result holds no solution or jars, so a
  // ToString that recomputed it would differ.
  loaded.Data.Metrics = "score=71.5 moves=1 macro=1 dead=0.25 pieces=2";
  EXPECT_EQ(loaded.ToString(), loaded.Data.Metrics);
  LevelGen::Result fresh;
  fresh.Macro = 2;
  fresh.Score = 71.5;
  fresh.Dead = 0.125;
  // With no stored metrics the text is built from the fields: three steps give moves=3, though
  // only two jars are involved, and the two jars give pieces=2.
  fresh.Solution = {Step{0, 1, 0}, Step{1, 2, 0}, Step{0, 3, 0}};
  fresh.Data.Pieces = {Jar(1, 0, 1, 5, {{0, 0}}), Jar(2, 1, 1, 5, {{0, 0}})};
  EXPECT_EQ(fresh.ToString(), "score=71.5 moves=3 macro=2 dead=0.125 pieces=2");
}

TEST(LevelGen, VerifyReportsTheFirstProblem) {
  // 6 x 2 sand, colour 1 everywhere: 12 grains.
  const Picture picture = PictureOf({"111111", "111111"}, 1);
  auto level = [](std::vector<Piece> jars, std::vector<Step> solution, std::vector<int32_t> stones = {}) {
    LevelData d = LevelOf(3, std::move(jars), std::move(stones));
    d.Solution = std::move(solution);
    return d;
  };
  // Spans all six columns and holds 12, so one step up to row 0 takes the whole picture and the
  // jar is gone. That makes it the passing case, and a second step with it an error.
  const Piece wide = Jar(1, 0, 1, 12, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
  struct Case {
    LevelData data;
    std::string expected;
  };
  // Several cases have more than one problem, which fixes the order of the checks: the colour 4
  // jar also leaves colour 1 without capacity, yet its colour is reported. The stone at 0 + 6 * 1
  // lies on the jar's own cell (0, 1), and a two-cell jar at column 5 would reach column 6 of a
  // board that ends at 5.
  const Case cases[] = {
      {level({wide}, {Step{0, 0, 0}}), ""},
      {level({Jar(1, 0, 1, 10, {{0, 0}})}, {}), "colour 1 capacity off by 2"},
      {level({wide}, {}), "solution leaves 12 grains"},
      {level({Jar(1, 0, 1, 12, {{0, 0}, {1, 0}}, 1)}, {Step{0, 1, 1}}), "step 0: 0:1,1 not reachable"},
      {level({wide}, {Step{0, 0, 0}, Step{0, 0, 1}}), "step 1: piece 0 is gone"},
      {level({wide}, {Step{3, 0, 0}}), "step 0: no piece 3"},
      {level({Jar(1, 0, 1, 12, {{0, 0}})}, {}, {0 + 6 * 1}), "piece 0 overlaps another piece or a stone"},
      {level({Jar(1, 5, 1, 12, {{0, 0}, {1, 0}})}, {}), "piece 0 outside the board"},
      {level({Jar(4, 0, 1, 12, {{0, 0}})}, {}), "piece 0 has colour 4 outside 1..1"},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelGen::Verify(c.data, picture), c.expected) << c.data.Serialize();
}

TEST(LevelGen, EvaluateSolvesScoresAndStoresTheSolution) {
  const Balance::LevelSpec& spec = Balance::ForLevel(2);
  const Picture picture = Picture::Synthetic(spec.colors, 2);
  std::optional<LevelGen::Result> result;
  // Either step can fail for a seed, so seeds are tried until one gives a layout that is also
  // solved.
  for (int32_t seed = 1; seed <= 20 && !result; ++seed) {
    auto data = MakeWith(picture, spec, seed);
    if (data) result = LevelGen::Evaluate(*data, picture, 4, seed);
    if (result) {
      // Evaluate changes the layout it is given, so the caller's data and the result must carry
      // the same solution and metrics.
      EXPECT_EQ(data->Solution, result->Solution);
      EXPECT_EQ(data->Metrics, result->ToString());
    }
  }
  ASSERT_TRUE(result.has_value());
  // An empty answer here means that replaying the stored solution clears the picture, unlike the
  // bare layouts from Make above.
  EXPECT_EQ(LevelGen::Verify(result->Data, picture), "");
  EXPECT_GT(result->Macro, 0);
  EXPECT_LE(result->Macro, static_cast<int32_t>(result->Solution.size()));
  // Recounted from the layout and the solution alone, so the stored number cannot drift from the
  // moves it describes.
  EXPECT_EQ(result->Macro, LevelGen::CountMacro(result->Data, picture, result->Solution));
  EXPECT_DOUBLE_EQ(result->Score, LevelGen::Score(*result, picture.K));
  EXPECT_EQ(result->Data.Metrics.rfind("score=", 0), 0u);
}

}  // namespace
