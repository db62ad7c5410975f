#include "core/SeededRandom.h"

#include <gtest/gtest.h>

// Reference values of the subtractive generator in its common form.
TEST(SeededRandom, MatchesReferenceSequence) {
  SeededRandom zero(0);
  EXPECT_EQ(zero.Next(), 1559595546);
  EXPECT_EQ(zero.Next(), 1755192844);
  EXPECT_EQ(zero.Next(), 1649316166);

  SeededRandom one(1);
  EXPECT_EQ(one.Next(), 534011718);
  EXPECT_EQ(one.Next(), 237820880);
  EXPECT_EQ(one.Next(), 1002897798);
}

TEST(SeededRandom, RangesAndNegativeSeeds) {
  SeededRandom a(-42), b(42);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(a.Next(), b.Next());  // the seed's sign is dropped
    const int32_t v = a.Next(7);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 7);
    const double d = a.NextDouble();
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
    b.Next(7);
    b.NextDouble();
  }
  EXPECT_EQ(a.Next(0), 0);
}
