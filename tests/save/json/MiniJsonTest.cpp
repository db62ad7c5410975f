/*
 * Pins down the JSON codec that the save and reward readers build on: what it accepts, the exact
 * text of each failure, and the form it writes. Parse turns text into a tree of Value and throws
 * FormatError on a fault, TryParse reports the same as false, and Serialize turns a tree back into
 * text. Many tests go through both directions, since a record must come back from its own text.
 * The reader is looser than the JSON standard in places, for example with 007 or a raw tab in a
 * string.
 */
#include "save/MiniJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Value = MiniJson::Value;
using Kind = MiniJson::Kind;

std::string ErrorOf(std::string_view text) {
  try {
    MiniJson::Parse(text);
  } catch (const FormatError& e) {
    return e.what();
  }
  // No expected message has this form, so a text that parses by mistake fails the comparison.
  return "<no error>";
}

TEST(MiniJson, ReadsTheValueKinds) {
  const Value v = MiniJson::Parse("  [1, 2.5, -3e2, true, null] ");
  ASSERT_TRUE(v.IsArray());
  const auto& a = v.AsArray();
  ASSERT_EQ(a.size(), 5u);
  EXPECT_TRUE(a[0].IsInt());
  EXPECT_EQ(a[0].AsInt(), 1);
  EXPECT_TRUE(a[1].IsDouble());
  EXPECT_EQ(a[1].AsDouble(), 2.5);
  // An exponent makes the number a double even when its value is whole.
  EXPECT_TRUE(a[2].IsDouble());
  EXPECT_EQ(a[2].AsDouble(), -300.0);
  EXPECT_TRUE(a[3].AsBool());
  EXPECT_TRUE(a[4].IsNull());

  const Value o = MiniJson::Parse(R"({"s":"x","e":{},"l":[],"f":false})");
  EXPECT_EQ(o.Find("s")->AsString(), "x");
  EXPECT_TRUE(o.Find("e")->AsObject().empty());
  EXPECT_TRUE(o.Find("l")->AsArray().empty());
  EXPECT_FALSE(o.Find("f")->AsBool());
  EXPECT_EQ(o.Find("missing"), nullptr);
}

// The second "a" replaces the value in place, so the order stays a, b. Callers that merge by first
// appearance can rely on this order.
TEST(MiniJson, RepeatedKeyKeepsFirstPositionAndLastValue) {
  const Value v = MiniJson::Parse(R"({"a":1,"a":2,"b":3})");
  const auto& o = v.AsObject();
  ASSERT_EQ(o.size(), 2u);
  auto it = o.begin();
  EXPECT_EQ(it->first, "a");
  EXPECT_EQ(it->second.AsInt(), 2);
  ++it;
  EXPECT_EQ(it->first, "b");
  EXPECT_EQ(MiniJson::Serialize(v), R"({"a":2,"b":3})");
}

TEST(MiniJson, Numbers) {
  struct Case {
    const char* text;
    Kind kind;
    double value;
  };
  // The spelling decides the kind: a point or an exponent gives a double, plain digits an integer
  // unless they leave the 64-bit range, as 9223372036854775808 does by one. 1e-400 is too small
  // for a double and becomes 0 without an error.
  const Case cases[] = {
      {"9223372036854775807", Kind::Int, 9223372036854775807.0},
      {"-9223372036854775808", Kind::Int, -9223372036854775808.0},
      {"9223372036854775808", Kind::Double, 9223372036854775808.0},
      {"-0", Kind::Int, 0},
      {"007", Kind::Int, 7},
      {"1.", Kind::Double, 1},
      {"-.5", Kind::Double, -0.5},
      {"1E+2", Kind::Double, 100},
      {"1e-400", Kind::Double, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Value v = MiniJson::Parse(c.text);
    // The kind needs its own check: as doubles, 9223372036854775807 and 9223372036854775808 are
    // the same number.
    ASSERT_EQ(v.kind(), c.kind);
    EXPECT_EQ(v.AsNumber(), c.value);
  }
  EXPECT_EQ(MiniJson::Parse("-0").AsInt(), 0);
  EXPECT_FALSE(std::signbit(MiniJson::Parse("0.0").AsDouble()));
}

TEST(MiniJson, FailureMessages) {
  struct Case {
    std::string text;
    std::string message;
  };
  // A position is the index, from 0, of the character that could not be accepted. In {"a":1,} the
  // brace at 7 is named, as a key must follow the comma. A number is first collected whole and
  // then judged, so 1-2 is reported as one bad number and not as trailing characters.
  const Case cases[] = {
      {"", "unexpected end"},
      {"   ", "unexpected end"},
      {"[1,", "unexpected end"},
      {R"({"a":1,})", "expected key at 7"},
      {"{1:2}", "expected key at 1"},
      {"[1,]", "unexpected ']' at 3"},
      {"[1 2]", "expected ',' or ']' at 3"},
      {R"({"a":1 "b":2})", "expected ',' or '}' at 7"},
      {R"({"a" 1})", "expected ':' at 5"},
      {"1 x", "trailing characters at 2"},
      {"+1", "unexpected '+' at 0"},
      {".5", "unexpected '.' at 0"},
      {"1-2", "bad number 1-2"},
      {"-", "bad number -"},
      {"1e", "bad number 1e"},
      {"1e400", "bad number 1e400"},
      {"-1e999", "bad number -1e999"},
      {"tru", "expected true at 0"},
      {"[fals]", "expected false at 1"},
      {"nul", "expected null at 0"},
      {R"("ab\x")", "bad escape \\x"},
      {"\"ab\\", "bad escape"},
      {"\"abc", "unterminated string"},
      {R"("\u00)", "bad unicode escape"},
      {R"("\u00zz")", "bad unicode escape"},
      // Positions count UTF-16 code units: the emoji before the fault is two of them.
      {"[\"\xF0\x9F\x98\x80\" 1]", "expected ',' or ']' at 6"},
      {"\xF0\x9F\x98\x80", "unexpected '\xF0\x9F\x98\x80' at 0"},
      // An ill-formed byte reads as U+FFFD, one unit wide.
      {"[\"\xFF\" x]", "expected ',' or ']' at 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ErrorOf(c.text), c.message);
  }
  // ErrorOf cannot be used here: it takes a string_view, which must not be built from a null
  // pointer. The cast selects the overload for C strings.
  EXPECT_EQ([] {
    try {
      MiniJson::Parse(static_cast<const char*>(nullptr));
    } catch (const FormatError& e) {
      return std::string(e.what());
    }
    return std::string();
  }(), "null json");
}

TEST(MiniJson, TryParseGivesFalseAndNull) {
  // The old 5 must not survive a failed read; the result is set to null.
  Value v(5);
  EXPECT_FALSE(MiniJson::TryParse("[1,", v));
  EXPECT_TRUE(v.IsNull());
  EXPECT_FALSE(MiniJson::TryParse(static_cast<const char*>(nullptr), v));
  EXPECT_TRUE(MiniJson::TryParse("[7]", v));
  EXPECT_EQ(v.AsArray()[0].AsInt(), 7);
}

TEST(MiniJson, UnicodeWhiteSpaceIsSkipped) {
  // No-break space, em space, ideographic space around the value.
  const Value v = MiniJson::Parse("\xC2\xA0\xE2\x80\x83[1]\xE3\x80\x80");
  EXPECT_EQ(v.AsArray().size(), 1u);
  EXPECT_TRUE(MiniJson::IsBlank(" \t\xC2\xA0"));
  EXPECT_FALSE(MiniJson::IsBlank(" x"));
}

TEST(MiniJson, StringEscapes) {
  EXPECT_EQ(MiniJson::Parse(R"("\u0041")").AsString(), "A");
  EXPECT_EQ(MiniJson::Parse(R"("\"\/\\\b\f\n\r\t")").AsString(), "\"/\\\b\f\n\r\t");
  // Control characters inside strings are taken unchanged.
  EXPECT_EQ(MiniJson::Parse("\"a\tb\"").AsString(), "a\tb");
  // A surrogate pair in two escapes is one character.
  EXPECT_EQ(MiniJson::Parse(R"("\ud83d\ude00")").AsString(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(MiniJson::Parse(R"("\u00e9")").AsString(), "\xC3\xA9");
}

TEST(MiniJson, LoneSurrogatesSurviveARoundTrip) {
  // UTF-8 has no valid form for half a surrogate pair, so the writer has to return these as
  // escapes. In the last text the two halves stand in the wrong order and must not be joined.
  for (const char* text : {R"("\ud800")", R"("x\udfffy")", R"("\ude00\ud83d")"}) {
    SCOPED_TRACE(text);
    const Value v = MiniJson::Parse(text);
    const std::string written = MiniJson::Serialize(v);
    EXPECT_EQ(written, text);
    EXPECT_EQ(MiniJson::Parse(written), v);
  }
}

TEST(MiniJson, InvalidUtf8ReadsAsReplacementCharacters) {
  // A truncated three-byte sequence, a stray continuation byte and an encoded surrogate.
  const Value v = MiniJson::Parse("\"a\xE2\x82" "b\x80" "c\xED\xA0\x80\"");
  // The cut sequence E2 82 gives one replacement character, the stray 80 another. ED A0 80 gives
  // three, one a byte, because A0 may not follow ED. The literals are split because b and c are
  // hex digits and would be taken into the escape before them.
  EXPECT_EQ(v.AsString(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(MiniJson, NulBytesAreOrdinaryCharacters) {
  const std::string text("[\"a\0b\"]", 7);
  const Value v = MiniJson::Parse(text);
  EXPECT_EQ(v.AsArray()[0].AsString(), std::string("a\0b", 3));
  EXPECT_EQ(MiniJson::Serialize(v), R"(["a\u0000b"])");
  // Outside a string a NUL is neither white space nor the end of the text, so it counts as a
  // trailing character.
  EXPECT_EQ(ErrorOf(std::string("[1]\0", 4)), "trailing characters at 3");
}

TEST(MiniJson, DeepNestingIsAFormatErrorNotACrash) {
  for (size_t depth : {10000u, 100000u}) {
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    // Brackets at index 0 to MaxDepth - 1 are allowed, so the first one refused stands at index
    // MaxDepth.
    EXPECT_EQ(ErrorOf(text), "too deeply nested at " + std::to_string(MiniJson::MaxDepth));
    // An object level takes five characters, so the position differs from the array case and only
    // the message is compared. The objects are never closed; the limit must stop the reader before
    // it finds the end missing.
    const std::string objects = [&] {
      std::string s;
      for (size_t k = 0; k < depth; ++k) s += "{\"a\":";
      return s;
    }();
    EXPECT_NE(ErrorOf(objects).find("too deeply nested at "), std::string::npos);
  }
  const std::string fits = std::string(MiniJson::MaxDepth, '[') + std::string(MiniJson::MaxDepth, ']');
  EXPECT_EQ(MiniJson::Serialize(MiniJson::Parse(fits)), fits);
}

TEST(MiniJson, WritesDoublesInShortestRoundTripForm) {
  struct Case {
    double value;
    const char* text;
  };
  // Size alone does not choose the exponent form: 1e15 has one significant digit and gets it,
  // while 1234567890123456 needs sixteen digits and is written out. On the small side it starts
  // between 0.0001 and 0.00001, and the exponent has at least two digits.
  const Case cases[] = {
      {3.0, "3"},         {2.5, "2.5"},        {-300, "-300"},     {0.1, "0.1"},
      {1e21, "1E+21"},    {1e15, "1E+15"},     {1e14, "100000000000000"},
      {1234567890123456.0, "1234567890123456"}, {1.5e300, "1.5E+300"},
      {0.0001, "0.0001"}, {0.00001, "1E-05"},  {1.25e-7, "1.25E-07"}, {-0.0, "-0"},
      {0.30000000000000004, "0.30000000000000004"}, {5e-324, "5E-324"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MiniJson::Serialize(Value(c.value)), c.text);
    // This holds for -0.0 too: "-0" reads back as the integer 0, which compares equal to it.
    EXPECT_EQ(MiniJson::Parse(c.text).AsNumber(), c.value);
  }
  // An integral double reads back as an integer.
  EXPECT_TRUE(MiniJson::Parse(MiniJson::Serialize(Value(3.0))).IsInt());
  // JSON has no text for NaN or infinity, so writing them throws.
  EXPECT_THROW(MiniJson::Serialize(Value(std::nan(""))), FormatError);
  EXPECT_THROW(MiniJson::Serialize(Value(HUGE_VAL)), FormatError);
}

TEST(MiniJson, WritesStringsPerCodeUnit) {
  std::string out;
  MiniJson::WriteString(out, std::string("\x01\x08\x0C\t\n\r\"\\/\x1F\xC3\xA9", 12));
  EXPECT_EQ(out, R"("\u0001\u0008\u000c\t\n\r\"\\/\u001f)" "\xC3\xA9\"");
}

TEST(MiniJson, SerializeKeepsReaderOrderAndRoundTrips) {
  const std::string text = R"({"z":[1,-2,2.5,"s",null,true,false],"a":{"y":{},"b":[]},"m":-9223372036854775808})";
  const Value v = MiniJson::Parse(text);
  EXPECT_EQ(MiniJson::Serialize(v), text);
  EXPECT_EQ(MiniJson::Parse(MiniJson::Serialize(v)), v);

  MiniJson::Object built;
  built.Set("k", Value(1));
  built.Set("j", Value("t"));
  // Setting an existing key replaces its value and keeps its place, so k is still written before
  // j.
  built.Set("k", Value(2.5));
  EXPECT_EQ(MiniJson::Serialize(Value(built)), R"({"k":2.5,"j":"t"})");
}

}  // namespace
