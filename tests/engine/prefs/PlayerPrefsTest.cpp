/*
 * Exercises a static store of ints, floats and strings through its file: values are set, saved,
 * dropped from memory and read again. Each test works in its own folder, which the fixture sets as
 * the data folder before the store is used. Since the store outlives a test, a reset both
 * separates the tests and stands in for a new launch. Failures are checked from two sides, by what
 * a read returns and by what is logged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/prefs/PlayerPrefs.h"

namespace {

class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() /
          ("mj_prefs_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id would otherwise supply old values.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Paths::SetDataDirOverride(dir);
    // The reset comes after the override, so values held from another test are gone and the next
    // read loads from this folder.
    PlayerPrefs::Reset();
  }
  void TearDown() override {
    // Memory is dropped before the override is lifted, so values set here cannot end up in the
    // default data folder.
    PlayerPrefs::Reset();
    Paths::SetDataDirOverride({});
    std::filesystem::remove_all(dir);
  }
  // Drops memory and reads the file again, as the next launch would.
  static void Relaunch() { PlayerPrefs::Reset(); }
  std::filesystem::path dir;
};

TEST_F(PlayerPrefsTest, ValuesSurviveASaveAndARelaunch) {
  EXPECT_EQ(PlayerPrefs::GetInt("kessdk_sample.coins", 120), 120);  // baseline when absent
  PlayerPrefs::SetInt("kessdk_sample.coins", 170);
  PlayerPrefs::SetInt("kessdk_sample.noAds", 1);
  PlayerPrefs::SetFloat("volume", 0.32f);
  PlayerPrefs::SetString("kessdk_sample.savedAt", "1766455200123");
  // Quotes and a line break in the key, and text beyond ASCII in the value, must come back
  // unchanged from the JSON file.
  PlayerPrefs::SetString("odd \"key\"\n", "tx-1;tx-2;\u00e9\u6f22");
  EXPECT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(PlayerPrefs::FilePath(), dir / "prefs.json");
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));

  Relaunch();
  EXPECT_EQ(PlayerPrefs::GetInt("kessdk_sample.coins"), 170);
  EXPECT_EQ(PlayerPrefs::GetInt("kessdk_sample.noAds"), 1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.32f);
  EXPECT_EQ(PlayerPrefs::GetString("kessdk_sample.savedAt"), "1766455200123");
  EXPECT_EQ(PlayerPrefs::GetString("odd \"key\"\n"), "tx-1;tx-2;\u00e9\u6f22");
  EXPECT_TRUE(PlayerPrefs::HasKey("volume"));
  EXPECT_FALSE(PlayerPrefs::HasKey("kessdk_sample.curLevel"));
}

TEST_F(PlayerPrefsTest, UnsavedChangesAreNotOnDisk) {
  PlayerPrefs::SetInt("a", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::SetInt("a", 2);
  PlayerPrefs::SetInt("b", 3);
  Relaunch();
  // Only the saved 1 comes back: the later 2 and the key b were in memory alone when it was
  // dropped.
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
}

TEST_F(PlayerPrefsTest, OneTypePerKeyAndDefaults) {
  PlayerPrefs::SetInt("n", 7);
  PlayerPrefs::SetFloat("f", 2.0f);  // a whole float stays a float after a reload
  PlayerPrefs::SetString("s", "12");
  ASSERT_TRUE(PlayerPrefs::Save());
  Relaunch();
  // Numbers are not converted between types. The default -1 differs from the stored 7, so a
  // conversion would show.
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("n", -1.0f), -1.0f);
  EXPECT_EQ(PlayerPrefs::GetString("n", "none"), "none");
  // Had 2.0 come back from the file as the integer 2, this would give 2 instead of the default.
  EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("f"), 2.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
  PlayerPrefs::SetString("n", "now text");  // setting another type replaces the value
  EXPECT_EQ(PlayerPrefs::GetString("n"), "now text");
  EXPECT_EQ(PlayerPrefs::GetInt("n", -1), -1);

  Log::Capture log;
  // JSON has no number for NaN, so the call is refused with a warning and the earlier 2.0 stays.
  PlayerPrefs::SetFloat("f", std::nanf(""));
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Prefs] f: a float that is not finite cannot be stored"));
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("f"), 2.0f);
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAll) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::DeleteKey("a");
  PlayerPrefs::DeleteKey("missing");
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  ASSERT_TRUE(PlayerPrefs::Save());
  Relaunch();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
  // The saved file still holds b, so its absence after the relaunch proves that the emptied store
  // was written.
  PlayerPrefs::DeleteAll();
  ASSERT_TRUE(PlayerPrefs::Save());
  Relaunch();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
}

TEST_F(PlayerPrefsTest, UnreadableFileIsSetAsideNotLost) {
  // A cut-off object, valid JSON whose root is an array, and bytes that are not UTF-8 must all be
  // treated alike.
  for (const std::string& content : {std::string("{\"a\": 1,"), std::string("[1, 2]"), std::string("\xff\xfe")}) {
    PlayerPrefs::Reset();
    // Without this the copy kept in the previous pass could satisfy the checks below.
    std::filesystem::remove(dir / "prefs.json.corrupt");
    // The unnamed stream closes at the end of the statement, so the content is in the file before
    // the store reads it.
    std::ofstream(dir / "prefs.json") << content;
    Log::Capture log;
    // This first read after the reset loads the file, so the log capture has to exist before it.
    EXPECT_EQ(PlayerPrefs::GetInt("a", 5), 5);
    EXPECT_TRUE(log.Has(Log::Level::Warning, "kept as prefs.json.corrupt")) << content;
    std::ifstream kept(dir / "prefs.json.corrupt");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, content);
    PlayerPrefs::SetInt("a", 6);
    EXPECT_TRUE(PlayerPrefs::Save());
    Relaunch();
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 6);
  }
  // Out-of-range integers written by hand read as the default.
  PlayerPrefs::Reset();
  // 99999999999 is above the largest 32-bit int, 2147483647, and 18446744073709551615 does not
  // even fit a signed 64-bit one. Neither may wrap round to some other value; -3 fits and is read
  // as it is.
  std::ofstream(dir / "prefs.json") << R"({"big": 99999999999, "huge": 18446744073709551615, "neg": -3})";
  EXPECT_EQ(PlayerPrefs::GetInt("big", 1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("huge", 1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("neg"), -3);
}

TEST_F(PlayerPrefsTest, AFailedSaveKeepsTheOldFileAndTheChanges) {
  PlayerPrefs::SetInt("a", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::SetInt("a", 2);
  std::filesystem::create_directory(dir / "prefs.json.tmp");  // the temporary file cannot be made
  Log::Capture log;
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_TRUE(log.Has(Log::Level::Error, "[Prefs] cannot write"));
  PlayerPrefs::Reset();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);  // the old file is intact

  PlayerPrefs::SetInt("a", 2);
  // No reset follows this failure, so the read below sees the 2 still in memory, not the 1 on
  // disk.
  EXPECT_FALSE(PlayerPrefs::Save());
  std::filesystem::remove(dir / "prefs.json.tmp");
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);  // the change waited in memory
  EXPECT_TRUE(PlayerPrefs::Save());        // and is written on the next try
  Relaunch();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
}

}  // namespace
