/*
 * Checks number parsing and printing, in part against fixed tables and in part against the
 * standard library's charconv. The tables cover rounding, strict integers and the short
 * three-decimal form. The charconv comparison demands the same text, the same stopping point, the
 * same error code and the same value, so that either implementation could read what the other
 * wrote.
 */
#include "core/Numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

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
  // The two ten-digit values lie one step outside the int32_t range, and the last one does not fit
  // 64 bits either.
  for (const char* bad : {"", " ", "-", "1.5", "12a", "0x10", "2147483648", "-2147483649", "99999999999999999999"}) {
    EXPECT_THROW(Numbers::ParseInt(bad, "rows"), FormatError) << bad;
  }
  try {
    Numbers::ParseInt("abc", "rows");
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "rows is not an integer: 'abc'");
  }
}

// Three decimals at most, without trailing zeros, exponent or a minus before zero. 0.0625 is an
// exact tie and becomes 0.063, so ties do not go to the even digit as they do in Nearest.
TEST(Numbers, ShortFormat) {
  const std::pair<double, const char*> cases[] = {
      {2.0, "2"},         {0.125, "0.125"},  {0.1239, "0.124"},   {71.5, "71.5"},     {0.25, "0.25"},
      {3, "3"},           {0, "0"},          {188.6, "188.6"},    {0.0625, "0.063"},  {0.0004, "0"},
      {0.0005, "0.001"},  {9.9996, "10"},    {-1.25, "-1.25"},    {-0.0001, "0"},     {1e20, "100000000000000000000"},
      {123456.7894, "123456.789"}, {0.1 + 0.2, "0.3"}, {1.0 / 3.0, "0.333"}, {2.0 / 3.0, "0.667"}};
  for (auto [in, out] : cases) EXPECT_EQ(Numbers::Short(in), out) << in;
}

// The desktop library's own floating-point charconv is the reference: same digits, same bytes.
TEST(Numbers, CharsMatchTheStandardLibrary) {
  std::vector<double> values = {0.0,    -0.0,  1.0,     -1.5,   0.1,     0.1 + 0.2, 1e10,    1e15,   1e16,
                                1e21,   1e22,  1e23,    1e-4,   1e-5,    123.456,   71.5,    5e-324, 1.7976931348623157e308,
                                2.5e-7, 1e100, 12345678901234567.0, 1.2345678901234567e20, 9007199254740993.0, 0.000123};
  std::mt19937_64 random(161803398);
  // Each pass adds up to two values. Raw bits reach all magnitudes, with NaN and infinity left
  // out; the quotient gives short decimals such as 12345678 / 10^3 = 12345.678.
  for (int i = 0; i < 2000; ++i) {
    const uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
    values.push_back(static_cast<double>(random() % 100000000) / std::pow(10.0, static_cast<double>(random() % 12)));
  }
  for (double v : values) {
    char buf[64];
    auto plain = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the string is built from the returned end pointer.
    EXPECT_EQ(Numbers::ToChars(v), std::string(buf, plain.ptr)) << v;
    auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string scientific(buf, sci.ptr);
    EXPECT_EQ(Numbers::ToCharsScientific(v), scientific) << v;

    double back = 0, expected = 0;
    const auto ours = Numbers::FromChars(scientific.data(), scientific.data() + scientific.size(), back);
    std::from_chars(scientific.data(), scientific.data() + scientific.size(), expected);
    EXPECT_EQ(ours.ptr, scientific.data() + scientific.size());
    // Comparing bytes also tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0) << scientific;
  }
}

// Unlike ParseInt, these functions take neither a leading plus nor a leading space. "0x10" reads
// as 0 and stops at the x, and "1e" stops after the 1 because the exponent has no digits.
TEST(Numbers, FromCharsStopsAndFailsLikeTheStandardLibrary) {
  for (std::string_view text : {"3.25 rest", "-0.5", "1e400", "-1e400", "1e-400", "1e40", "abc", "", ".5", "5.", "1e", "+1", " 1", "0x10", "nan", "inf"}) {
    // Both start at 7, so a failed call that writes to its output shows up as a difference.
    double ours = 7, theirs = 7;
    const auto a = Numbers::FromChars(text.data(), text.data() + text.size(), ours);
    const auto b = std::from_chars(text.data(), text.data() + text.size(), theirs);
    EXPECT_EQ(a.ec, b.ec) << text;
    EXPECT_EQ(a.ptr, b.ptr) << text;
    EXPECT_TRUE(ours == theirs || (std::isnan(ours) && std::isnan(theirs))) << text;  // untouched on failure
    // The float overload has a smaller range: 1e40 fits a double but is out of range here.
    float f = 7, g = 7;
    const auto c = Numbers::FromChars(text.data(), text.data() + text.size(), f);
    const auto d = std::from_chars(text.data(), text.data() + text.size(), g);
    EXPECT_EQ(c.ec, d.ec) << text;
    EXPECT_EQ(c.ptr, d.ptr) << text;
    EXPECT_TRUE(f == g || (std::isnan(f) && std::isnan(g))) << text;
  }
}
