/*
 * Checks the text formats of pictures and levels in both directions: text is parsed, the fields
 * are compared, and Serialize must give back the canonical text. Malformed input goes through one
 * helper that turns a thrown FormatError into its message, so the exact wording is part of what
 * these tests fix. Small inputs stand inline with counts that can be checked by hand, while two
 * fixture files cover larger data byte for byte. The tests share no changing state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/Errors.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "tests/core/CoreTestUtil.h"

namespace {

// Text that parses gives "(no error)", which then shows up in the failed comparison. An exception
// of another type is not caught here and fails the test by itself.
std::string ParseError(const char* text, bool picture) {
  try {
    if (picture) {
      Picture::Parse(text);
    } else {
      LevelData::Parse(text);
    }
  } catch (const FormatError& e) {
    return e.what();
  }
  return "(no error)";
}

// Written exactly as Serialize prints it, so it serves both as input and as expected output.
const char* const SmallPicture =
    "4 3 2\n"
    "112233 ABCDEF\n"
    "0120\n"
    "1111\n"
    "2002\n";

}  // namespace

TEST(Picture, ParseAndSerialize) {
  const Picture p = Picture::Parse(SmallPicture);
  EXPECT_EQ(p.W, 4);
  EXPECT_EQ(p.H, 3);
  EXPECT_EQ(p.K, 2);
  EXPECT_EQ(p.Palette, (std::vector<std::string>{"112233", "ABCDEF"}));
  // Cells run row by row, index x + y * W: the 2 that starts the last row is entry 0 + 2 * 4 = 8.
  EXPECT_EQ(p.Cells, (std::vector<uint8_t>{0, 1, 2, 0, 1, 1, 1, 1, 2, 0, 0, 2}));
  EXPECT_EQ(p.Serialize(), SmallPicture);
  // Entry 0 counts the empty cells, so the list has K + 1 entries; 4 + 5 + 3 gives the 12 cells of
  // a 4 x 3 picture.
  EXPECT_EQ(p.ColorCounts(), (std::vector<int32_t>{4, 5, 3}));

  // Tolerated variations: carriage returns, extra header fields, padded palette, long rows,
  // a missing final line feed.
  const Picture q = Picture::Parse("4 3 2 extra\r\n  112233 ABCDEF \r\n01209\r\n1111\r\n2002");
  // The first row of this text ends in a fifth digit, 9, which is above K. It is cut off at the
  // width, so it is neither kept nor reported as a bad colour.
  EXPECT_EQ(q.Serialize(), SmallPicture);
}

TEST(Picture, FixtureRoundTripsByteForByte) {
  const std::string text = ReadFixture("pic_fixture.txt");
  const Picture p = Picture::Parse(text);
  EXPECT_EQ(p.W, 90);
  EXPECT_EQ(p.H, 90);
  EXPECT_EQ(p.Serialize(), text);
  // The counts add up to 8100 = 90 x 90, with no empty cell.
  EXPECT_EQ(p.ColorCounts(), (std::vector<int32_t>{0, 2700, 2700, 2660, 40}));
}

TEST(Picture, MalformedTextSaysWhatIsWrong) {
  EXPECT_EQ(ParseError("4 3 5\n112233 ABCDEF 000000 FFFFFF\n0120\n1111\n2002\n", true),
            "palette has 4 colours, header says 5");
  // A double space counts an empty entry: three entries for two colours.
  EXPECT_EQ(ParseError("4 3 2\n112233  ABCDEF\n0120\n1111\n2002\n", true), "palette has 3 colours, header says 2");
  // Rows and columns are numbered from 0 in these messages, so the short second row is row 1.
  EXPECT_EQ(ParseError("4 3 2\n112233 ABCDEF\n0120\n111\n2002\n", true), "picture row 1 has 3 cells, width is 4");
  EXPECT_EQ(ParseError("4 3 2\n112233 ABCDEF\n0120\n1111\n", true), "picture has 2 rows, header says 3");
  EXPECT_EQ(ParseError("4 x 2\n112233 ABCDEF\n", true), "picture height is not an integer: 'x'");
  EXPECT_EQ(ParseError("4 3\n", true), "picture header needs width, height and colours: '4 3'");
  EXPECT_EQ(ParseError("4 3 2\n112233 ABCDEF\n0120\n1a11\n2002\n", true), "picture row 1 column 1 is not a digit: 'a'");
  EXPECT_EQ(ParseError("4 3 2\n112233 ABCDEF\n0120\n1131\n2002\n", true),
            "picture row 1 column 2 has colour 3, header says 2 colours");
  // Palette colours are numbered from 1, like the digits in the cells. The rows are missing here
  // too, so the palette is checked before the rows are counted.
  EXPECT_EQ(ParseError("4 3 2\n112233 ABCDEG\n", true), "palette colour 2 is not six hexadecimal digits: 'ABCDEG'");
  // The one-character palette entries are malformed as well, but the colour limit is reported
  // first. A cell is a single digit and 0 means empty, which leaves 1 to 9 for colours.
  EXPECT_EQ(ParseError("2 1 10\n0 1 2 3 4 5 6 7 8 9\n00\n", true), "picture has 10 colours; 1 to 9 are allowed");
  EXPECT_EQ(ParseError("-4 3 2\n", true), "picture size -4 x 3 is negative");
  // A huge header with little text fails before anything large is allocated.
  EXPECT_EQ(ParseError("2000000000 2000000000 1\nFFFFFF\n0\n", true).substr(0, 14), "picture has 1 ");
}

// Text can agree with such a header, as in the last case, where two blank lines fit a size of 0 x
// 2. Counting rows and cells is therefore not enough, and the size needs a check of its own.
TEST(Picture, ASizeWithoutCellsIsAFormatError) {
  const std::pair<const char*, const char*> cases[] = {
      {"90 0 3\n112233 445566 778899\n", "picture size 90 x 0 has no cells"},
      {"0 0 3\n112233 445566 778899\n", "picture size 0 x 0 has no cells"},
      {"0 2 1\nFFFFFF\n\n\n", "picture size 0 x 2 has no cells"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(ParseError(text, true), message) << text;
}

TEST(Picture, ColorCountsRejectsCellsAboveK) {
  Picture p = Picture::Parse(SmallPicture);
  // Cells can be changed after parsing, so ColorCounts cannot rely on Parse having checked them.
  // With K = 2 the counts have entries 0 to 2, and a cell of 7 would fall outside them.
  p.Cells[0] = 7;
  EXPECT_THROW(p.ColorCounts(), IndexError);
}

// Equal arguments must give equal cells. The colour counts tried are 3 and 8, the ends of the
// accepted range, and then 2 and 9 just outside it.
TEST(Picture, Synthetic) {
  const Picture a = Picture::Synthetic(8, 4);
  const Picture b = Picture::Synthetic(8, 4);
  EXPECT_EQ(a.W, 90);
  EXPECT_EQ(a.H, 90);
  EXPECT_EQ(a.Cells, b.Cells);
  EXPECT_EQ(a.Palette.front(), "9FD3F5");
  EXPECT_EQ(a.Palette.back(), "3FA34D");
  const auto counts = a.ColorCounts();  // every cell within 0..8, none empty
  EXPECT_EQ(counts[0], 0);
  for (int c = 1; c <= 8; ++c) EXPECT_GT(counts[c], 0) << c;
  EXPECT_EQ(a.Cells[45 + 89 * 90], 5);  // the collar under the chin
  EXPECT_EQ(a.Cells[0], 6);             // background pattern at (0, 0): 0 + 0 is a multiple of 5

  const Picture three = Picture::Synthetic(3, 1);
  EXPECT_EQ(three.Palette.size(), 3u);
  EXPECT_EQ(three.ColorCounts().size(), 4u);
  EXPECT_EQ(three.Cells[45 + 89 * 90], 2);  // shoulders take the hair colour below 4 colours
  EXPECT_EQ(Picture::Parse(three.Serialize()).Serialize(), three.Serialize());

  EXPECT_THROW(Picture::Synthetic(9, 1), std::invalid_argument);
  EXPECT_THROW(Picture::Synthetic(2, 1), std::invalid_argument);
}

TEST(LevelData, ParsesTheDocumentedExample) {
  const char* text =
      "level 3\n"
      "picture pic_03\n"
      "rows 5\n"
      "stones 27\n"
      "piece 2 1 1 140 0,0;1,0;1,1\n"
      "piece 4 0 3 95 0,0;0,1 F2\n"
      "limit 31\n"
      "solution 0:1,0\n"
      "metrics score=71.5 moves=1 macro=1 dead=0.25 pieces=2\n";
  const LevelData d = LevelData::Parse(text);
  EXPECT_EQ(d.Level, 3);
  EXPECT_EQ(d.PictureName, "pic_03");
  EXPECT_EQ(d.Rows, 5);
  EXPECT_EQ(d.Stones, std::vector<int32_t>{27});
  ASSERT_EQ(d.Pieces.size(), 2u);
  EXPECT_EQ(d.Pieces[0].Color, 2);
  EXPECT_EQ(d.Pieces[0].Cap, 140);
  EXPECT_EQ(d.Pieces[0].Dx(), (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(d.Pieces[0].Dy(), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(d.Pieces[0].Lock, 0);
  EXPECT_EQ(d.Pieces[1].Lock, 2);
  EXPECT_EQ(d.MoveLimit, 31);
  // A limit given in the level is returned as it stands; the computed one applies when MoveLimit
  // is 0.
  EXPECT_EQ(d.Limit(), 31);
  EXPECT_EQ(d.Solution, std::vector<Step>{(Step{0, 1, 0})});
  EXPECT_EQ(LevelData::Metric(d.Metrics, "score"), 71.5);
  EXPECT_EQ(LevelData::Metric(d.Metrics, "dead"), 0.25);
  // A missing key reads as 0, so a caller cannot tell it from a stored 0.
  EXPECT_EQ(LevelData::Metric(d.Metrics, "missing"), 0);
  EXPECT_EQ(LevelData::Metric(d.Metrics, "mov"), 0);  // a prefix of a key is not the key
  EXPECT_EQ(d.Serialize(), text);

  std::string crlf;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') crlf += '\r';
    crlf += *c;
  }
  EXPECT_EQ(LevelData::Parse(crlf).Serialize(), text);
}

TEST(LevelData, FixtureRoundTripsByteForByte) {
  const std::string text = ReadFixture("level_fixture.txt");
  const LevelData d = LevelData::Parse(text);
  EXPECT_EQ(d.Pieces.size(), 4u);
  EXPECT_EQ(d.Solution.size(), 4u);
  EXPECT_EQ(d.Serialize(), text);
}

// Blank lines, extra spaces, unknown keywords and trailing tokens are skipped over. A repeated
// rows line replaces the earlier value, while repeated stones lines add to one list.
TEST(LevelData, LenientLinesAndLists) {
  const LevelData d = LevelData::Parse(
      "  level 1  \n\n"
      "rows 4\nrows 6\n"
      "stones\n"
      "stones 7  9\n"
      "stones 11\n"
      "colour blue\n"
      "Level 9\n"
      "piece 1 0 1 10 0,0 G3\n"
      "piece 1 2 1 10 0,0;1,0 F2 trailing\n"
      "solution\n"
      "solution 0:1,0  1:3,0\n");
  EXPECT_EQ(d.Level, 1);  // keywords are case-sensitive
  EXPECT_EQ(d.Rows, 6);   // the later value wins
  EXPECT_EQ(d.Stones, (std::vector<int32_t>{7, 9, 11}));
  EXPECT_EQ(d.Pieces[0].Lock, 0);  // a sixth token not starting with F is no seal
  EXPECT_EQ(d.Pieces[1].Lock, 2);
  EXPECT_EQ(d.Solution.size(), 2u);
  EXPECT_EQ(d.MoveLimit, 0);
  // With the numbers put in: ceil(2.4) + 3 = 6 and ceil(3.6) = 4, so the larger is 6.
  EXPECT_EQ(d.Limit(), 6);  // computed: max(ceil(1.2 x 2) + 3, ceil(1.8 x 2))
  // Writing normalizes the text: repeated lines are merged and unknown ones dropped. The limit
  // line is left out when MoveLimit is 0, but picture and metrics are written even when empty,
  // with the space after the keyword.
  EXPECT_EQ(d.Serialize(),
            "level 1\npicture \nrows 6\nstones 7 9 11\npiece 1 0 1 10 0,0\npiece 1 2 1 10 0,0;1,0 F2\n"
            "solution 0:1,0 1:3,0\nmetrics \n");
}

TEST(LevelData, MalformedLinesSayWhatIsWrong) {
  EXPECT_EQ(ParseError("rows five\n", false), "rows is not an integer: 'five'");
  EXPECT_EQ(ParseError("level\n", false), "level is not an integer: ''");
  EXPECT_EQ(ParseError("stones 3 x\n", false), "stone is not an integer: 'x'");
  EXPECT_EQ(ParseError("piece 1 0 1 10\n", false), "piece needs colour, x, y, capacity and cells: '1 0 1 10'");
  EXPECT_EQ(ParseError("piece 1 0 1 10 0,0;1\n", false), "piece cell is not dx,dy: '1'");
  EXPECT_EQ(ParseError("piece 1 0 1 10 0,-1\n", false), "piece cell offsets must be 0 or more: '0,-1'");
  // Once the token starts with F, a number must follow; G3 in the lenient test is ignored instead.
  EXPECT_EQ(ParseError("piece 1 0 1 10 0,0 F\n", false), "piece seal is not an integer: ''");
  EXPECT_EQ(ParseError("solution 0:1\n", false), "step is not jar:x,y: '0:1'");
  // The value must be a number to its last character and must be finite, so leading digits do not
  // rescue 7.x.
  EXPECT_THROW(LevelData::Metric("score=7.x", "score"), FormatError);
  EXPECT_THROW(LevelData::Metric("score=nan", "score"), FormatError);
  EXPECT_THROW(LevelData::Metric("score=inf", "score"), FormatError);
}

// Numbers far outside any board would overflow the model's sums later; the reader stops them.
TEST(LevelData, AbsurdNumbersAreRejectedWithTheirBounds) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The bounds belong together: 6 x 7 is 42 cells, hence at most 42 jars and seals up to 41, and
  // 8100 is the cell count of a 90 x 90 picture.
  const Case cases[] = {
      {"piece 1 0 1 10 2147483647,0\n", "piece cell '2147483647,0' lies outside the 6 x 7 board"},
      {"piece 1 0 1 10 0,0;0,7\n", "piece cell '0,7' lies outside the 6 x 7 board"},
      {"piece 1 0 1 -2147483648 0,0\n", "piece capacity -2147483648 lies outside 1..8100"},
      {"piece 1 0 1 0 0,0\n", "piece capacity 0 lies outside 1..8100"},
      {"piece 1 0 1 8101 0,0\n", "piece capacity 8101 lies outside 1..8100"},
      {"piece 1 2147483647 1 10 0,0\n", "piece x 2147483647 lies outside 0..5"},
      {"piece 1 0 -2147483648 10 0,0\n", "piece y -2147483648 lies outside 0..6"},
      {"piece 1 0 1 10 0,0 F2147483647\n", "piece seal 2147483647 lies outside 0..41"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.text, false), c.error) << c.text;

  std::string full;
  // All these jars sit on the same cell, and the parser accepts that: it counts jars but does not
  // look for overlaps.
  for (int i = 0; i < 42; ++i) full += "piece 1 0 1 10 0,0\n";
  EXPECT_EQ(LevelData::Parse(full).Pieces.size(), 42u);
  EXPECT_EQ(ParseError((full + "piece 1 0 1 10 0,0\n").c_str(), false),
            "more than 42 jars: a board of 6 x 7 holds no more");
  // The largest values the bounds allow still parse.
  const LevelData edge = LevelData::Parse("piece 9 5 6 8100 5,6 F41\n");
  // Position and cell offsets are bounded separately, not as a sum: x 5 with dx 5 parses although
  // it reaches column 10. Jars that stick out of the board are refused later, by Round::FromLevel.
  EXPECT_EQ(edge.Pieces[0].Cap, 8100);
  EXPECT_EQ(edge.Pieces[0].Lock, 41);
}

TEST(LevelData, ShortNumbers) {
  EXPECT_EQ(LevelData::F(2.0), "2");
  EXPECT_EQ(LevelData::F(0.125), "0.125");
  EXPECT_EQ(LevelData::F(0.1239), "0.124");
}
