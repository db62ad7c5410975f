// Every level's picture as the game loads it: "Levels/pic_NN" through the resource reader,
// parsed with Picture::Parse. Each must have its level's colour count, use every colour, show
// several colours in the rows a docked jar reaches, differ from the others, and be exactly what
// the portrait painter paints today (so no picture is edited by hand or left stale).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Balance.h"
#include "core/Picture.h"
#include "engine/Paths.h"
#include "tools/portraitpainter/Portrait.h"

namespace {

std::string PicName(int level) { return std::string("Levels/pic_") + (level < 10 ? "0" : "") + std::to_string(level); }

TEST(ShippedPictures, EachLevelHasAPortraitTheGeneratorCanUse) {
  std::set<std::string> seen;
  for (int level = 1; level <= Balance::Levels; ++level) {
    SCOPED_TRACE(PicName(level));
    const auto text = Paths::ReadTextResource(PicName(level));
    ASSERT_TRUE(text.has_value());
    const Picture p = Picture::Parse(*text);
    EXPECT_EQ(p.W, Balance::SandW);
    EXPECT_EQ(p.H, Balance::SandH);
    ASSERT_EQ(p.K, Balance::ForLevel(level).colors);
    EXPECT_EQ(p.Serialize(), *text);

    const auto counts = p.ColorCounts();
    EXPECT_EQ(counts[0], 0) << "portraits are solid sand";
    for (int c = 1; c <= p.K; ++c) EXPECT_GE(counts[c], 100) << "colour " << c;

    std::set<int> bottom;
    for (int y = p.H - Balance::Suction; y < p.H; ++y)
      for (int x = 0; x < p.W; ++x) bottom.insert(p.Cells[x + y * p.W]);
    EXPECT_GE(bottom.size(), 2u) << "a first move needs sand of several colours at the bottom";

    EXPECT_TRUE(seen.insert(*text).second) << "same picture as an earlier level";
  }
}

TEST(ShippedPictures, MatchThePainter) {
  const auto& residents = Portrait::Residents();
  ASSERT_EQ(int(residents.size()), Balance::Levels);
  for (int level = 1; level <= Balance::Levels; ++level) {
    SCOPED_TRACE(PicName(level));
    const auto text = Paths::ReadTextResource(PicName(level));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, Portrait::Paint(residents[level - 1], Balance::ForLevel(level).colors).Serialize())
        << "run portraitpainter after changing the residents' table";
  }
}

}  // namespace
