/*
 * Checks the painted textures and the sprites cut from them, above all how they are cached.
 * Requests go through a key made from a name or from colours, and asking again must return the
 * same object, not an equal copy. The last test bounds the cache: an entry stays while somebody
 * holds it, and otherwise only while it is among the recent ones. The cache is global, so the
 * fixture empties it before each test.
 */
#include "look/TexGen.h"

#include <gtest/gtest.h>

#include "look/Theme.h"

namespace {

class TexGenTest : public ::testing::Test {
 protected:
  void SetUp() override { TexGen::Reset(); }
};

TEST_F(TexGenTest, TexturesAndSpritesAreMadeOncePerKey) {
  const auto star = TexGen::Icon("Star");
  EXPECT_EQ(TexGen::Icon("Star"), star);
  EXPECT_EQ(TexGen::IconTex("Star"), star->texture);
  EXPECT_EQ(star->texture->name, "icon_Star");
  EXPECT_NE(TexGen::Icon("Moon"), star);

  const auto ab = TexGen::RoundGradient(Theme::Gold, Theme::Night);
  const auto ba = TexGen::RoundGradient(Theme::Night, Theme::Gold);
  EXPECT_NE(ab->texture, ba->texture);
  // The key holds both colours in order as eight hex digits with alpha, which is why swapping them
  // gives another texture.
  EXPECT_EQ(ab->texture->name, "rgrad_F5C24BFF2B1840FF");

  // The first colours given under a gradient key stick.
  const auto first = TexGen::Gradient("sky", Theme::Moon, Theme::Night);
  const auto second = TexGen::Gradient("sky", Theme::Ruby, Theme::Go);
  EXPECT_EQ(first->texture, second->texture);
  // Rows count from the bottom, where the second colour lies. Row 127 of 128 is sampled at its
  // middle, (127 + 0.5) / 128, so it is almost but not quite the top colour. Ruby and Go from the
  // second call leave no trace.
  EXPECT_EQ(first->texture->GetPixel(0, 127), Color32::From(Color::Lerp(Theme::Night, Theme::Moon, 127.5f / 128)));

  const size_t textures = TexGen::TextureCount(), sprites = TexGen::SpriteCount();
  TexGen::Icon("Star");
  TexGen::RoundGradient(Theme::Gold, Theme::Night);
  EXPECT_EQ(TexGen::TextureCount(), textures);
  EXPECT_EQ(TexGen::SpriteCount(), sprites);
}

TEST_F(TexGenTest, SpritesCarryTheirBordersAndScale) {
  const auto round = TexGen::Round();
  EXPECT_EQ(round->texture->Width(), 128);
  EXPECT_FLOAT_EQ(round->pixelsPerUnit, 100);
  EXPECT_FLOAT_EQ(round->borderLeft, 42);
  EXPECT_FLOAT_EQ(round->borderTop, 42);
  EXPECT_EQ(round->pivot, (Vector2{0.5f, 0.5f}));
  EXPECT_EQ(round->texture->filterMode, FilterMode::Bilinear);

  // Pixels per unit 0 means the texture's width; no border.
  const auto disc = TexGen::Disc();
  EXPECT_FLOAT_EQ(disc->pixelsPerUnit, 128);
  EXPECT_FALSE(disc->HasBorder());
  const auto end = TexGen::RibbonEnd(Theme::RubySet.Dark, Theme::Outline);
  EXPECT_EQ(end->texture->Width(), 160);
  EXPECT_EQ(end->texture->Height(), 168);
  // The scale comes from the width of 160, not from the height of 168.
  EXPECT_FLOAT_EQ(end->pixelsPerUnit, 160);

  // One sprite per texture and scale, the first border sticking.
  const auto dot = TexGen::Dot();
  // The dot is 64 wide, so scale 0 resolves to 64 before the lookup and both calls meet in one
  // entry; the border of 10 comes too late.
  EXPECT_EQ(TexGen::SpriteOf(dot, 0), TexGen::SpriteOf(dot, 64, 10));
  EXPECT_NE(TexGen::SpriteOf(dot, 0), TexGen::SpriteOf(dot, 100));
  EXPECT_EQ(TexGen::SpriteOf(nullptr, 100), nullptr);
  EXPECT_EQ(TexGen::White()->GetPixel(3, 3), (Color32{255, 255, 255, 255}));
}

TEST_F(TexGenTest, UnknownIconsAreDiscs) {
  // The name must match as a whole: beginning with Star does not make it a star. The disc is
  // opaque at the centre and already clear 46 pixels away from it.
  const auto other = TexGen::IconTex("StarLine");
  EXPECT_EQ(other->GetPixel(64, 64).a, 255);
  EXPECT_EQ(other->GetPixel(64, 110).a, 0);
  EXPECT_EQ(other->GetPixel(10, 64).a, 0);
}

// A ribbon per speaker and a door per level: the colour-keyed textures of a whole play must not
// all stay. The ones in use stay the same objects; the rest go after the recent few.
TEST_F(TexGenTest, TexturesNobodyUsesGoAfterTheRecentOnes) {
  const auto held = TexGen::RibbonEnd(Theme::RubySet.Dark, Theme::Outline);
  // Only a weak reference is kept, so after this statement nothing but the cache can keep the
  // sprite alive.
  std::weak_ptr<Sprite> dropped = TexGen::RibbonEnd(Theme::Gold, Theme::Outline);
  for (int i = 0; i < static_cast<int>(2 * TexGen::RecentTextures); ++i) {
    // Spreads the hues evenly over the circle, so the doors differ in colour and ask for twice as
    // many textures as the cache keeps.
    const Color colour = Theme::FromHsv(i / (2.f * TexGen::RecentTextures), 0.45f, 0.42f);
    ASSERT_NE(TexGen::DoorArch(colour, Theme::Outline), nullptr);
    // The one extra is the held ribbon, which stays however old it gets.
    ASSERT_LE(TexGen::TextureCount(), TexGen::RecentTextures + 1) << i;
    ASSERT_LE(TexGen::SpriteCount(), TexGen::RecentTextures + 1) << i;
  }
  EXPECT_TRUE(dropped.expired()) << "an old texture nobody draws is released";
  EXPECT_EQ(TexGen::RibbonEnd(Theme::RubySet.Dark, Theme::Outline), held) << "one in use is never painted again";
}

}  // namespace
