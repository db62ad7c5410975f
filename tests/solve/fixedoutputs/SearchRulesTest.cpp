// Two rules of the solver that most positions never put to the test, on boards made to do so:
// a sinking jar keeps the first of two equally near deepest cells, and the depth-first solve
// never expands a position twice when two orders of the same moves lead to it.
#include <gtest/gtest.h>

#include <string>

#include "solve/Solver.h"
#include "tests/solve/SolveTestUtil.h"

namespace {

// The jar at (2, 1) sinks past the stone at (2, 2) to (3, 2) or (1, 2), one column away either
// way; the search finds (3, 2) first (it looks right before left).
TEST(SearchRules, SinkingTakesTheFirstOfEquallyNearCells) {
  const Round r = Round::FromLevel(LevelOf(3, {Jar(1, 2, 1, 10, {{0, 0}})}, {2 + 6 * 2}), PictureOf({"000000"}, 1));
  ::Board board = r.Board.Clone();
  std::vector<Step> path;
  Solver::SinkPiece(r, board, board.Get(0), path);
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0].ToString(), "0:3,2");
}

// Three jars each drain their own column in any order, and the last grain of colour 3 has no
// room: no solution. Every order of the same drains reaches one position, and a jar moved into
// the intake row where it takes nothing leaves the position as it was: with each position
// expanded once the search ends after 97 nodes, well inside its budget of 300.
TEST(SearchRules, SolveExpandsEachPositionOnce) {
  const Round r = Round::FromLevel(
      LevelOf(3, {Jar(1, 0, 1, 2, {{0, 0}}), Jar(2, 2, 1, 2, {{0, 0}}), Jar(3, 4, 1, 1, {{0, 0}})}),
      PictureOf({"102030", "102030"}, 3));
  Solver solver;
  EXPECT_FALSE(solver.Solve(r).has_value());
  EXPECT_EQ(solver.Nodes, 97);
}

}  // namespace
