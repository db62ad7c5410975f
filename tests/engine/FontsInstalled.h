#pragma once
// The game's two fonts are fetched by tools/setup.sh, not kept in git. A test that draws or
// measures text checks for its font first, so a checkout without them fails saying so rather
// than on a null font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Paths.h"

inline ::testing::AssertionResult FontInstalled(const std::string& name) {
  const std::filesystem::path file = Paths::ResourcesRoot() / "Fonts" / (name + ".ttf");
  if (std::filesystem::exists(file)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the font " << file.string()
                                       << " is missing: run tools/setup.sh to fetch the game's fonts";
}
