/*
 * Builds the widgets of the Ui kit on a headless canvas and checks the node trees, sizes, colours
 * and callbacks that come out. The expected numbers follow the layout rules of the widgets, so a
 * change to a rule shows up here as a changed inset, radius or tint. Layout and input happen in
 * frames: after a size is set, a step has to run before offsets are read or a tap is sent. Child
 * nodes are found by path, which makes their names part of what is tested. Sprites can be compared
 * by identity because TexGen returns the same object for the same key.
 */
#include "look/Ui.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/RectClip.h"
#include "engine/ScrollView.h"
#include "engine/headless/Headless.h"
#include "look/TexGen.h"
#include "look/Theme.h"

namespace {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless::Start(540, 960);
    Ui::Reset();
    // Without a loader there is no art, so icons are the painted ones until a test installs its
    // own.
    Ui::LoadSprite = nullptr;
    canvas = Node::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    // Matching the height scales 1920 units to 960 pixels, a factor of 0.5. Tests therefore work
    // in 1080 x 1920 units with the centre at (540, 960), and CanvasToScreen turns those into
    // pixels for input.
    scaler->matchWidthOrHeight = 1;
  }
  // A loader may capture locals of its test by reference, so it must not outlive that test.
  void TearDown() override { Ui::LoadSprite = nullptr; }

  // The button is created first and sized afterwards, so its layout has to come from the size
  // change and not from its construction.
  Node* MakeButton(Vector2 size, Color accent = Theme::Go, bool solid = true) {
    Node* b = Ui::Button(canvas, "Play", accent, nullptr, 58, solid);
    b->sizeDelta = size;
    Headless::Step();  // the size-change notice lays it out
    return b;
  }
  // Turns the sprite multiplier back into a corner radius. Ui::Round sets it to 40 / radius, so a
  // multiplier of 2 means a radius of 20.
  static float Radius(Node* button, const char* path) {
    return 40.f / button->Find(path)->GetComponent<Image>()->pixelsPerUnitMultiplier;
  }
  static Color ColourOf(Node* button, const char* path) { return button->Find(path)->GetComponent<Graphic>()->color; }

  Node* canvas = nullptr;
};

TEST_F(UiTest, ButtonGeometryFollowsItsSize) {
  const struct {
    Vector2 size;
    // The radius is 0.31 x height, or half the side for the square buttons. The outline is 5, or 4
    // on the low button. The lip is 0.07 x height held between 8 and 12: 140 gives 9.8, 100 would
    // give 7 and is raised to 8, and 200 would give 14 and is cut to 12.
    float radius, outline, lip;
    // The dot needs a width above 1.3 x height: 220 / 170 is 1.29 and has none, 170 / 120 is 1.42
    // and has one.
    bool dot;
  } table[] = {
      {{120, 120}, 60, 5, 8.4f, false},   // circular; above 110 high, so the full outline
      {{640, 140}, 43.4f, 5, 9.8f, true},  // 0.31 x height
      {{220, 170}, 52.7f, 5, 11.9f, false}, // wider than 1.15 x height, not 1.3 x
      {{100, 100}, 50, 4, 8, false},       // too square for a dot
      {{170, 120}, 37.2f, 5, 8.4f, true},
      {{300, 200}, 62, 5, 12, true},       // the lip stops at 12
  };
  for (const auto& row : table) {
    SCOPED_TRACE(::testing::Message() << row.size.x << " x " << row.size.y);
    Node* b = MakeButton(row.size);
    EXPECT_NEAR(Radius(b, "Shadow"), row.radius, 0.01f);
    EXPECT_NEAR(Radius(b, "Face/Body"), row.radius, 0.01f);
    // The fill lies inside the outline, so its radius is smaller by the same amount and the rim
    // keeps an even width round the corners.
    EXPECT_NEAR(Radius(b, "Lip/Fill"), row.radius - row.outline, 0.01f);
    EXPECT_NEAR(Radius(b, "Face/Body/Light"), row.radius - 6, 0.01f);
    EXPECT_NEAR(b->Find("Lip/Fill")->OffsetMin().x, row.outline, 1e-4f);
    // The face is raised from the bottom by the lip, which leaves that strip visible below it.
    EXPECT_NEAR(b->Find("Face")->OffsetMin().y, row.lip, 1e-4f);
    EXPECT_EQ(b->Find("Face/Body/GlossDot")->ActiveSelf(), row.dot);
    // The shadow is the root moved down by 8.
    EXPECT_NEAR(b->Find("Shadow")->OffsetMin().y, -8, 1e-4f);
    EXPECT_NEAR(b->Find("Shadow")->OffsetMax().y, -8, 1e-4f);
  }
}

TEST_F(UiTest, ButtonGlossNarrowsOnSmallButtons) {
  Node* b = MakeButton({640, 140});
  Node* gloss = b->Find("Face/Body/Gloss");
  // For 640 x 140 the side inset d is max(23.87, 22) = 23.87 and the gloss height g is 22.4, so
  // the gloss runs from 10 to 32.4 below the top, with fully round ends of radius 11.2.
  const float c = 43.4f, d = std::max(0.55f * c, 22.f), g = 0.16f * 140;
  EXPECT_NEAR(gloss->OffsetMin().x, d, 1e-3f);
  EXPECT_NEAR(gloss->OffsetMax().x, -d, 1e-3f);
  EXPECT_NEAR(gloss->OffsetMin().y, -(10 + g), 1e-3f);
  EXPECT_NEAR(gloss->OffsetMax().y, -10, 1e-3f);
  EXPECT_NEAR(Radius(b, "Face/Body/Gloss"), g / 2, 1e-3f);
  // Re-laid out on a size change: a 40-wide button pulls the gloss in to (w - g) / 2.
  b->sizeDelta = {40, 120};
  Headless::Step();
  const float g2 = 0.16f * 120;
  // The usual inset of at least 22 on each side would leave a 40-wide button no room. Here g is
  // 19.2, so the inset becomes max(8, 10.4) = 10.4 and the gloss shrinks to a circle 19.2 wide.
  EXPECT_NEAR(b->Find("Face/Body/Gloss")->OffsetMin().x, std::max(4.f + 4, (40 - g2) / 2), 1e-3f);
}

TEST_F(UiTest, ButtonColoursForSolidCreamAndDisabled) {
  Node* b = MakeButton({400, 140}, Theme::Ruby);
  EXPECT_EQ(ColourOf(b, "Lip/Fill"), Theme::RubySet.Dark);
  EXPECT_EQ(ColourOf(b, "Face/Body/Fill"), Theme::RubySet.Base);
  EXPECT_EQ(ColourOf(b, "Face/Body/Light"), Theme::RubySet.Light);
  EXPECT_EQ(Ui::Label(b)->color, Color::White());
  EXPECT_EQ(Ui::Label(b)->material.outlineColor, Ui::Dark(Theme::RubySet.Dark, 0.25f));

  // The disabled look covers the accent but does not forget it: enabling again brings Ruby back
  // without the caller passing it. Both gloss parts are hidden meanwhile.
  Ui::SetEnabledLook(b, false);
  EXPECT_EQ(ColourOf(b, "Face/Body/Fill"), Theme::DisabledSet.Base);
  EXPECT_EQ(Ui::Label(b)->color, Theme::DisabledText);
  EXPECT_FALSE(b->Find("Face/Body/Gloss")->ActiveSelf());
  EXPECT_FALSE(b->Find("Face/Body/GlossDot")->ActiveSelf());
  Ui::SetEnabledLook(b, true);
  EXPECT_EQ(ColourOf(b, "Face/Body/Fill"), Theme::RubySet.Base);
  EXPECT_TRUE(b->Find("Face/Body/Gloss")->ActiveSelf());
  EXPECT_TRUE(b->Find("Face/Body/GlossDot")->ActiveSelf());

  // When not solid, the button takes the cream set for its face and lip, and the accent shows only
  // in the label, as the dark tone of its set.
  Ui::SetAccent(b, Theme::Frost, false);
  EXPECT_EQ(ColourOf(b, "Face/Body/Fill"), Theme::CreamSet.Base);
  EXPECT_EQ(ColourOf(b, "Lip/Fill"), Theme::CreamSet.Dark);
  EXPECT_EQ(Ui::Label(b)->color, Theme::BlueSet.Dark);
  EXPECT_EQ(Ui::Label(b)->material.outlineColor, Theme::CreamSet.Light);

  // A plain node without a shape fades instead.
  Node* plain = Ui::Rect("Plain", canvas);
  // The fade works through a CanvasGroup, which nobody added to this node beforehand, so the call
  // has to provide it.
  Ui::SetEnabledLook(plain, false);
  EXPECT_FLOAT_EQ(plain->GetComponent<CanvasGroup>()->alpha, 0.4f);
  Ui::SetEnabledLook(plain, true);
  EXPECT_FLOAT_EQ(plain->GetComponent<CanvasGroup>()->alpha, 1.f);
}

TEST_F(UiTest, ButtonTreeAndClick) {
  int clicks = 0;
  Node* b = Ui::Button(canvas, "Go", Theme::Go, [&] { ++clicks; }, 58, true);
  Ui::Place(b, {0.5f, 0.5f}, {0, 0}, {400, 140});
  EXPECT_EQ(b->name, "Btn Go");
  for (const char* path : {"Shadow", "Lip", "Lip/Fill", "Face", "Face/Body", "Face/Body/Fill", "Face/Body/Light",
                           "Face/Body/Gloss", "Face/Body/GlossDot", "Face/Label"}) {
    EXPECT_NE(b->Find(path), nullptr) << path;
  }
  EXPECT_EQ(Ui::Face(b), b->Find("Face"));
  EXPECT_EQ(Ui::Label(b)->text, "Go");
  EXPECT_TRUE(Ui::Label(b)->autoSize);
  EXPECT_FLOAT_EQ(Ui::Label(b)->fontSizeMin, 20);
  // One frame of layout must pass before the tap, or the button would not yet be at the point that
  // is hit.
  Headless::Step();
  Headless::Tap(Headless::CanvasToScreen({540, 960}));
  EXPECT_EQ(clicks, 1);
  // An empty caption makes no label node at all, so code that asks for the label must expect none.
  EXPECT_EQ(Ui::Button(canvas, "", Theme::Go)->Find("Face/Label"), nullptr);
}

TEST_F(UiTest, PressSinksTheFaceAndSpringsBack) {
  Node* b = MakeButton({400, 140});
  Ui::Place(b, {0.5f, 0.5f}, {0, 0}, {400, 140});
  Headless::Step();
  Node* face = Ui::Face(b);
  // The resting place and the lip are read before the press, since pressing moves the face and
  // with it both values.
  const Vector2 home = face->anchoredPosition;
  const float lip = face->OffsetMin().y;
  const Vector2 at = Headless::CanvasToScreen({540, 960});
  Headless::Down(at);
  // Enough frames for the press animation to settle; the release below gets twice as many.
  Headless::Step(10);
  EXPECT_NEAR(b->localScale.x, 0.97f, 1e-4f);
  // The face sinks until 2 units of lip are left, but never by more than 10. At a height of 140
  // the lip is 9.8, so it sinks by 7.8.
  EXPECT_NEAR(face->anchoredPosition.y, home.y - std::min(lip - 2, 10.f), 1e-3f);
  Headless::Up(at);
  Headless::Step(20);
  EXPECT_NEAR(b->localScale.x, 1.f, 1e-4f);
  EXPECT_NEAR(face->anchoredPosition.y, home.y, 1e-3f);
}

TEST_F(UiTest, RoundScalesCornersAndClampsSmallRadii) {
  EXPECT_FLOAT_EQ(Ui::Round(canvas, "A", Ui::Fill(), Color::White(), 20)->pixelsPerUnitMultiplier, 2.f);
  // A radius of 2 would give a multiplier of 20; it is held at 10, which equals a radius of 4.
  EXPECT_FLOAT_EQ(Ui::Round(canvas, "B", Ui::Fill(), Color::White(), 2)->pixelsPerUnitMultiplier, 10.f);
  Image* img = Ui::Img(canvas, "C", Ui::Fill(), Theme::Gold, true);
  EXPECT_EQ(img->type, Image::Type::Sliced);
  // Plain images let touches through, so decoration laid over a button does not block it.
  EXPECT_FALSE(img->raycastTarget);
}

TEST_F(UiTest, IconsUseArtForTheCoinWhenItExists) {
  Image* coin = Ui::Icon(canvas, "Coin", 92, Theme::Gold);
  EXPECT_EQ(coin->sprite, TexGen::Icon("Coin"));
  EXPECT_EQ(coin->color, Theme::Gold);
  EXPECT_TRUE(coin->preserveAspect);
  EXPECT_EQ(coin->GetNode()->sizeDelta, (Vector2{92, 92}));

  // Failed art lookups are remembered, so the cache is cleared before the loader goes in; a miss
  // from the first half could otherwise hide the coin art.
  Ui::Reset();
  auto art = Sprite::Create(Texture::Create(8, 8));
  std::vector<std::string> asked;
  Ui::LoadSprite = [&](const std::string& path) {
    asked.push_back(path);
    return path == "Art/coin" ? art : nullptr;
  };
  Image* artCoin = Ui::Icon(canvas, "Coin", 92, Theme::Gold);
  EXPECT_EQ(artCoin->sprite, art);
  // Art brings its own colours, so the tint is dropped; a painted icon takes the colour passed in.
  EXPECT_EQ(artCoin->color, Color::White());
  Image* star = Ui::Icon(canvas, "Star", 50, Theme::Gold);
  EXPECT_EQ(star->sprite, TexGen::Icon("Star"));
  // Misses are cached: the loader sees each name once.
  EXPECT_FALSE(Ui::HasArt("logo"));
  EXPECT_FALSE(Ui::HasArt("logo"));
  EXPECT_EQ(Ui::Art("logo", art), art);
  Ui::Icon(canvas, "Coin", 92, Theme::Gold);
  // Star is not in the list because only some icons look for art. Coin was requested twice and
  // logo three times, yet each reached the loader once.
  EXPECT_EQ(asked, (std::vector<std::string>{"Art/coin", "Art/logo"}));
}

TEST_F(UiTest, NumUsesCommasEverywhere) {
  const std::pair<long long, const char*> table[] = {
      {0, "0"},           {999, "999"},
      {1000, "1,000"},    {1234567, "1,234,567"},
      {-1234567, "-1,234,567"}, {LLONG_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& [value, text] : table) EXPECT_EQ(Ui::Num(value), text);
}

TEST_F(UiTest, DisplayMaterialsAreSharedPerKey) {
  const auto font = Ui::DisplayFont();
  // Counted from here because other materials may already exist, among them those made for the
  // font.
  const size_t before = Ui::DisplayMaterialCount();
  const TextMaterial a = Ui::DisplayMaterial(font, Theme::Outline, 0.28f, 0.7f);
  const TextMaterial b = Ui::DisplayMaterial(font, Theme::Outline, 0.281f, 0.7f);  // same to two decimals
  EXPECT_EQ(a, b);
  EXPECT_EQ(Ui::DisplayMaterialCount(), before + 1);
  // The name is the sharing key: font id, outline colour with alpha, then width and underlay
  // strength to two decimals. That is why 0.281 lands on the entry for 0.28.
  EXPECT_EQ(a.name, "Display " + std::to_string(font->InstanceId()) + "1E0F2BFF0.280.70");
  EXPECT_FLOAT_EQ(a.faceDilate, 0.1f);
  EXPECT_TRUE(a.underlay);
  EXPECT_EQ(a.underlayColor, Theme::Outline.WithAlpha(0.7f));
  EXPECT_EQ(a.underlayOffset, (Vector2{0, -0.6f}));
  EXPECT_FLOAT_EQ(a.underlayDilate, 0.38f);
  // Strength 0 turns the underlay off and, being part of the key, makes a second entry.
  EXPECT_FALSE(Ui::DisplayMaterial(font, Theme::Outline, 0.28f, 0).underlay);
  EXPECT_EQ(Ui::DisplayMaterialCount(), before + 2);

  ::Label* title = Ui::GoldTitle(canvas, "Moonlit", 96);
  EXPECT_TRUE(title->enableGradient);
  EXPECT_EQ(title->gradientTop, Theme::TitleTop);
  EXPECT_EQ(title->gradientBottom, Theme::TitleBottom);
  // The title uses the same outline and strengths as above, so it shares that material and adds
  // none.
  EXPECT_EQ(title->material, a);
  EXPECT_EQ(title->font, font);
  ::Label* body = Ui::Text(canvas, "hello", 50, Theme::Ink);
  EXPECT_EQ(body->font, Ui::Font());
  EXPECT_FALSE(body->wordWrap);
  EXPECT_FLOAT_EQ(body->characterSpacing, 2);
}

TEST_F(UiTest, RibbonWidthAndColours) {
  Node* shortRibbon = Ui::Ribbon(canvas, "Hi", Theme::Ruby);
  // 420 is the least width; a short title does not shrink the ribbon below it.
  EXPECT_FLOAT_EQ(shortRibbon->sizeDelta.x, 420);
  EXPECT_FLOAT_EQ(shortRibbon->sizeDelta.y, 100);
  const std::string longTitle = "The Portrait Gallery of the Sleeping Castle";
  Node* longRibbon = Ui::Ribbon(canvas, longTitle, Theme::Ruby);
  ::Label* text = Ui::RibbonText(longRibbon);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, longTitle);
  // The text is measured with practically unlimited width so that it stays on one line, and 120 is
  // added for the two sides. An explicit width, as in the 700 below, replaces this sum.
  EXPECT_NEAR(longRibbon->sizeDelta.x, text->PreferredSize(9999, 100).x + 120, 0.5f);
  EXPECT_GT(longRibbon->sizeDelta.x, 420);
  EXPECT_FLOAT_EQ(Ui::Ribbon(canvas, "Hi", Theme::Ruby, 700)->sizeDelta.x, 700);

  // Ruby keeps its deep fold; other colours darken their set's dark tone.
  EXPECT_EQ(longRibbon->Find("FoldL")->GetComponent<Image>()->sprite,
            TexGen::RibbonFold(Theme::RubyDeep, Theme::Outline));
  EXPECT_EQ(longRibbon->Find("EndR")->GetComponent<Image>()->sprite,
            TexGen::RibbonEnd(Theme::RubySet.Dark, Theme::Outline));
  // Both ends use one sprite; the right one is mirrored by a negative scale instead of being
  // painted again.
  EXPECT_FLOAT_EQ(longRibbon->Find("EndR")->localScale.x, -1);
  EXPECT_FLOAT_EQ(longRibbon->Find("EndL")->localScale.x, 1);
  // Recolours the ribbon in place. The nodes stay, so the text pointer taken earlier is still good
  // for the last check.
  Ui::SetRibbonColor(longRibbon, Theme::Go);
  EXPECT_EQ(longRibbon->Find("Band/Face")->GetComponent<Image>()->color, Theme::GoSet.Base);
  EXPECT_EQ(longRibbon->Find("Band/Face/TopBar")->GetComponent<Image>()->color, Theme::GoSet.Light);
  const Color deep = Ui::Dark(Theme::GoSet.Dark, 0.4f);
  EXPECT_EQ(longRibbon->Find("FoldR")->GetComponent<Image>()->sprite, TexGen::RibbonFold(deep, Theme::Outline));
  // The text outline has to follow the fold colour, or it would keep the tone of the previous
  // ribbon.
  EXPECT_EQ(text->material.outlineColor, deep);
}

TEST_F(UiTest, PlatesHaveTheirLayers) {
  Node* light = Ui::LightPlate(canvas, "Card", Theme::Frost);
  for (const char* path : {"Shadow", "Outline/GoldOuter", "Outline/Gold", "Outline/Highlight", "Outline/GoldInner",
                           "Outline/Fill", "Outline/Fill/Rim", "Outline/Rivet/Head", "Outline/Rivet/Shine"}) {
    EXPECT_NE(light->Find(path), nullptr) << path;
  }
  EXPECT_EQ(light->Find("Outline/Fill")->GetComponent<Image>()->color, Theme::Parchment);
  EXPECT_EQ(light->Find("Outline/Fill/Rim")->GetComponent<Image>()->color, Theme::Frost.WithAlpha(0.5f));
  int rivets = 0;
  // Find returns a single node for a path, so the four rivets with the same name have to be
  // counted among the children.
  for (const auto& child : light->Find("Outline")->Children()) rivets += child->name == "Rivet";
  EXPECT_EQ(rivets, 4);

  Node* dark = Ui::Plate(canvas, "Panel", Theme::Violet, 0.9f, false);
  EXPECT_NE(dark->Find("Outline/Fill/Inner/Rim"), nullptr);
  EXPECT_EQ(dark->Find("Outline/Fill/Inner")->GetComponent<Image>()->color, Theme::PanelInner.WithAlpha(0.9f));
  // A gold accent gets no rim on a light plate, so callers cannot rely on that node being there.
  EXPECT_EQ(Ui::LightPlate(canvas, "Gold", Theme::Gold)->Find("Outline/Fill/Rim"), nullptr);

  Node* slate = Ui::DarkPlate(canvas, "Slate", Theme::Gold, 0.8f);
  // On this plate the opacity passed in applies to the outline on the root node; the rim has its
  // own fixed 0.9.
  EXPECT_EQ(slate->GetComponent<Image>()->color, Theme::Outline.WithAlpha(0.8f));
  EXPECT_EQ(slate->Find("Fill")->GetComponent<Image>()->sprite, TexGen::RoundGradient(Theme::NightSky, Theme::Night));
  EXPECT_EQ(slate->Find("Fill/Rim")->GetComponent<Image>()->color, Theme::Gold.WithAlpha(0.9f));
}

TEST_F(UiTest, CoinPillAndStars) {
  ::Label* amount = nullptr;
  int plus = 0;
  Node* pill = Ui::CoinPill(canvas, "Wallet", &amount, [&] { ++plus; });
  EXPECT_EQ(pill->sizeDelta, (Vector2{260, 80}));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->GetNode(), pill->Find("Coins"));
  // The margin keeps the amount clear of the 64-wide plus button. Without a callback there is no
  // button, and 20 is enough.
  EXPECT_FLOAT_EQ(amount->marginRight, 64);
  Node* add = pill->Find("AddCoins");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->sizeDelta, (Vector2{64, 70}));
  Ui::Place(pill, {0.5f, 0.5f}, {0, 0}, {260, 80});
  Headless::Step();
  // Centre of the plus button: the pill's right edge is at 540 + 130, the button sits 6 inside it
  // and is 64 wide, so its middle is another 32 to the left, at 632. It lies 4 above the middle of
  // the pill.
  Headless::Tap(Headless::CanvasToScreen({540 + 130 - 6 - 32, 964}));
  EXPECT_EQ(plus, 1);
  ::Label* bare = nullptr;
  Ui::CoinPill(canvas, "Bare", &bare);
  EXPECT_FLOAT_EQ(bare->marginRight, 20);

  Node* stars = Ui::Stars(canvas, 2, 60);
  // Three stars with two children each, the outline before the star, so the odd indices carry the
  // fill colour. A rating of 2 leaves the third star, index 5, in the empty colour.
  ASSERT_EQ(stars->ChildCount(), 6);
  EXPECT_EQ(stars->GetChild(1)->GetComponent<Image>()->color, Theme::Gold);
  EXPECT_EQ(stars->GetChild(3)->GetComponent<Image>()->color, Theme::Gold);
  EXPECT_EQ(stars->GetChild(5)->GetComponent<Image>()->color, Theme::PanelInner);
  EXPECT_EQ(stars->GetChild(4)->GetComponent<Image>()->color, Theme::Outline);
  // One step between stars is 1.15 x 60 = 69, and the outline is 1.16 x 60 = 69.6 wide, a little
  // larger than the star it surrounds.
  EXPECT_NEAR(stars->GetChild(4)->anchoredPosition.x, 69, 1e-4f);
  EXPECT_NEAR(stars->GetChild(0)->sizeDelta.x, 69.6f, 1e-4f);
}

TEST_F(UiTest, ScrollAreaHoldsClippedContent) {
  Node* area = Ui::Place(Ui::Rect("List", canvas), {0.5f, 0.5f}, {0, 0}, {600, 800});
  Node* content = Ui::Scroll(area, 2000);
  EXPECT_EQ(content->name, "Content");
  // The content hangs below the clipping viewport and not below the area itself, so whatever
  // callers add to it is cut off at the edge.
  EXPECT_EQ(content->Parent(), area->Find("Viewport"));
  EXPECT_NE(area->Find("Viewport")->GetComponent<RectClip>(), nullptr);
  EXPECT_NEAR(area->Find("Viewport")->GetComponent<Image>()->color.a, 0.003f, 1e-6f);
  EXPECT_NEAR(content->Size().x, 600, 1e-3f);
  // The height is the 2000 asked for, independent of the 800 visible; the width follows the area.
  EXPECT_NEAR(content->Size().y, 2000, 1e-3f);
  auto* scroll = area->GetComponent<ScrollView>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->horizontal);
  EXPECT_EQ(scroll->movementType, ScrollView::Movement::Elastic);
  EXPECT_FLOAT_EQ(scroll->scrollSensitivity, 40);
}

TEST_F(UiTest, TouchPadReportsPositionsFromTheBottomLeft) {
  Node* pad = Ui::Place(Ui::Rect("Pad", canvas), {0.5f, 0.5f}, {0, 0}, {400, 400});
  // A fully transparent image is enough to make the pad receive touches.
  pad->AddComponent<Image>()->color = Color::Clear();
  auto* touch = pad->AddComponent<TouchPad>();
  std::vector<Vector2> downs, drags;
  int ups = 0;
  touch->Down = [&](Vector2 p) { downs.push_back(p); };
  touch->Drag = [&](Vector2 p) { drags.push_back(p); };
  Headless::Step();
  // A 400-wide pad centred on (540, 960) has its lower left corner at (340, 760). The offsets
  // added to that corner are what the callbacks must report, in canvas units and not in pixels.
  Headless::Down(Headless::CanvasToScreen({340 + 100, 760 + 50}));
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_NEAR(downs[0].x, 100, 0.01f);
  EXPECT_NEAR(downs[0].y, 50, 0.01f);
  Headless::Move(Headless::CanvasToScreen({340 + 300, 760 + 250}));
  // Stops the test here if nothing arrived, because back() on an empty vector is undefined.
  ASSERT_FALSE(drags.empty());
  EXPECT_NEAR(drags.back().x, 300, 0.01f);
  EXPECT_NEAR(drags.back().y, 250, 0.01f);
  Headless::Up(Headless::CanvasToScreen({340 + 300, 760 + 250}));  // no Up callback: skipped
  // Set only now, so the count proves that the earlier release without a callback was neither kept
  // nor delivered late.
  touch->Up = [&] { ++ups; };
  Headless::Tap(Headless::CanvasToScreen({540, 960}));
  EXPECT_EQ(ups, 1);
}

}  // namespace
