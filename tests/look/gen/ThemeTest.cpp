/*
 * Checks the palette in Theme: the fixed colours and sets, the reading of hex strings, the lookup
 * or derivation of a colour set, and the rules that keep colours readable. Each test stands alone
 * and shares nothing but three small helpers. Colours that are named or copied are compared
 * exactly, while computed ones are mostly compared channel by channel within a tolerance. The
 * legibility tests often measure the result again, by value, saturation or contrast, so they pin
 * the rule and not just one answer.
 */
#include "look/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Log.h"

namespace {

void ExpectColor(Color got, Color want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.a, want.a, tolerance);
}

float Value(Color c) { return std::max({c.r, c.g, c.b}); }
// Saturation as in HSV. Black would divide by zero, so it counts as 0; for (1, 0.9, 0.9) the
// result is 0.1 / 1 = 0.1.
float Saturation(Color c) {
  const float max = Value(c);
  return max > 0 ? (max - std::min({c.r, c.g, c.b})) / max : 0;
}

TEST(ThemeTest, NamedColoursAgreeWithTheirSets) {
  EXPECT_EQ(Theme::Night, Theme::MidnightSet.Base);
  EXPECT_EQ(Theme::Plum, Theme::RoyalSet.Dark);
  EXPECT_EQ(Theme::Ink, Theme::Outline);
  EXPECT_EQ(Theme::Muted, Theme::DisabledSet.Base);
  ExpectColor(Theme::Gold, {245 / 255.f, 194 / 255.f, 75 / 255.f, 1});
  ExpectColor(Theme::RubyDeep, {0x5E / 255.f, 0x0B / 255.f, 0x1B / 255.f, 1});
  EXPECT_EQ(Theme::DisplayFontPaths[0], "Fonts/Lilita One SDF");
  EXPECT_EQ(Theme::BodyFontPaths[0], "Fonts/Poetsen One SDF");
  EXPECT_EQ(Theme::ArtKeys::Mascot, "pip");
}

TEST(ThemeTest, HexReadsHtmlColourStrings) {
  ExpectColor(Theme::Hex("F5C24B"), Theme::Gold);
  ExpectColor(Theme::Hex("f5c24b80"), Theme::Gold.WithAlpha(128 / 255.f));
  // Each of three digits is doubled, so F0A reads as FF 00 AA and blue is 170.
  ExpectColor(Theme::Hex("F0A"), {1, 0, 170 / 255.f, 1});
  Color c = Theme::Night;
  // Rejected are the empty string, five or seven digits, letters beyond F and a leading #. The
  // same c goes through every attempt, so the check after the loop proves that a failed parse
  // leaves its output alone.
  for (const char* bad : {"", "12345", "GG0000", "#F5C24B", "F5C24B0"}) {
    EXPECT_FALSE(Theme::TryHex(bad, c)) << bad;
  }
  EXPECT_EQ(c, Theme::Night);
  // Must exist before Hex runs, so that the fallback to magenta is seen together with its warning.
  Log::Capture log;
  ExpectColor(Theme::Hex("nope"), {1, 0, 1, 1});
  EXPECT_TRUE(log.Has(Log::Level::Warning, "nope"));
}

TEST(ThemeTest, SetOfFindsPaletteSetsAndDerivesTheRest) {
  EXPECT_EQ(Theme::SetOf(Theme::Gold), Theme::GoldSet);
  EXPECT_EQ(Theme::SetOf(Theme::Go), Theme::GoSet);
  EXPECT_EQ(Theme::SetOf(Theme::Night), Theme::MidnightSet);
  // Within 0.01 summed over r, g, b, whatever the alpha.
  EXPECT_EQ(Theme::SetOf({Theme::Ruby.r + 0.004f, Theme::Ruby.g - 0.004f, Theme::Ruby.b, 0.2f}), Theme::RubySet);
  // PanelSet.Dark equals MidnightSet.Base: the base match wins.
  EXPECT_EQ(Theme::SetOf(Theme::PanelSet.Dark), Theme::MidnightSet);

  const Theme::Set plum = Theme::SetOf(Theme::Plum);
  EXPECT_EQ(plum.Base, Theme::Plum);
  EXPECT_EQ(plum.Light, Theme::RoyalSet.Base);
  EXPECT_EQ(plum.Dark, Theme::Rgb("3A1663"));

  // A colour outside the palette gets mixed tones: 0.5 moved 30% towards white is 0.65, and moved
  // 35% towards black is 0.325. Alpha moves towards 1 by the same shares, so 0.5 becomes 0.65 and
  // 0.675 below.
  const Theme::Set grey = Theme::SetOf({0.5f, 0.5f, 0.5f, 1});
  ExpectColor(grey.Light, {0.65f, 0.65f, 0.65f, 1});
  ExpectColor(grey.Dark, {0.325f, 0.325f, 0.325f, 1});
  const Theme::Set faint = Theme::SetOf({0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_NEAR(faint.Light.a, 0.65f, 1e-5f);
  EXPECT_NEAR(faint.Dark.a, 0.675f, 1e-5f);
}

TEST(ThemeTest, LegibleHoldsValueAndSaturation) {
  EXPECT_EQ(Theme::Legible(Theme::Candle), Theme::Candle);
  EXPECT_EQ(Theme::Legible(Theme::CreamSet.Base), Theme::CreamSet.Base);

  const Color black = Theme::Legible({0, 0, 0, 1});
  ExpectColor(black, {0.55f, 0.55f, 0.55f, 1});

  // Value drops from 1 to the upper limit 0.85 and saturation rises from 0.1 to the lower limit
  // 0.35, which leaves green and blue at 0.85 x 0.65 = 0.5525.
  const Color pink = Theme::Legible({1.0f, 0.9f, 0.9f, 0.5f});  // value 1, saturation 0.1
  EXPECT_NEAR(Value(pink), 0.85f, 1e-5f);
  EXPECT_NEAR(Saturation(pink), 0.35f, 1e-5f);
  EXPECT_NEAR(pink.g, pink.b, 1e-5f);  // hue kept
  EXPECT_FLOAT_EQ(pink.a, 0.5f);

  const Color grey = Theme::Legible({0.95f, 0.95f, 0.92f, 1});  // saturation below 0.08 stays
  EXPECT_NEAR(Value(grey), 0.85f, 1e-5f);
  EXPECT_NEAR(Saturation(grey), 0.03f / 0.95f, 1e-4f);

  const Color mid = Theme::Legible({0.2f, 0.6f, 0.4f, 1});  // already legible: unchanged
  ExpectColor(mid, {0.2f, 0.6f, 0.4f, 1});
}

TEST(ThemeTest, ContrastFollowsTheAccessibilityRatio) {
  // With luminance 1 and 0 the ratio is 1.05 / 0.05 = 21, the highest there is; the order of the
  // arguments does not matter.
  EXPECT_NEAR(Theme::Contrast(Color::White(), Color::Black()), 21.f, 1e-3f);
  EXPECT_NEAR(Theme::Contrast(Color::Black(), Color::White()), 21.f, 1e-3f);
  EXPECT_FLOAT_EQ(Theme::Contrast(Theme::Gold, Theme::Gold), 1.f);
  EXPECT_NEAR(Theme::Contrast(Theme::Rgb("777777"), Color::White()), 4.48f, 0.01f);  // the usual grey at the line
}

TEST(ThemeTest, LegibleOnMovesAnInkOnlyAsFarAsItMustAndKeepsItsAlpha) {
  struct Case {
    const char* what;
    Color ink;
    // The array behind each list lives as long as cases only because Case is an aggregate
    // initialised in place. With a constructor the lists would dangle.
    std::initializer_list<Color> backgrounds;
    float ratio;
  };
  const Color cream = Theme::Parchment, navy = Theme::Rgb("2B3A67");
  const Case cases[] = {
      {"already legible stays", Theme::Ink, {cream}, Theme::LegibleText},
      {"white on cream darkens", Color::White(), {cream}, Theme::LegibleText},
      {"gold on navy lightens", Theme::Gold.WithAlpha(0.5f), {navy}, 7.f},
      {"one ink for a light and a dark ground", Theme::Rgb("806860"), {Theme::Rgb("A6958F"), Theme::Rgb("715C55")},
       Theme::LegibleShape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Color out = Theme::LegibleOn(c.ink, c.backgrounds, c.ratio);
    EXPECT_FLOAT_EQ(out.a, c.ink.a);
    // Starts at the highest possible ratio; the ink is judged by the background it contrasts with
    // least.
    float worst = 21;
    for (Color bg : c.backgrounds) worst = std::min(worst, Theme::Contrast(out, bg));
    EXPECT_GE(worst, c.ratio);
    // Half the way would not do, unless the ink needed no change.
    const Color halfway = Color::Lerp(c.ink, out, 0.5f);
    float worstHalfway = 21;
    for (Color bg : c.backgrounds) worstHalfway = std::min(worstHalfway, Theme::Contrast(halfway, bg));
    if (out != c.ink) {
      EXPECT_LT(worstHalfway, c.ratio);
    }
  }
  EXPECT_EQ(Theme::LegibleOn(Theme::Ink, {cream}, Theme::LegibleText), Theme::Ink);
  // Nothing reaches 21 against mid grey: the better of black and white.
  EXPECT_EQ(Theme::LegibleOn(Theme::Gold, {Theme::Rgb("808080")}, 21.f), Color::Black());
}

}  // namespace
