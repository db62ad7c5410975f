/*
 * Checks text from markup to pixels: Label::Parse turns tags into styled characters, the label
 * lays them out and sizes them, and Font renders the glyph masks. The Text cases change a label's
 * public fields and then query it, with no rebuild call between, so a query has to reflect the
 * current fields. Draw results are the exception: they come from Engine::LastDrawList and need a
 * Headless::Step first. The FontGlyph cases use a Font directly, without a canvas.
 */
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Paths.h"
#include "tests/engine/FontsInstalled.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

class Text : public UiTest {
 protected:
  Label* Make(const std::string& value, Vector2 size, float fontSize = 40) {
    Node* n = Box("Text", nullptr, {540, 960}, size);
    auto* l = n->AddComponent<Label>();
    l->font = Font::Load(Paths::ResourcesRoot() / "Fonts" / "Lilita One SDF.ttf");
    l->text = value;
    l->fontSize = fontSize;
    return l;
  }
};

TEST_F(Text, RichTextTagsAreParsedAndUnknownTagsStay) {
  // The unknown u tag becomes three plain characters, so the count is a, b, c, d, then <, u, > and
  // e. The closing tags end their style, and known tags leave no characters behind.
  const auto chars = Label::Parse("a<i>b</i><size=70%>c</size><color=#FF0000>d</color><u>e", true, 0);
  ASSERT_EQ(chars.size(), 8u);  // a b c d < u > e
  EXPECT_EQ(chars[1].style & FontStyle::Italic, FontStyle::Italic);
  EXPECT_EQ(chars[0].style, 0);
  EXPECT_FLOAT_EQ(chars[2].relSize, 0.7f);
  EXPECT_TRUE(chars[3].hasColor);
  EXPECT_EQ(chars[3].color, Color(1, 0, 0, 1));
  EXPECT_EQ(chars[4].cp, static_cast<uint32_t>('<'));
  EXPECT_EQ(Label::Parse("<i>x", false, 0).size(), 4u) << "rich text off shows tags";
}

// Size tags stay within what a frame can draw, nested or not; the sizes texts really use are
// kept as written.
TEST_F(Text, SizeTagsAreHeldToADrawableRange) {
  struct Case {
    const char* text;
    float relSize, absSize;  // of the one character
  };
  // An absSize of 0 means no absolute size was set, and a relSize of 1 means no scaling. The two
  // limits apply separately, so a nested absolute and percent tag can reach both at once. The
  // negative size is swallowed as a tag but changes nothing: one character comes out, with the
  // defaults 1 and 0.
  const Case cases[] = {
      {"<size=70%>x", 0.7f, 0},
      {"<size=40>x", 1, 40},
      {"<size=100000>x", 1, Label::MaxTagSize},
      {"<size=100000><size=100000>x", 1, Label::MaxTagSize},
      {"<size=100000%>x", Label::MaxTagScale, 0},
      {"<size=1000%><size=1000%><size=1000%>x", Label::MaxTagScale, 0},
      {"<size=300><size=1000%>x", Label::MaxTagScale, Label::MaxTagSize},
      {"<size=-5>x", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto chars = Label::Parse(c.text, true, 0);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_FLOAT_EQ(chars.back().relSize, c.relSize);
    EXPECT_FLOAT_EQ(chars.back().absSize, c.absSize);
  }
  // A size that is not a number stays text.
  EXPECT_EQ(Label::Parse("<size=nan>x", true, 0).size(), 11u);
  // The whole tag counts as text: the 11 characters of the tag plus the x make 12.
  EXPECT_EQ(Label::Parse("<size=inf%>x", true, 0).size(), 12u);
}

TEST_F(Text, AutoSizeShrinksToFitAndStopsAtTheMinimum) {
  Label* l = Make("Open the Door!", {300, 100}, 60);
  l->wordWrap = false;
  l->autoSize = true;
  l->fontSizeMin = 20;
  l->fontSizeMax = 60;
  // Wrapping is off, so the text must fit 300 units on a single line. Both bounds are strict,
  // which shows that a size between 20 and 60 was searched out and neither limit was simply taken.
  const float fitted = l->RenderedFontSize();
  EXPECT_LT(fitted, 60);
  EXPECT_GT(fitted, 20);
  EXPECT_LE(l->CurrentLayout().width, 300.01f);
  // Minimum and maximum are now both 20, so 20 is the only size allowed.
  l->fontSizeMax = 20;  // fits easily: the maximum is used
  l->text = "Hi";
  EXPECT_FLOAT_EQ(l->RenderedFontSize(), 20);
  // 200 wide letters cannot fit 300 units even at size 20, so the text overflows rather than
  // shrinking further.
  l->text = std::string(200, 'W');
  l->fontSizeMax = 60;
  EXPECT_FLOAT_EQ(l->RenderedFontSize(), 20) << "never below the minimum";
}

TEST_F(Text, WrapAndEllipsisAfterTheLinesThatFit) {
  Label* l = Make("one two three four five six seven eight nine ten eleven twelve", {300, 1000}, 40);
  l->wordWrap = true;
  const int lines = l->LineCount();
  EXPECT_GT(lines, 3);
  EXPECT_FALSE(l->IsTruncated());
  // The top of the second line is its distance from the first, which gives the line height without
  // relying on font metrics.
  const float lineHeight = l->CurrentLayout().lines[1].top;
  // The half line left over is too small for a third line, and it keeps the result clear of
  // rounding at exactly two.
  l->GetNode()->sizeDelta.y = lineHeight * 2.5f;  // room for two lines
  l->overflow = Label::Overflow::Ellipsis;
  EXPECT_EQ(l->LineCount(), 2);
  EXPECT_TRUE(l->IsTruncated());
  const auto& layout = l->CurrentLayout();
  const auto& last = layout.lines.back();
  // A glyph's index points into layout.chars, not into the source text, so the added ellipsis
  // (U+2026) can be looked up there like any other character.
  EXPECT_EQ(layout.chars[last.glyphs.back().index].cp, 0x2026u);
  EXPECT_LE(last.width, 300.01f);
  l->maxVisibleLines = 1;
  EXPECT_EQ(l->LineCount(), 1);
}

TEST_F(Text, PreferredSizesVisibleCharactersAndRaster) {
  Label* l = Make("Hello", {1000, 100}, 50);
  l->wordWrap = false;
  const float w = l->PreferredWidth();
  l->text = "Hello Hello";
  // Two words and the space between them are wider than twice one word.
  EXPECT_GT(l->PreferredWidth(), 2 * w);
  l->marginLeft = 30;
  l->marginRight = 30;
  EXPECT_NEAR(l->PreferredSize(1e9f, 1e9f).x, l->PreferredWidth(), 1e-3);
  EXPECT_EQ(l->CharacterCount(), 11);
  // The tags and the line break are not counted: Hi gives 2 and there gives 5, so 7. The space in
  // the text before did count.
  l->text = "<i>Hi</i>\nthere";
  EXPECT_EQ(l->CharacterCount(), 7);

  // Nothing visible draws nothing; outline and shadow make the raster larger.
  l->maxVisibleCharacters = 0;
  Headless::Step();
  EXPECT_EQ(Engine::LastDrawList().QuadCount(), 0);
  l->maxVisibleCharacters = 99999;
  Headless::Step();
  ASSERT_EQ(Engine::LastDrawList().batches.size(), 1u);
  const auto plain = Engine::LastDrawList().batches[0].texture;
  // Keep the width as a number, since the next Step draws the label again with another material.
  const int plainW = plain->Width();
  l->material.outlineWidth = 0.25f;
  l->material.underlay = true;
  l->material.underlayOffset = {0, -0.6f};
  Headless::Step();
  EXPECT_GT(Engine::LastDrawList().batches[0].texture->Width(), plainW);
}

// Faces, outlines and shadows are the filled glyph grown by a radius: never a ring.
TEST(FontGlyph, DilatedGlyphIsTheFilledShapeGrownAllRound) {
  ASSERT_TRUE(FontInstalled("Lilita One SDF"));
  auto font = Font::Load(Paths::ResourcesRoot() / "Fonts" / "Lilita One SDF.ttf");
  ASSERT_NE(font, nullptr);
  for (uint32_t cp : {U'I', U'O'}) {
    const auto plainMask = font->RenderGlyph(cp, 120, FontStyle::Normal, 0);
    const Font::Glyph& plain = *plainMask;
    ASSERT_GT(plain.width, 0);
    const int mid = plain.height / 2 + 8;  // through the stems, below the middle of the x-height
    // First column of a row that is at least half covered, or -1 if the row has none.
    auto leftmost = [](const Font::Glyph& g, int row) {
      for (int x = 0; x < g.width; ++x)
        if (g.alpha[static_cast<size_t>(row) * g.width + x] >= 128) return x;
      return -1;
    };
    for (int r : {3, 10}) {
      const auto grownMask = font->RenderGlyph(cp, 120, FontStyle::Normal, r);
      const Font::Glyph& grown = *grownMask;
      // Growing by r adds r pixels on all four sides, and the offsets move by the same r so that
      // the grown mask still lies centred over the plain one when both are drawn from one origin.
      EXPECT_EQ(grown.width, plain.width + 2 * r);
      EXPECT_EQ(grown.height, plain.height + 2 * r);
      EXPECT_EQ(grown.offsetX, plain.offsetX - r);
      EXPECT_EQ(grown.offsetY, plain.offsetY + r);
      // Pixel (x, y) of the plain mask lies at (x + r, y + r) in the grown one. Wherever the plain
      // glyph is fully opaque the grown one must be nearly so; an outline drawn as a ring would
      // fail here.
      int holes = 0;
      for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
          if (plain.alpha[static_cast<size_t>(y) * plain.width + x] == 255 &&
              grown.alpha[static_cast<size_t>(y + r) * grown.width + x + r] < 250)
            ++holes;
      EXPECT_EQ(holes, 0) << char(cp) << " grown by " << r;
      // The column number stays the same: an edge at column 12 moves out by r = 10, but the mask's
      // own left side moves out by 10 too, so it is found at 12 - 10 + 10 = 12.
      EXPECT_NEAR(leftmost(grown, mid + r), leftmost(plain, mid), 1) << char(cp) << " grown by " << r;
    }
    if (cp == U'O') {  // the counter shrinks but stays open
      const auto grownMask = font->RenderGlyph(cp, 120, FontStyle::Normal, 3);
      const Font::Glyph& grown = *grownMask;
      EXPECT_EQ(grown.alpha[static_cast<size_t>(grown.height / 2 + 8) * grown.width + grown.width / 2], 0);
    }
  }
}

// Auto-sized texts ask for ever new pixel sizes through a play: the font keeps only the faces
// last used, and a mask a caller still holds outlives its face.
TEST(FontGlyph, FacesStayBoundedAndHeldMasksOutliveTheirFace) {
  ASSERT_TRUE(FontInstalled("Lilita One SDF"));
  auto font = Font::Load(Paths::ResourcesRoot() / "Fonts" / "Lilita One SDF.ttf");
  ASSERT_NE(font, nullptr);
  const auto first = font->RenderGlyph(U'A', 20, FontStyle::Normal, 2);
  ASSERT_GT(first->width, 0);
  // A copy of the pixels, to compare with after the face that made them has been closed.
  const std::vector<uint8_t> firstAlpha = first->alpha;
  // Three times as many sizes as faces may stay open, so size 20 is sure to be pushed out. With a
  // limit of 8, the sizes would run from 21 to 44.
  for (int px = 21; px < 21 + 3 * static_cast<int>(Font::MaxFaces); ++px) {
    ASSERT_GT(font->RenderGlyph(U'A', px, FontStyle::Normal, 2)->width, 0) << px;
    ASSERT_LE(font->OpenFaces(), Font::MaxFaces) << px;
  }
  EXPECT_EQ(first->alpha, firstAlpha) << "the held mask is intact";
  const auto again = font->RenderGlyph(U'A', 20, FontStyle::Normal, 2);
  // This compares the handles, not the pixels. The first mask is still held, so a new one cannot
  // reuse its address and look the same.
  EXPECT_NE(again, first) << "its face was let go and is opened again";
  EXPECT_EQ(again->alpha, firstAlpha) << "with the same pixels";
  EXPECT_EQ(font->RenderGlyph(U'A', 20, FontStyle::Normal, 2), again) << "cached while its face is open";
}

}  // namespace
