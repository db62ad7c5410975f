#include "look/TexArt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "look/Theme.h"

namespace {

// The texel holding the point (u, v) of a painted image.
const uint8_t* TexelAt(const TexImage& im, float u, float v) {
  return im.At(std::min(im.width - 1, static_cast<int>(u * im.width)), std::min(im.height - 1, static_cast<int>(v * im.height)));
}
int AlphaAt(const TexImage& im, float u, float v) { return TexelAt(im, u, v)[3]; }

TEST(TexArtTest, RecipesHaveTheirKeysSizesAndBorders) {
  const Color a = Theme::Gold, b = Theme::Night;
  const struct {
    TexRecipe recipe;
    const char* key;
    int w, h;
    float ppu, border;
  } table[] = {
      {TexArt::Dot(), "dot", 64, 64, 0, 0},
      {TexArt::White(), "white", 4, 4, 0, 0},
      {TexArt::Round(), "round", 128, 128, 100, 42},
      {TexArt::RoundRim(), "roundrim", 128, 128, 100, 42},
      {TexArt::Disc(), "disc", 128, 128, 0, 0},
      {TexArt::Confetti(), "confetti", 16, 32, 0, 0},
      {TexArt::RoundGradient(a, b), "rgrad_F5C24BFF2B1840FF", 128, 128, 100, 42},
      {TexArt::RoundGradient(b, a), "rgrad_2B1840FFF5C24BFF", 128, 128, 100, 42},
      {TexArt::Gradient("sky", a, b), "grad_sky", 4, 128, 0, 0},
      {TexArt::RibbonEnd(Theme::RubySet.Dark, Theme::Outline), "rend_8E1328FF1E0F2BFF", 160, 168, 0, 0},
      {TexArt::RibbonFold(Theme::RubyDeep, Theme::Outline), "rfold_5E0B1BFF1E0F2BFF", 48, 44, 0, 0},
      {TexArt::DoorArch(a, b), "door_F5C24BFF2B1840FF", 160, 200, 0, 0},
      {TexArt::Icon("Star"), "icon_Star", 128, 128, 0, 0},
      {TexArt::Icon("StarLine"), "icon_StarLine", 128, 128, 0, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(row.recipe.key, row.key);
    EXPECT_EQ(row.recipe.width, row.w);
    EXPECT_EQ(row.recipe.height, row.h);
    EXPECT_EQ(row.recipe.pixelsPerUnit, row.ppu);
    EXPECT_EQ(row.recipe.border, row.border);
    const TexImage image = TexArt::Paint(row.recipe);
    EXPECT_EQ(image.rgba.size(), static_cast<size_t>(row.w * row.h * 4));
  }
  EXPECT_EQ(TexArt::Key(Color{1, 0, 0.5f, 0}), "FF008000");
}

TEST(TexArtTest, FixedShapes) {
  const TexImage white = TexArt::Paint(TexArt::White());
  for (size_t i = 0; i < white.rgba.size(); ++i) ASSERT_EQ(white.rgba[i], 255);

  const TexImage dot = TexArt::Paint(TexArt::Dot());
  EXPECT_GT(AlphaAt(dot, 0.5f, 0.5f), 240);
  EXPECT_EQ(AlphaAt(dot, 0.5f, 0.0f), 0);
  EXPECT_NEAR(AlphaAt(dot, 0.75f, 0.5f), 255 * 0.25, 10);  // (1 - 2r)^2 at r = 1/4

  const TexImage disc = TexArt::Paint(TexArt::Disc());
  EXPECT_EQ(AlphaAt(disc, 0.5f, 0.5f), 255);
  EXPECT_EQ(AlphaAt(disc, 0.5f, 0.98f), 255);  // fills the square to its edge
  EXPECT_EQ(AlphaAt(disc, 0.5f, 0.999f), 127);  // half the edge texel
  EXPECT_EQ(AlphaAt(disc, 0.01f, 0.01f), 0);

  // A rounded square with 40-texel corners: the corner is cut, the edge's middle is not.
  const TexImage round = TexArt::Paint(TexArt::Round());
  EXPECT_EQ(round.At(64, 64)[3], 255);
  EXPECT_EQ(round.At(0, 64)[3], 255);
  EXPECT_EQ(round.At(0, 0)[3], 0);
  EXPECT_EQ(round.At(5, 5)[3], 0);      // 9 texels outside the corner circle
  EXPECT_EQ(round.At(20, 20)[3], 255);  // inside it

  const TexImage rim = TexArt::Paint(TexArt::RoundRim());
  EXPECT_EQ(rim.At(64, 64)[3], 0);
  EXPECT_EQ(rim.At(3, 64)[3], 255);
  EXPECT_EQ(rim.At(10, 64)[3], 0);  // the band is 7.5 texels deep
}

TEST(TexArtTest, GradientsBlendBottomToTop) {
  const Color top{1, 0, 0, 1}, bottom{0, 0, 1, 0.5f};
  const TexImage g = TexArt::Paint(TexArt::Gradient("test", top, bottom));
  EXPECT_EQ(g.At(0, 0)[0], 1);    // (0.5 / 128) of the way up
  EXPECT_EQ(g.At(0, 127)[0], 254);
  EXPECT_EQ(g.At(2, 64)[3], 192);  // alpha blends too

  const TexImage rg = TexArt::Paint(TexArt::RoundGradient(top, bottom));
  // The lower 15 % is pure bottom, the upper 15 % pure top; outside the shape is clear.
  EXPECT_EQ(rg.At(64, 10)[0], 0);
  EXPECT_EQ(rg.At(64, 10)[2], 255);
  EXPECT_EQ(rg.At(64, 10)[3], 128);
  EXPECT_EQ(rg.At(64, 118)[0], 255);
  EXPECT_NEAR(rg.At(64, 64)[0], 128, 3);  // smoothstep's middle
  EXPECT_EQ(rg.At(0, 0)[3], 0);
}

TEST(TexArtTest, RibbonEndHasANotchAndAnOutline) {
  const Color fill{1, 0, 0, 1}, outline{0, 0, 1, 1};
  const TexImage end = TexArt::Paint(TexArt::RibbonEnd(fill, outline));
  // Two texels per shape unit.
  const auto unit = [&](float x, float y) { return end.At(static_cast<int>(2 * x), static_cast<int>(2 * y)); };
  EXPECT_EQ(unit(10, 42)[3], 0);  // inside the swallow-tail notch
  EXPECT_EQ(unit(50, 42)[0], 255);
  EXPECT_EQ(unit(50, 42)[3], 255);
  EXPECT_EQ(unit(4, 80)[2], 255);  // the outline band along the edge
  EXPECT_EQ(unit(1, 42)[3], 0);
  const TexImage fold = TexArt::Paint(TexArt::RibbonFold(fill, outline));
  EXPECT_EQ(fold.At(40, 30)[0], 255);  // the triangle's right part (shape unit 20, 15)
  EXPECT_EQ(fold.At(4, 4)[3], 0);
}

TEST(TexArtTest, DoorArchHasFramePlanksBandsAndHandle) {
  const Color wood{0.6f, 0.4f, 0.2f, 1}, frame{0.2f, 0.2f, 0.2f, 1};
  const TexImage door = TexArt::Paint(TexArt::DoorArch(wood, frame));
  const auto px = [&](float u, float y) { return TexelAt(door, u, y / 1.25f); };
  EXPECT_EQ(px(0.5f, 0.01f)[3], 0);   // below the sill
  EXPECT_EQ(px(0.03f, 1.1f)[3], 0);   // beside the round top
  EXPECT_EQ(px(0.1f, 0.2f)[0], 51);   // the frame band
  EXPECT_EQ(px(0.3f, 0.5f)[0], 153);  // a plank
  EXPECT_EQ(px(0.4f, 0.5f)[0], 99);   // a seam at u = 0.4, wood darkened by 0.35
  EXPECT_EQ(px(0.3f, 0.3f)[0], 41);   // an iron band, frame darkened by 0.2
  EXPECT_EQ(px(0.71f, 0.46f)[0], 51); // the ring handle
  EXPECT_EQ(px(0.66f, 0.46f)[0], 153);
}

TEST(TexArtTest, PrimitivesAreSignedDistances) {
  EXPECT_FLOAT_EQ(TexArt::Circle({3, 4}, {0, 0}, 2), 3);
  EXPECT_FLOAT_EQ(TexArt::Seg({0, 1}, {-1, 0}, {1, 0}, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(TexArt::Seg({3, 0}, {-1, 0}, {1, 0}, 0.5f), 1.5f);
  EXPECT_FLOAT_EQ(TexArt::BoxSdf(5, 5, 10, 10, 0), -5);
  EXPECT_FLOAT_EQ(TexArt::BoxSdf(12, 5, 10, 10, 0), 2);
  EXPECT_NEAR(TexArt::BoxSdf(0, 0, 10, 10, 3), 3 * std::sqrt(2.f) - 3, 1e-5f);
  // A concave polygon: inside by the even-odd rule, distance to the nearest edge.
  const std::vector<Vector2> v = {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}};
  EXPECT_LT(TexArt::Poly({1, 0.5f}, v), 0);
  EXPECT_NEAR(TexArt::Poly({2, 3}, v), std::sqrt(0.8f) * 1.f, 0.5f);
  EXPECT_GT(TexArt::Poly({2, 3}, v), 0);
  EXPECT_FLOAT_EQ(TexArt::Poly({2, -1}, v), 1);
}

TEST(TexArtTest, EveryIconIsDistinctAndCoversPartOfItsSquare) {
  std::set<std::string_view> names(TexArt::IconNames.begin(), TexArt::IconNames.end());
  EXPECT_EQ(names.size(), 32u);
  std::set<std::vector<uint8_t>> looks;
  for (std::string_view name : TexArt::IconNames) {
    SCOPED_TRACE(std::string(name));
    const TexImage icon = TexArt::Paint(TexArt::Icon(name));
    double cover = 0;
    for (size_t i = 3; i < icon.rgba.size(); i += 4) cover += icon.rgba[i] / 255.0;
    cover /= 128 * 128;
    EXPECT_GT(cover, 0.08);
    EXPECT_LT(cover, 0.7);
    EXPECT_EQ(icon.At(64, 0)[3], 0);  // nothing touches the bottom edge's middle
    looks.insert(icon.rgba);
  }
  EXPECT_EQ(looks.size(), 32u);
}

TEST(TexArtTest, IconShapesFollowTheirDescriptions) {
  const struct {
    const char* name;
    float u, v;
    bool inside;
  } points[] = {
      {"Star", 0.5f, 0.5f, true},      {"Star", 0.5f, 0.94f, true},     {"Star", 0.5f, 0.25f, false},
      {"Moon", 0.5f, 0.5f, false},     {"Moon", 0.25f, 0.4f, true},     {"Gift", 0.5f, 0.34f, false},
      {"Gift", 0.3f, 0.34f, true},     {"Question", 0.35f, 0.55f, false},  // the cut quarter
      {"Question", 0.65f, 0.55f, true}, {"Retry", 0.611f, 0.78f, false},    // the gap at 1.2 rad
      {"Retry", 0.35f, 0.76f, true},   {"Home", 0.5f, 0.2f, false},     {"Home", 0.3f, 0.3f, true},
      {"Picture", 0.3f, 0.5f, false}, {"Picture", 0.5f, 0.3f, true},   {"Lock", 0.5f, 0.36f, false},
      {"Sound", 0.62f, 0.5f, false},   {"Sound", 0.7f, 0.5f, true},     {"Sound", 0.45f, 0.5f, true},
      {"Castle", 0.5f, 0.2f, false},   {"Castle", 0.25f, 0.3f, true},   {"Coin", 0.5f, 0.5f, true},
      {"Coin", 0.3f, 0.5f, false},     {"Coin", 0.18f, 0.5f, true},     {"Bat", 0.08f, 0.6f, true},
      {"Bat", 0.92f, 0.6f, true},      {"Wrench", 0.85f, 0.85f, false}, {"Hint", 0.5f, 0.5f, false},
  };
  for (const auto& p : points) {
    const float d = TexArt::IconSdf(p.name, p.u, p.v);
    EXPECT_EQ(d < 0, p.inside) << p.name << " at " << p.u << ", " << p.v << ": " << d;
  }
}

TEST(TexArtTest, UnknownIconIsACentredDisc) {
  EXPECT_FLOAT_EQ(TexArt::IconSdf("StarLine", 0.5f, 0.5f), -0.3f);
  EXPECT_NEAR(TexArt::IconSdf("nothing", 0.8f, 0.5f), 0, 1e-6f);
  EXPECT_FLOAT_EQ(TexArt::IconAlpha(0), 0.5f);
  EXPECT_EQ(TexArt::Byte(TexArt::IconAlpha(0)), 128);
  const TexImage disc = TexArt::Paint(TexArt::Icon("StarLine"));
  EXPECT_EQ(disc.At(64, 64)[3], 255);
  EXPECT_EQ(disc.At(64, 64 + 36)[3], 255);  // radius 0.3 of 128 is 38.4 texels
  EXPECT_EQ(disc.At(64, 64 + 40)[3], 0);
  EXPECT_EQ(disc.At(64, 64)[0], 255);  // white: the image tints it
}

}  // namespace
