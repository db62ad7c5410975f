#include "core/Numbers.h"

#include <gtest/gtest.h>

#include "core/Errors.h"

TEST(Numbers, NearestTiesToEven) {
  const std::pair<double, double> cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {-0.2, 0}, {7, 7}};
  for (auto [in, out] : cases) EXPECT_EQ(Numbers::Nearest(in), out) << in;
}

TEST(Numbers, ParseIntIsStrict) {
  EXPECT_EQ(Numbers::ParseInt("42", "x"), 42);
  EXPECT_EQ(Numbers::ParseInt(" -7 ", "x"), -7);
  EXPECT_EQ(Numbers::ParseInt("+3", "x"), 3);
  EXPECT_EQ(Numbers::ParseInt("2147483647", "x"), 2147483647);
  EXPECT_EQ(Numbers::ParseInt("-2147483648", "x"), INT32_MIN);
  for (const char* bad : {"", " ", "-", "1.5", "12a", "0x10", "2147483648", "-2147483649", "99999999999999999999"}) {
    EXPECT_THROW(Numbers::ParseInt(bad, "rows"), FormatError) << bad;
  }
  try {
    Numbers::ParseInt("abc", "rows");
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "rows is not an integer: 'abc'");
  }
}

TEST(Numbers, ShortFormat) {
  const std::pair<double, const char*> cases[] = {
      {2.0, "2"},         {0.125, "0.125"},  {0.1239, "0.124"},   {71.5, "71.5"},     {0.25, "0.25"},
      {3, "3"},           {0, "0"},          {188.6, "188.6"},    {0.0625, "0.063"},  {0.0004, "0"},
      {0.0005, "0.001"},  {9.9996, "10"},    {-1.25, "-1.25"},    {-0.0001, "0"},     {1e20, "100000000000000000000"},
      {123456.7894, "123456.789"}, {0.1 + 0.2, "0.3"}, {1.0 / 3.0, "0.333"}, {2.0 / 3.0, "0.667"}};
  for (auto [in, out] : cases) EXPECT_EQ(Numbers::Short(in), out) << in;
}
