// Every shipped level's sand colours against the board they rest on: the checkered cells under
// the jars and the wall behind the sand. A colour stands apart from one of them when it differs
// clearly in colour (CIE76 difference of 20 or more) or in lightness (contrast 1.5 or more); most
// of a level's colours must stand apart from all of them, or its jars and sand melt into the board.
// (The one intake row is left to the jars' outlines, which the view tests hold to every cell.)
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "core/Balance.h"
#include "core/Picture.h"
#include "engine/Paths.h"
#include "look/Theme.h"

namespace {

struct Lab {
  float l, a, b;
};

Lab ToLab(Color c) {
  auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  const float r = linear(c.r), g = linear(c.g), b = linear(c.b);
  const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
  const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.f / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

float Difference(Color p, Color q) {
  const Lab a = ToLab(p), b = ToLab(q);
  return std::sqrt((a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

constexpr std::array<Color, 3> BoardAndWall{Theme::BoardCell, Theme::BoardCellAlt, Theme::SandWall};

bool StandsApart(Color c) {
  for (Color under : BoardAndWall)
    if (Difference(c, under) < 20 && Theme::Contrast(c, under) < 1.5f) return false;
  return true;
}

TEST(ShippedLevelColours, MostOfEachLevelsColoursStandApartFromTheBoardAndWall) {
  for (int level = 1; level <= Balance::Levels; ++level) {
    const std::string name = std::string("Levels/pic_") + (level < 10 ? "0" : "") + std::to_string(level);
    SCOPED_TRACE(name);
    const auto text = Paths::ReadTextResource(name);
    ASSERT_TRUE(text.has_value());
    const Picture p = Picture::Parse(*text);
    std::string blending;
    int apart = 0;
    for (const std::string& hex : p.Palette) {
      if (StandsApart(Theme::Hex(hex)))
        ++apart;
      else
        blending += " " + hex;
    }
    EXPECT_GT(2 * apart, p.K) << "blend into the board:" << blending;
  }
}

}  // namespace
