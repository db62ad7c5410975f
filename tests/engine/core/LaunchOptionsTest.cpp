/*
 * Checks that command-line flags end up in LaunchOptions and that bad values are refused with a
 * reason. A flag the parser does not know is kept in rest for the program itself. The data
 * directory flag also acts outside the options, through the process-wide override, which the test
 * clears again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/LaunchOptions.h"
#include "engine/Paths.h"

namespace {

bool ParseArgs(std::vector<const char*> args, LaunchOptions& out, std::string& error) {
  // Fills index 0, where a real argument list holds the program name.
  args.insert(args.begin(), "game");
  return LaunchOptions::Parse(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(LaunchOptions, SharedFlagsAndTheProgramsOwn) {
  const auto dir = std::filesystem::temp_directory_path() / "mj_launch_test";
  LaunchOptions o;
  std::string error;
  ASSERT_TRUE(ParseArgs({"--headless", "--frames", "12", "--screenshot", "a.png", "--window", "540x960",
                         "--data-dir", dir.c_str(), "--safe-inset", "0,20,0,60", "--autoplay"},
                        o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_EQ(o.width, 540);
  EXPECT_EQ(o.height, 960);
  // Top is the fourth number of the inset list.
  EXPECT_EQ(o.insetTop, 60);
  EXPECT_EQ(o.rest, std::vector<std::string>{"--autoplay"});
  EXPECT_EQ(Paths::DataDir(), dir);
  Paths::SetDataDirOverride({});
  std::filesystem::remove_all(dir);

  // The same options object is parsed into again, so the earlier 12 frames must not carry over.
  ASSERT_TRUE(ParseArgs({"--screenshot", "b.png"}, o, error));
  EXPECT_EQ(o.frames, 60) << "a screenshot alone waits 60 frames";
}

TEST(LaunchOptions, MalformedValuesAreRefusedWithAReason) {
  // Some of these are well formed but out of range: 0 frames, a 5x5 window and a negative inset.
  const std::vector<std::vector<const char*>> bad = {
      {"--frames"}, {"--frames", "0"}, {"--frames", "7x"}, {"--window", "540"}, {"--window", "5x5"},
      {"--window", "axb"}, {"--safe-inset", "1,2,3"}, {"--safe-inset", "-1,0,0,0"}, {"--data-dir"}};
  for (const auto& args : bad) {
    LaunchOptions o;
    std::string error;
    EXPECT_FALSE(ParseArgs(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
