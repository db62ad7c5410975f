// The remembered window: its file format, crash-safe writes, broken files, and the settling
// tracker the window loop feeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/sdl/WindowMemory.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty data folder through the global override, which is where
// WindowMemory::FilePath then points. TearDown lifts the override before deleting the folder.
class WindowMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mj_window_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    Paths::SetDataDirOverride(dir);
  }
  void TearDown() override {
    Paths::SetDataDirOverride({});
    fs::remove_all(dir);
  }
  // Binary mode keeps zero bytes and line ends as given. The temporary stream closes at the end of
  // the statement, so the text is in the file before a following Load.
  void WriteFile(const std::string& text) { std::ofstream(WindowMemory::FilePath(), std::ios::binary) << text; }
  fs::path dir;
};

TEST_F(WindowMemoryTest, SavedStateComesBackAndNoTemporaryStays) {
  const WindowState s{612, 1088, true};
  ASSERT_TRUE(WindowMemory::Save(s));
  EXPECT_EQ(WindowMemory::Load(), s);
  EXPECT_FALSE(fs::exists(dir / "window.txt.tmp"));
  ASSERT_TRUE(WindowMemory::Save({540, 960, false}));  // replaces the old file
  EXPECT_EQ(WindowMemory::Load(), (WindowState{540, 960, false}));
}

TEST_F(WindowMemoryTest, NoFileIsSilentAndABrokenOneIsIgnoredWithAWarning) {
  // The capture has to exist before the first Load, or the check for silence would prove nothing.
  Log::Capture log;
  EXPECT_EQ(WindowMemory::Load(), std::nullopt);
  EXPECT_TRUE(log.Entries().empty());
  // The length is spelled out because the text starts with a zero byte: built from the bare
  // literal, the string would be empty.
  WriteFile(std::string("\x00\xff garbage", 10));
  EXPECT_EQ(WindowMemory::Load(), std::nullopt);
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Window] ignoring"));
}

// One row of the table; state counts only when ok is true, so rejected rows leave it at its
// defaults.
struct ParseCase {
  const char* text;
  bool ok;
  WindowState state;
};

class WindowParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WindowParse, AcceptsOnlySaneStates) {
  const ParseCase& c = GetParam();
  // Starts with values that no accepted row expects in width or height, so a field the parser
  // forgets shows up. Fullscreen starts true, so the row without that line passes only if parsing
  // sets it to false.
  WindowState s{1, 2, true};
  std::string error;
  EXPECT_EQ(WindowMemory::Parse(c.text, s, error), c.ok) << c.text << " / " << error;
  if (c.ok) EXPECT_EQ(s, c.state);
  else EXPECT_FALSE(error.empty());
}

// Accepted rows show that line order, CRLF and blank lines do not matter. Among the rejected, the
// twenty-digit height exceeds even 64 bits, so it has to be caught as an overflow and not wrap
// into a plausible number.
INSTANTIATE_TEST_SUITE_P(Cases, WindowParse, ::testing::Values(
    ParseCase{"width 540\nheight 960\nfullscreen 0\n", true, {540, 960, false}},
    ParseCase{"fullscreen 1\r\nheight 700\r\nwidth 400\r\n\r\n", true, {400, 700, true}},
    ParseCase{"width 540\nheight 960\n", true, {540, 960, false}},  // windowed when unsaid
    ParseCase{"", false, {}},
    ParseCase{"width 540\n", false, {}},
    ParseCase{"width 540\nheight 960\nfullscreen 2\n", false, {}},
    ParseCase{"width 0\nheight 960\n", false, {}},
    ParseCase{"width -540\nheight 960\n", false, {}},
    ParseCase{"width 99999\nheight 960\n", false, {}},
    ParseCase{"width 540\nheight 99999999999999999999\n", false, {}},
    ParseCase{"width 540px\nheight 960\n", false, {}},
    ParseCase{"width 540 960\nheight 960\n", false, {}},
    ParseCase{"width 540\nwidth 600\nheight 960\n", false, {}},
    ParseCase{"width 540\nheight 960\ncolour 3\n", false, {}},
    ParseCase{"{\"width\": 540, \"height\": 960}", false, {}}));

// Time is passed in by the caller, so settling is tested without waiting.
TEST_F(WindowMemoryTest, TheTrackerWritesOnceAChangeHasSettled) {
  WindowMemory m({540, 960, false});
  m.Note({540, 960, false}, 0);
  EXPECT_FALSE(m.Tick(10));  // nothing changed: nothing written
  EXPECT_FALSE(fs::exists(WindowMemory::FilePath()));

  m.Note({600, 900, false}, 1.0);  // a resize drag
  m.Note({620, 980, false}, 1.2);
  // Only 0.3 s after the last change at 1.2. The Tick at 1.8 comes 0.6 s after it and writes, so
  // the settling time lies between those two, and only the last size reaches the file.
  EXPECT_FALSE(m.Tick(1.5));  // still moving
  EXPECT_FALSE(fs::exists(WindowMemory::FilePath()));
  EXPECT_TRUE(m.Tick(1.8));
  EXPECT_EQ(WindowMemory::Load(), (WindowState{620, 980, false}));
  EXPECT_FALSE(m.Tick(5));  // written once

  m.Note({620, 980, true}, 6);  // F11, then quit at once
  // Flush does not wait for the change to settle.
  m.Flush();
  EXPECT_EQ(WindowMemory::Load(), (WindowState{620, 980, true}));
}

TEST_F(WindowMemoryTest, AFailedWriteIsLoggedAndKeptForTheNextTry) {
  Log::Capture log;
  Paths::SetDataDirOverride(dir);
  // A folder at the target path makes the write fail even for a user whom file permissions would
  // not stop.
  fs::create_directories(WindowMemory::FilePath());  // a folder where the file should go
  WindowMemory m({540, 960, false});
  m.Note({700, 1000, false}, 0);
  // True means that a write was attempted, not that it succeeded.
  EXPECT_TRUE(m.Tick(1));
  EXPECT_TRUE(log.Has(Log::Level::Error, "[Window] cannot write"));
  EXPECT_FALSE(m.Tick(2));  // not retried every frame
  fs::remove_all(WindowMemory::FilePath());
  // Succeeds only if the tracker still holds the unsaved state after the failed attempt.
  m.Flush();  // quit: one more try
  EXPECT_EQ(WindowMemory::Load(), (WindowState{700, 1000, false}));
}

}  // namespace
