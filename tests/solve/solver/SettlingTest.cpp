#include "solve/Settling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Balance.h"
#include "solve/LevelGen.h"
#include "solve/Solver.h"
#include "tests/solve/SolveTestUtil.h"

namespace {

struct Cell {
  int32_t x, y, colour;
};

// 60 x 8 sand (strips of 10, the lowest 6 rows in a jar's reach): colour 1 fills board column
// 0's strip, colour 2 the rest, then `cells` are set. A one-cell jar of colour 1 is docked at
// board column 2 (reach: sand columns 20-29).
Round Docked(const std::vector<Cell>& cells, int32_t colourOneRows = 8) {
  Picture picture = PictureOf({"0"}, 2);
  picture.W = 60;
  picture.H = 8;
  picture.Cells.assign(60 * 8, 2);
  for (int32_t y = 8 - colourOneRows; y < 8; ++y) {
    for (int32_t x = 0; x < 10; ++x) picture.Cells[x + y * 60] = 1;
  }
  for (const Cell& c : cells) picture.Cells[c.x + c.y * 60] = static_cast<uint8_t>(c.colour);
  return Round::FromLevel(LevelOf(3, {Jar(1, 2, 0, 500, {{0, 0}})}), picture);
}

TEST(Settling, DrainsAreOverOnlyWhenNoFallCanBringAJarItsColour) {
  ASSERT_EQ(Balance::Suction, 6);
  const struct {
    const char* name;
    std::vector<Cell> cells;
    int32_t colourOneRows;
    bool over;
  } cases[] = {
      {"reach full of another colour", {}, 8, true},
      {"its colour in the reach", {{25, 7, 1}}, 8, false},
      {"its colour at the top of the reach", {{20, 2, 1}}, 8, false},
      {"its colour above the reach", {{25, 1, 1}}, 8, true},
      {"a hole in the reach", {{22, 5, 0}}, 8, false},
      {"a hole within the spread below the reach", {{34, 7, 0}}, 8, false},
      {"a hole past the spread", {{35, 7, 0}}, 8, true},
      {"a hole above the reach", {{33, 1, 0}}, 8, true},
      {"its colour due for the sweep", {}, 6, false},
      {"its colour gone, a hole in the reach", {{22, 7, 0}}, 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(Settling::DrainsAreOver(Docked(c.cells, c.colourOneRows)), c.over) << c.name;
}

// The settled start of a generated level (the first seed that makes one).
Round GeneratedStart(int32_t levelNo, const Picture& picture) {
  for (int32_t seed = 1;; ++seed) {
    SeededRandom random(seed);
    if (auto data = LevelGen::Make(picture, Balance::ForLevel(levelNo), random)) {
      Round r = Round::FromLevel(*data, picture);
      r.Settle(Solver::SettleTicks);
      return r;
    }
  }
}

void ExpectSame(const Round& a, const Round& b) {
  EXPECT_EQ(a.Hash(), b.Hash());
  EXPECT_EQ(a.Board.Hash(), b.Board.Hash());
  EXPECT_EQ(a.Ticks, b.Ticks);
  EXPECT_EQ(a.Sand.Tick, b.Sand.Tick);
}

// Every simulation must measure what a full settle measures and end where Apply ends, on the
// candidates of real positions: starts and positions along the best-ranked line of play.
TEST(Settling, MeasuresAndEndsAsApplyDoes) {
  const Picture picture = Picture::Synthetic(8, 7);
  int32_t checked = 0;
  for (int32_t levelNo : {5, 16, 31, 45}) {
    Round r = GeneratedStart(levelNo, picture);
    for (int32_t macro = 0; macro < 6 && !r.Won(); ++macro) {
      const std::vector<Solver::Candidate> list = Solver().Candidates(r);
      if (list.empty()) break;
      for (const Solver::Candidate& c : list) {
        Settling played(r, c.Path, Solver::SettleTicks);
        const Round applied = Solver::Apply(r, c.Path);
        EXPECT_EQ(played.Drained(), r.Sand.Grains() - applied.Sand.Grains());
        EXPECT_EQ(played.Completed(), r.Board.AliveCount() - applied.Board.AliveCount());
        const std::shared_ptr<const Round> after = played.After();
        ExpectSame(*after, applied);
        EXPECT_EQ(after, played.After());
        ++checked;
      }
      r = Solver::Apply(r, list.front().Path);
    }
  }
  EXPECT_GT(checked, 50);
}

// A limit that cuts the settle short cuts it where Round::Settle would, also when the drains
// end before it.
TEST(Settling, KeepsToTheTickLimit) {
  const Picture picture = Picture::Synthetic(8, 7);
  const Round r = GeneratedStart(16, picture);
  const std::vector<Solver::Candidate> list = Solver().Candidates(r);
  ASSERT_FALSE(list.empty());
  for (int32_t limit : {0, 1, 2, 5, 20, 60, 200}) {
    Round expected = r.Clone();
    for (const Step& step : list.front().Path) expected.Board.Move(expected.Board.Get(step.Piece), step.X, step.Y);
    expected.Settle(limit);
    ExpectSame(*Settling(r, list.front().Path, limit).After(), expected);
  }
}

}  // namespace
