// Save files and reward texts written by someone else: oversized, nested past reason, cut short
// or not text at all. Each must load something sound or fall back, never crash or hang.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/Log.h"
#include "save/RewardParser.h"
#include "save/SaveManager.h"
#include "../SaveTestSupport.h"

namespace {

namespace fs = std::filesystem;
using HostileSaveTest = SaveDirTest;

// The object adds one level around the arrays: Nested(2) is {"x":[[]]}, three levels deep.
std::string Nested(size_t depth) { return "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}"; }

// Loading keeps the whole ledger; Save cuts it to the newest 500 keys. Reset forces a fresh read,
// so the later checks see the file and not memory: k999500 to k999999 remain. At ten bytes a key,
// with quotes and comma, that is about 5000 bytes.
TEST_F(HostileSaveTest, MillionsOfLedgerKeysLoadAndTheNextSaveTrimsThem) {
  std::string text = R"({"coins":5,"grantedTransactions":[)";
  constexpr int Keys = 1000000;
  for (int k = 0; k < Keys; ++k) {
    if (k) text += ',';
    text += "\"k" + std::to_string(k) + "\"";
  }
  text += "]}";
  WriteText(SaveManager::PathMain(), text);
  EXPECT_EQ(SaveManager::Data().grantedTransactions.size(), static_cast<size_t>(Keys));
  EXPECT_TRUE(SaveManager::IsTransactionGranted("k999999"));
  ASSERT_TRUE(SaveManager::Save("purchase"));
  SaveManager::Reset();
  const auto& ledger = SaveManager::Data().grantedTransactions;
  ASSERT_EQ(ledger.size(), 500u);
  EXPECT_EQ(ledger.front(), "k999500");
  EXPECT_LT(fs::file_size(SaveManager::PathMain()), 10000u);
}

// Stars, unlike ledger keys, are not trimmed by a save. RecordWin counts levels from 1, so the win
// on level 2 replaces the 1 at index 1 with 3 and leaves the length alone.
TEST_F(HostileSaveTest, MillionsOfStarsLoadAndSurviveARoundTrip) {
  std::string text = R"({"level":3,"stars":[)";
  constexpr int Stars = 2000000;
  for (int k = 0; k < Stars; ++k) text += k ? ",1" : "1";
  text += "]}";
  WriteText(SaveManager::PathMain(), text);
  EXPECT_EQ(SaveManager::Data().stars.size(), static_cast<size_t>(Stars));
  EXPECT_TRUE(SaveManager::Data().HasProgress());
  SaveManager::RecordWin(2, 3);
  ASSERT_TRUE(SaveManager::Save("level_win"));
  SaveManager::Reset();
  EXPECT_EQ(SaveManager::Data().stars.size(), static_cast<size_t>(Stars));
  EXPECT_EQ(SaveManager::Data().stars[1], 3);
}

TEST_F(HostileSaveTest, DeepNestingIsAParseFailureAndTheBackupLoads) {
  SaveData good;
  good.coins = 1234;
  // The bracket texts run into the depth limit. The row of opening braces fails sooner, at its
  // second character, where a key must stand.
  for (const std::string& bad : {Nested(10000), Nested(100000), std::string(100000, '[') + std::string(100000, ']'),
                                 std::string(100000, '{')}) {
    SCOPED_TRACE(bad.substr(0, 12));
    // A record already in memory would hide the files of this round, so it is dropped first.
    SaveManager::Reset();
    WriteText(SaveManager::PathMain(), bad);
    WriteText(SaveManager::PathBackup(), SaveManager::ToJson(good));
    Log::Capture capture;
    EXPECT_EQ(SaveManager::Data().coins, 1234);
    EXPECT_TRUE(capture.Has(Log::Level::Warning, "[Save] parse failed: "));
  }
  // Nesting the format allows is read (and the unknown key ignored).
  EXPECT_TRUE(SaveManager::FromJson(Nested(20)));
}

TEST_F(HostileSaveTest, BinaryGarbageAndOversizedNumbersFallBack) {
  // The 400 nines and 1e99999 are past the range of a double and fail in the codec. The 30 nines
  // still fit a double, so there the refusal comes from the reader of the record.
  const std::string texts[] = {
      std::string("\x00\x01\x02\xFF\xFE", 5),
      "\xEF\xBB\xBF{\"coins\":\"\xC0\xAF\"}",
      R"({"coins":)" + std::string(400, '9') + "}",
      R"({"updatedAtUnixMs":-)" + std::string(30, '9') + "}",
      R"({"coins":1e99999})",
      std::string(R"({"farewells":["a)") + std::string("\0", 1) + "\"]}",
  };
  for (const auto& bad : texts) {
    SCOPED_TRACE(bad);
    SaveManager::Reset();
    WriteText(SaveManager::PathMain(), bad);
    fs::remove(SaveManager::PathBackup());
    Log::Capture capture;
    EXPECT_EQ(SaveManager::Data(), SaveData());
    EXPECT_TRUE(capture.Has(Log::Level::Warning, "[Save] parse failed: "));
  }
}

// Special files and oversized ones at the save's name are read failures, never a hang or an
// endless read: the backup loads.
TEST_F(HostileSaveTest, SpecialAndOversizedFilesAtTheSaveNameFallBack) {
  SaveData good;
  good.coins = 4321;
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end. The last
  // file is one byte over the cap.
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"larger than the cap", [](const fs::path& p) {
         WriteText(p, "{}");
         fs::resize_file(p, SaveManager::MaxFileBytes + 1);  // sparse: nothing is written
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    SaveManager::Reset();
    // This removes the link itself, not its target. The name must be free because mkfifo and
    // create_symlink fail on one in use, and WriteText would write through a link left there.
    fs::remove(SaveManager::PathMain());
    make(SaveManager::PathMain());
    WriteText(SaveManager::PathBackup(), SaveManager::ToJson(good));
    Log::Capture capture;
    EXPECT_EQ(SaveManager::Data().coins, 4321);
    EXPECT_TRUE(capture.Has(Log::Level::Warning, "[Save] read failed " + SaveManager::PathMain().string() + ": "));
  }
}

TEST(HostileRewards, OversizedServerTextsAreSkippedSoundly) {
  Log::Capture capture;
  // A hundred thousand unknown keys: each skipped, none collected.
  std::string many = "{";
  for (int k = 0; k < 100000; ++k) many += (k ? ",\"gem" : "\"gem") + std::to_string(k) + "\":1";
  many += ",\"coin\":7}";
  EXPECT_EQ(RewardParser::ParseServer(many), (std::vector<Reward>{{1, 7}}));
  // Amounts past every integer size, and an id past 32 bits.
  EXPECT_TRUE(RewardParser::ParseServer(R"({"coin":)" + std::string(300, '9') + "}").empty());
  // 4294967297 is 2^32 + 1 and would become 1, the coin id, if cut to 32 bits. 1e308 is a valid
  // double but not an integer.
  EXPECT_TRUE(RewardParser::ParseServer(R"({"4294967297":1,"coin":1e308})").empty());
  EXPECT_TRUE(RewardParser::ParseServer(std::string("\xFF\xFE\x00", 3)).empty());
}

}  // namespace
