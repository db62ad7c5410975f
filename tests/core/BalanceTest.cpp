/*
 * Pins the numbers of the level table, the coin economy and the move limit. The level lookup is
 * checked at both ends, where levels outside the table are clamped, and the formulas at rounding
 * ties, lower bounds and int32 overflow. A deliberate change of balance therefore has to change
 * these values too.
 */
#include "core/Balance.h"

#include <gtest/gtest.h>

TEST(Balance, TableAndClamping) {
  for (int i = 0; i < Balance::Levels; ++i) EXPECT_EQ(Balance::Specs[i].level, i + 1);
  EXPECT_EQ(Balance::ForLevel(0).level, 1);
  EXPECT_EQ(Balance::ForLevel(-7).level, 1);
  EXPECT_EQ(Balance::ForLevel(51).level, 50);
  EXPECT_EQ(Balance::ForLevel(60).level, 50);

  const auto& l17 = Balance::ForLevel(17);
  EXPECT_EQ(l17.colors, 8);
  EXPECT_EQ(l17.rows, 7);
  EXPECT_EQ(l17.holes, 2);
  EXPECT_EQ(l17.stones, 2);
  EXPECT_EQ(l17.maxPiece, 4);
  EXPECT_EQ(l17.invert, 0.71f);
  EXPECT_EQ(l17.flat, 0.45f);
  EXPECT_EQ(l17.frozen, 2);
  const auto& l13 = Balance::ForLevel(13);
  EXPECT_EQ(l13.maxPiece, 5);
  EXPECT_EQ(l13.holes, 4);
  EXPECT_EQ(Balance::ForLevel(33).frozen, 5);
  EXPECT_EQ(Balance::ForLevel(34).colors, 7);

  // The neighbouring integer arguments could be swapped without a compile error. The fifth has to
  // arrive as stones and the eighth as flat.
  const auto s = Balance::Spec(9, 6, 6, 3, 1, 4, 0.5f, 0.55f, 0);
  EXPECT_EQ(s.stones, 1);
  EXPECT_EQ(s.flat, 0.55f);
  EXPECT_EQ(Balance::Strip, 15);
}

TEST(Balance, Economy) {
  EXPECT_EQ(Balance::WinCoins(1), 35);
  EXPECT_EQ(Balance::WinCoins(50), 280);
  EXPECT_EQ(Balance::ExtraMoves(150), 15);
  // A tenth of 175 is 17.5, halfway between 15 and 20, and goes to 20, while 12.5 goes down to 10:
  // ties go to the even multiple of five.
  EXPECT_EQ(Balance::ExtraMoves(175), 20);
  EXPECT_EQ(Balance::ExtraMoves(125), 10);
  // A tenth would be 2, so the lower bound of 10 applies.
  EXPECT_EQ(Balance::ExtraMoves(20), 10);
  EXPECT_EQ(Balance::ExtraMovesCost(1, 0), 60);
  EXPECT_EQ(Balance::ExtraMovesCost(1, 1), 90);
  EXPECT_EQ(Balance::ExtraMovesCost(1, 2), 140);
  EXPECT_EQ(Balance::ExtraMovesCost(50, 0), 210);
  EXPECT_EQ(Balance::ExtraMovesCost(50, 1), 320);  // 31.5 goes to 32
  EXPECT_EQ(Balance::ExtraMovesCost(50, 200), INT32_MAX);  // saturates
}

TEST(Balance, MoveLimit) {
  EXPECT_EQ(Balance::MoveLimit(1, 10), 18);
  EXPECT_EQ(Balance::MoveLimit(50, 10), 15);
  EXPECT_EQ(Balance::MoveLimit(0, 10), 18);  // clamped to level 1

  const std::vector<int32_t> wins{31, 12, 20, 14, 30, 15};  // unsorted on purpose
  EXPECT_EQ(Balance::MoveLimit(1, 10, wins), 29);
  EXPECT_EQ(Balance::MoveLimit(50, 10, wins), 15);

  // Four entries or fewer are ignored.
  EXPECT_EQ(Balance::MoveLimit(1, 10, {100, 100, 100, 100}), 18);
  // The playout percentile never drops the limit below 1.2 x solution + 3.
  EXPECT_EQ(Balance::MoveLimit(1, 10, {1, 1, 1, 1, 1}), 15);
  // With no solution moves only the constant 3 is left.
  EXPECT_EQ(Balance::MoveLimit(1, 0), 3);
  EXPECT_EQ(Balance::MoveLimit(1, INT32_MAX), INT32_MAX);
}
