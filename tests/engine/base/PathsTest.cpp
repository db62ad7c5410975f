/*
 * Checks where the data directory comes from and how files are read under a size cap. The override
 * and the environment variable are process-wide, so the test that sets them also clears them. A
 * failed read returns an empty optional, with the reason in a log warning or in the caller's error
 * string.
 */
#include "engine/Paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "engine/Log.h"

namespace fs = std::filesystem;

TEST(Paths, DataDirOverrideWinsOverEnvironment) {
  const fs::path env = fs::temp_directory_path() / "mj_paths_env";
  const fs::path flag = fs::temp_directory_path() / "mj_paths_flag";
  setenv("MOONLIT_JARS_DATA_DIR", env.c_str(), 1);
  EXPECT_EQ(Paths::DataDir(), env);
  // Nothing in the test creates this folder; DataDir() is expected to have made it.
  EXPECT_TRUE(fs::is_directory(env));
  Paths::SetDataDirOverride(flag);
  EXPECT_EQ(Paths::DataDir(), flag);
  // An empty path clears the override, so later tests do not inherit it.
  Paths::SetDataDirOverride({});
  unsetenv("MOONLIT_JARS_DATA_DIR");
  fs::remove_all(env);
  fs::remove_all(flag);
}

TEST(Paths, MissingResourceIsNone) {
  EXPECT_FALSE(Paths::ReadTextResource("Levels/no_such_level").has_value());
  EXPECT_FALSE(Paths::ReadFile("/nonexistent/file").has_value());
}

TEST(Paths, AResourcePastItsCapIsNoneWithAWarningSayingWhy) {
  Log::Capture capture;
  EXPECT_FALSE(Paths::ReadTextResource("Levels/level_01", 10).has_value());
  EXPECT_TRUE(capture.Has(Log::Level::Warning, "[Engine] Unreadable resource "));
  EXPECT_TRUE(capture.Has(Log::Level::Warning, "level_01.txt: larger than 10 bytes"));
  EXPECT_TRUE(Paths::ReadTextResource("Levels/level_01").has_value());
}

// Only whole regular files within the reader's cap come back; everything else says why.
TEST(Paths, ReadFileTakesOnlyRegularFilesWithinTheCap) {
  const fs::path dir = fs::temp_directory_path() / ("mj_paths_read_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto file = [&](const std::string& text) {
    std::ofstream(dir / "file", std::ios::binary) << text;
    return dir / "file";
  };
  struct Case {
    const char* name;
    // Called only when the case's turn comes: the first two cases write the same file, so making
    // both up front would leave "abcd" for each.
    std::function<fs::path()> make;
    size_t cap;
    const char* text;   // what is read, or nullptr
    const char* error;  // else the reason
  };
  const Case cases[] = {
      {"at the cap", [&] { return file("abc"); }, 3, "abc", nullptr},
      {"above the cap", [&] { return file("abcd"); }, 3, nullptr, "larger than 3 bytes"},
      {"a folder", [&] { return dir; }, 100, nullptr, "not a regular file"},
      {"a FIFO, which must not block", [&] {
         ::mkfifo((dir / "fifo").c_str(), 0600);
         // Nobody opens the FIFO for writing, so an ordinary blocking open for reading would hang
         // here.
         return dir / "fifo";
       }, 100, nullptr, "not a regular file"},
      {"a link to an endless device", [&] {
         // The link leads to a device that never reaches end of file, so reading to the end would
         // not finish.
         fs::create_symlink("/dev/zero", dir / "zero");
         return dir / "zero";
       }, 100, nullptr, "not a regular file"},
      {"a file that says it is empty and is not", [] { return fs::path("/proc/self/status"); }, 10, nullptr,
       "larger than 10 bytes"},
      {"missing", [&] { return dir / "none"; }, 100, nullptr, "No such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto text = Paths::ReadFile(c.make(), c.cap, &error);
    if (c.text) {
      EXPECT_EQ(text, std::optional<std::string>(c.text));
    } else {
      EXPECT_FALSE(text.has_value());
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  fs::remove_all(dir);
}
