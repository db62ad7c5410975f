// The live portraits' resources for every level's portrait key, loaded through the engine's
// resource loader: the base sprite and the four patches exist, the face text holds four fractions that describe the painter's face rectangle,
// and each patch is exactly that rectangle's share of the base sprite, so it lands on the face.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "core/Balance.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "story/Story.h"
#include "tools/portraitpainter/Portrait.h"

namespace {

// Width and height of a sprite as the game loads it; nullopt when it is missing.
std::optional<std::pair<int, int>> SpriteSize(const std::string& path) {
  const auto sprite = Resources::LoadSprite(path);
  if (!sprite || !sprite->texture) return std::nullopt;
  return std::make_pair(sprite->texture->Width(), sprite->texture->Height());
}

// True when a patch shows something and leaves the rest of the face to the base.
bool PartlyOpaque(const std::string& path) {
  const auto sprite = Resources::LoadSprite(path);
  bool clear = false, solid = false;
  for (int y = 0; y < sprite->texture->Height(); ++y)
    for (int x = 0; x < sprite->texture->Width(); ++x) (sprite->texture->GetPixel(x, y).a ? solid : clear) = true;
  return clear && solid;
}

TEST(PortraitSprites, EveryLevelKeyHasItsSpritesAndFace) {
  Story::Reset();
  for (int level = 1; level <= Balance::Levels; ++level) {
    SCOPED_TRACE(level);
    const auto key = Story::PortraitOf(level);
    ASSERT_TRUE(key.has_value());
    const auto base = SpriteSize("Portraits/" + *key);
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(base->first, base->second);
    EXPECT_EQ(base->first % Portrait::N, 0);
    const int scale = base->first / Portrait::N;

    const auto text = Paths::ReadTextResource("Portraits/" + *key + "_face");
    ASSERT_TRUE(text.has_value());
    double x = -1, y = -1, w = -1, h = -1;
    char extra = 0;
    ASSERT_EQ(std::sscanf(text->c_str(), "%lf %lf %lf %lf %c", &x, &y, &w, &h, &extra), 4) << *text;
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_LE(x + w, 1.0 + 1e-9);
    EXPECT_LE(y + h, 1.0 + 1e-9);

    const Portrait::Resident* resident = nullptr;
    for (const auto& r : Portrait::Residents())
      if (*key == r.key) resident = &r;
    ASSERT_NE(resident, nullptr);
    const Portrait::Box rect = Portrait::FaceOf(*resident).rect;
    EXPECT_NEAR(x, double(rect.x) / Portrait::N, 1e-6);
    EXPECT_NEAR(y, double(rect.y) / Portrait::N, 1e-6);
    EXPECT_NEAR(w, double(rect.w) / Portrait::N, 1e-6);
    EXPECT_NEAR(h, double(rect.h) / Portrait::N, 1e-6);

    for (const char* face : {"half", "closed", "blush", "talk"}) {
      const std::string path = "Portraits/" + *key + "_" + face;
      const auto patch = SpriteSize(path);
      ASSERT_TRUE(patch.has_value()) << face;
      EXPECT_TRUE(PartlyOpaque(path)) << face;
      EXPECT_EQ(patch->first, rect.w * scale) << face;
      EXPECT_EQ(patch->second, rect.h * scale) << face;
    }
  }
  Story::Reset();
  Resources::ClearCache();
}

}  // namespace
