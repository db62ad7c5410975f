/*
 * Checks the jar board: shapes, movement, seals, docking, hashing and restoring, along with the
 * text form of a step. Cells are numbered x + y * width, and Occ holds for each either the index
 * of a jar or a marker for empty or stone. Add, Move and Remove have to keep Occ and the list of
 * jars in agreement, also when they throw.
 */
#include "core/Board.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/Errors.h"
#include "core/Step.h"
#include "tests/core/CoreTestUtil.h"

namespace {
bool Has(const std::vector<int32_t>& v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }
}  // namespace

TEST(Piece, DerivedProperties) {
  Piece none;
  EXPECT_TRUE(none.Alive);
  EXPECT_EQ(none.Size(), 0);
  EXPECT_EQ(none.Width(), 1);
  EXPECT_EQ(none.Height(), 1);
  EXPECT_FALSE(none.Frozen());
  EXPECT_TRUE(none.Full());  // 0 >= 0

  Piece l = MakePiece(2, 1, 1, 140, {{0, 0}, {1, 0}, {1, 1}}, 3);
  EXPECT_EQ(l.Size(), 3);
  EXPECT_EQ(l.Width(), 2);
  EXPECT_EQ(l.Height(), 2);
  EXPECT_TRUE(l.Frozen());
  // The argument is the height to test, not the jar's own, which is 1 here. A top cell at row 0 or
  // above touches the intake.
  EXPECT_TRUE(l.TouchesIntake(0));
  EXPECT_TRUE(l.TouchesIntake(-1));
  EXPECT_FALSE(l.TouchesIntake(1));

  Piece c = l.Clone();
  EXPECT_EQ(&c.Dx(), &l.Dx());  // clones share the shape
  EXPECT_EQ(c.Cap, 140);
  EXPECT_EQ(c.Lock, 3);

  Piece bad;
  EXPECT_THROW(bad.SetShape({0, 1}, {0}), std::invalid_argument);
  EXPECT_THROW(bad.SetShape({0, -1}, {0, 0}), std::invalid_argument);
}

TEST(Board, ReachableOrderIsBreadthFirst) {
  Board b(3, 2);
  b.Add(MakePiece(1, 0, 1, 5, {{0, 0}}));
  // From cell 3 the search finds 4 to the right and 0 above, then 5 and 1 from cell 4, and 2 last.
  // Equal distances are thus ordered by direction, and the exact list pins that.
  EXPECT_EQ(b.Reachable(b.Get(0)), (std::vector<int32_t>{3, 4, 0, 5, 1, 2}));
}

TEST(Board, ReachableGoesAroundJarsAndStones) {
  Board b(6, 3);
  b.Occ[0 + 2 * 6] = Board::Stone;
  b.Add(MakePiece(1, 0, 1, 5, {{0, 0}, {1, 0}}));
  b.Add(MakePiece(2, 2, 1, 5, {{0, 0}}));
  const auto reach = b.Reachable(b.Get(0));
  EXPECT_EQ(reach.front(), 0 + 1 * 6);
  // The jar is two cells wide, so at (1, 1) its right half would lie on (2, 1).
  EXPECT_FALSE(Has(reach, 1 + 1 * 6));  // would overlap the one-cell jar
  EXPECT_TRUE(Has(reach, 4 + 0 * 6));   // along the top row
  EXPECT_TRUE(Has(reach, 3 + 1 * 6));   // past the one-cell jar, over the top
  EXPECT_TRUE(Has(reach, 0 + 0 * 6));
  // Its own cells count as free: one cell up-left overlap is fine when moving right by one later.
  EXPECT_TRUE(b.Fits(b.Get(0), 0, 0));
  b.Move(b.Get(0), 0, 0);
  EXPECT_TRUE(b.Fits(b.Get(0), 1, 0));  // overlaps its own (1, 0)
  // The old and new places share the cell (1, 0). The old cells have to be cleared before the new
  // ones are written, or that shared cell would end up empty.
  b.Move(b.Get(0), 1, 0);
  EXPECT_EQ(b.Occ[0], Board::Empty);
  EXPECT_EQ(b.Occ[1], 0);
  EXPECT_EQ(b.Occ[2], 0);
  EXPECT_EQ(b.Occ[6], Board::Empty);
}

TEST(Board, WalledOffJarCannotReachIntake) {
  Board b(2, 3);
  b.Occ[0 + 1 * 2] = Board::Stone;
  b.Add(MakePiece(1, 1, 1, 5, {{0, 0}}));  // blocks the only way up
  b.Add(MakePiece(2, 0, 2, 5, {{0, 0}}));
  const auto before = b.Reachable(b.Get(1));
  // The stone above cell 4 and the jar above cell 5 close off the upper rows. Removing the jar
  // opens the right column.
  EXPECT_EQ(before, (std::vector<int32_t>{4, 5}));
  b.Remove(b.Get(0));
  const auto after = b.Reachable(b.Get(1));
  EXPECT_TRUE(Has(after, 0));
  EXPECT_TRUE(Has(after, 1));
}

TEST(Board, SealsCountDownAndThaw) {
  Board b(6, 4);
  b.Add(MakePiece(1, 0, 1, 5, {{0, 0}}));
  b.Add(MakePiece(2, 2, 2, 5, {{0, 0}}, 1));
  b.Add(MakePiece(3, 3, 3, 5, {{0, 0}}, 2));
  b.Add(MakePiece(4, 4, 3, 5, {{0, 0}}, 1));
  b.Add(MakePiece(5, 5, 3, 5, {{0, 0}}));
  // A sealed jar reaches just the cell it stands on.
  EXPECT_EQ(b.Reachable(b.Get(1)), std::vector<int32_t>{2 + 2 * 6});
  EXPECT_TRUE(b.Reachable(b.Get(1)).size() == 1);

  // Removing a jar takes one off the seals of the others. Those that drop from 1 to 0 are listed
  // in JustThawed, while the seal of 2 goes to 1 and stays shut.
  b.Remove(b.Get(0));
  EXPECT_EQ(b.Occ[0 + 6], Board::Empty);
  EXPECT_FALSE(b.Get(0).Alive);
  EXPECT_EQ(b.JustThawed, (std::vector<int32_t>{1, 3}));  // list order
  EXPECT_EQ(b.Get(2).Lock, 1);
  EXPECT_GT(b.Reachable(b.Get(1)).size(), 1u);
  EXPECT_TRUE(b.Reachable(b.Get(0)).empty());  // dead

  b.Remove(b.Get(0));  // already dead: nothing happens
  EXPECT_EQ(b.Get(2).Lock, 1);
  EXPECT_EQ(b.JustThawed.size(), 2u);
  EXPECT_EQ(b.AliveCount(), 4);
}

TEST(Board, DockedAt) {
  Board b(3, 2);
  b.Occ[0] = Board::Stone;
  b.Add(MakePiece(1, 1, 0, 5, {{0, 0}, {1, 0}}));
  EXPECT_EQ(b.DockedAt(0), nullptr);
  ASSERT_NE(b.DockedAt(1), nullptr);
  EXPECT_EQ(b.DockedAt(2)->Id, 0);
  // A column with a stone or no jar gives null, but a column outside the board throws.
  EXPECT_THROW(b.DockedAt(3), IndexError);
}

TEST(Board, HashIgnoresFillsNotSeals) {
  Board b(3, 2);
  b.Add(MakePiece(1, 0, 0, 5, {{0, 0}}, 2));
  b.Occ[5] = Board::Stone;
  // The literal pins the hash itself, so a change in how cells or seals are mixed in shows up here
  // even if equal boards still hash alike.
  EXPECT_EQ(b.Hash(), 0x6e6ffc7d847e98d2ULL);
  Board c = b.Clone();
  c.Get(0).Fill = 4;
  EXPECT_EQ(c.Hash(), b.Hash());
  c.Get(0).Lock = 1;
  EXPECT_NE(c.Hash(), b.Hash());
}

TEST(Board, OutsideCellsAreIndexErrors) {
  Board b(3, 2);
  EXPECT_THROW(b.Add(MakePiece(1, 2, 0, 5, {{0, 0}, {1, 0}})), IndexError);
  EXPECT_TRUE(b.Pieces.empty());
  EXPECT_THROW(b.Add(MakePiece(1, -1, 0, 5, {{0, 0}})), IndexError);
  b.Add(MakePiece(1, 0, 0, 5, {{0, 0}, {0, 1}}));
  const auto occ = b.Occ;
  // The jar is two cells high, so at row 1 its lower cell would fall outside. The bounds have to
  // be checked before a cell is cleared, which the comparison with the snapshot proves. Fits
  // answers the same question with false instead of throwing.
  EXPECT_THROW(b.Move(b.Get(0), 0, 1), IndexError);
  EXPECT_EQ(b.Occ, occ);  // nothing written
  EXPECT_EQ(b.Get(0).Y, 0);
  EXPECT_THROW(b.Get(1), IndexError);
  EXPECT_THROW(b.Get(-1), IndexError);
  EXPECT_FALSE(b.Fits(b.Get(0), 0, 1));
  EXPECT_THROW(Board(-1, 3), std::invalid_argument);

  // A copy of a jar is not the board's jar: moving it would leave the board's own jar behind.
  Piece copy = b.Get(0);
  EXPECT_THROW(b.Move(copy, 1, 0), std::invalid_argument);
  EXPECT_THROW(b.Remove(copy), std::invalid_argument);
  EXPECT_EQ(b.Occ, occ);
}

TEST(Board, CloneAndCopyFromRestoreInPlace) {
  Board b(4, 3);
  b.Add(MakePiece(1, 0, 1, 5, {{0, 0}}));
  b.Add(MakePiece(2, 2, 2, 5, {{0, 0}, {1, 0}}, 1));
  const Board saved = b.Clone();
  b.Move(b.Get(0), 0, 0);
  b.Get(0).Fill = 5;
  b.Remove(b.Get(0));
  ASSERT_EQ(b.JustThawed.size(), 1u);
  // Has to undo the move, the fill, the removal and the thaw together. JustThawed is not part of
  // what is restored.
  b.CopyFrom(saved);
  EXPECT_EQ(b.Occ, saved.Occ);
  EXPECT_TRUE(b.Get(0).Alive);
  EXPECT_EQ(b.Get(0).Y, 1);
  EXPECT_EQ(b.Get(0).Fill, 0);
  EXPECT_EQ(b.Get(1).Lock, 1);
  EXPECT_EQ(b.JustThawed.size(), 1u);  // left alone
  EXPECT_EQ(b.Hash(), saved.Hash());
  EXPECT_TRUE(saved.Clone().JustThawed.empty());
  // The size matches but the other board has no jars, so there is nothing to copy into the two
  // that exist here.
  EXPECT_THROW(b.CopyFrom(Board(4, 3)), std::invalid_argument);
}

TEST(Step, TextForm) {
  EXPECT_EQ((Step{3, 2, 1}).ToString(), "3:2,1");
  EXPECT_EQ(Step::Parse("4:1,0"), (Step{4, 1, 0}));
  // Parsing checks the form alone: a negative coordinate is accepted, and whether the step fits a
  // board is not decided here.
  EXPECT_EQ(Step::Parse("12:-1,7"), (Step{12, -1, 7}));
  for (const char* bad : {"", "3", "3:2", "3,2:1", "a:1,2", "3:2,1,0", "3:,1"}) {
    EXPECT_THROW(Step::Parse(bad), FormatError) << bad;
  }
}
