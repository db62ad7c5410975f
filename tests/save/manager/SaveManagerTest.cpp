/*
 * Tests the save manager against real files: a main save, its backup and a temporary file that a
 * save writes first. Most tests change the record through Data(), call Save with a reason, then
 * call Reset, which drops the record from memory so that the next Data() must load it from disk
 * again. Loading tries the main file, then the backup, then starts a new record, and parsed text
 * is migrated on the way in. The manager's state is static, so the tests that loop over cases
 * reset it each round. Events and captured log entries show what happened on the paths that fail.
 */
#include "save/SaveManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "save/SaveJson.h"
#include "../SaveTestSupport.h"

namespace {

namespace fs = std::filesystem;
using SaveManagerTest = SaveDirTest;

// Counts the events and remembers their order.
struct EventLog {
  // The handlers write through this, so a log must stay where it was built for as long as events
  // can be raised. Build it just before the step under test: events raised earlier are not in it.
  EventLog() {
    SaveManager::Saved.Subscribe([this](const std::string& reason) { events.push_back("saved:" + reason); });
    SaveManager::Replaced.Subscribe([this] { events.push_back("replaced"); });
  }
  std::vector<std::string> events;
};

// The exact bytes expected for a new record, so a field that is added, renamed or moved needs a
// change here too. TIME stands where the stamp goes, because its value is known only after a save.
const char* const NewRecordText =
    R"({"version":1,"updatedAtUnixMs":TIME,"coins":200,"items":[3,5],"level":1,"stars":[],"runsPlayed":0,)"
    R"("seenPrologue":false,"seenInterludes":[],"seenSealTip":false,"riddlesSolved":[],"farewells":[],)"
    R"("trust":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"trustEndings":[],"sound":true,"music":true,)"
    R"("grantedTransactions":[],"pendingPurchases":[],"pendingRedeems":[]})";

// Works on its own copy of the text. The text must contain TIME: otherwise find gives npos and
// replace throws std::out_of_range.
std::string WithTime(std::string text, int64_t time) {
  return text.replace(text.find("TIME"), 4, std::to_string(time));
}

TEST_F(SaveManagerTest, WithNoFilesLoadGivesABrandNewRecordAndWritesNothing) {
  EventLog log;
  // Nothing called Load before this, so the first Data() loads by itself and raises the one
  // replaced event checked below.
  const SaveData& d = SaveManager::Data();
  EXPECT_EQ(d.coins, 200);
  EXPECT_EQ(d.items, (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(d.level, 1);
  EXPECT_TRUE(d.sound);
  EXPECT_TRUE(d.music);
  EXPECT_EQ(d.trust, std::vector<int32_t>(16, 0));
  // A new record already has 200 coins and two items, so progress means a difference from a new
  // player's values, not from zero.
  EXPECT_FALSE(d.HasProgress());
  EXPECT_EQ(log.events, (std::vector<std::string>{"replaced"}));
  EXPECT_FALSE(fs::exists(SaveManager::PathMain()));
}

TEST_F(SaveManagerTest, SaveWritesTheCompactFileInFieldOrder) {
  EventLog log;
  SaveManager::Load();
  ASSERT_TRUE(SaveManager::Save("settings"));
  // A stamp left at zero, or taken in seconds instead of milliseconds, would fall far below this
  // bound.
  EXPECT_GT(SaveManager::Data().updatedAtUnixMs, 1700000000000);
  EXPECT_EQ(ReadText(SaveManager::PathMain()), WithTime(NewRecordText, SaveManager::Data().updatedAtUnixMs));
  // The finished temporary file is renamed over the main one, so a completed save leaves none
  // behind.
  EXPECT_FALSE(fs::exists(SaveManager::PathTemp()));
  EXPECT_EQ(log.events, (std::vector<std::string>{"replaced", "saved:settings"}));

  SaveData d;
  d.pendingPurchases.push_back({"cp1", "acc", "coins_small", {{1, 500}, {100, 2}}, 17});
  // rewardJson is a string that happens to hold JSON. The writer must escape its quotes, not nest
  // it as an object, as the second search below checks.
  d.pendingRedeems.push_back({"tk", "acc", R"({"coin":5})", 18});
  const std::string text = SaveManager::ToJson(d);
  EXPECT_NE(text.find(R"("pendingPurchases":[{"clientPurchaseId":"cp1","accountId":"acc","productId":"coins_small",)"
                      R"("rewards":[{"itemId":1,"amount":500},{"itemId":100,"amount":2}],"createdAtUnixMs":17}])"),
            std::string::npos);
  EXPECT_NE(text.find(R"("pendingRedeems":[{"transactionKey":"tk","accountId":"acc","rewardJson":"{\"coin\":5}",)"
                      R"("createdAtUnixMs":18}]})"),
            std::string::npos);
}

TEST_F(SaveManagerTest, EverySaveKeepsThePreviousMainAsBackup) {
  SaveManager::Data().coins = 1;
  ASSERT_TRUE(SaveManager::Save("a"));
  // The first save finds no main file to keep, so there is no backup until the second one.
  EXPECT_FALSE(fs::exists(SaveManager::PathBackup()));
  const std::string first = ReadText(SaveManager::PathMain());
  SaveManager::Data().coins = 2;
  ASSERT_TRUE(SaveManager::Save("b"));
  EXPECT_EQ(ReadText(SaveManager::PathBackup()), first);
  // Without the reset, Data() would return the record in memory and prove nothing about the file.
  SaveManager::Reset();
  EXPECT_EQ(SaveManager::Data().coins, 2);
}

// A main file that does not load is replaced, never kept as the backup: the backup is the save.
TEST_F(SaveManagerTest, ASaveOverABrokenMainKeepsTheGoodBackup) {
  SaveData good;
  good.coins = 5;
  const std::string backup = SaveManager::ToJson(good);
  for (const char* broken : {"garbage", "", R"({"coins":6,"lev)"}) {
    SCOPED_TRACE(broken);
    SaveManager::Reset();
    WriteText(SaveManager::PathMain(), broken);
    WriteText(SaveManager::PathBackup(), backup);
    // This Data() call loads first: the main file is broken, so the record comes from the backup
    // with 5 coins and is then changed to 7. The three values 5, 6 and 7 tell the backup, the
    // broken main and the new save apart.
    SaveManager::Data().coins = 7;
    // Starts after the load above, so the warning found below can only come from Save, which
    // checks the old main file before letting it become the backup.
    Log::Capture capture;
    ASSERT_TRUE(SaveManager::Save("a"));
    EXPECT_TRUE(capture.Has(Log::Level::Warning, "does not load; the backup is kept"));
    EXPECT_EQ(ReadText(SaveManager::PathBackup()), backup);
    SaveManager::Reset();
    EXPECT_EQ(SaveManager::Data().coins, 7);
  }
}

// FromJson also migrates, so the record comes back equal only because its values need no repair:
// version 1, two items that are not negative, a level above 0 and 16 trust entries. Keep to that
// when adding values here.
TEST_F(SaveManagerTest, FullRecordRoundTrips) {
  SaveData d;
  d.version = 1;
  d.updatedAtUnixMs = 1234567890123;
  d.coins = 987;
  d.items = {0, 12};
  d.level = 51;
  d.stars = {1, 0, 3};
  d.runsPlayed = 77;
  d.seenPrologue = d.seenSealTip = true;
  d.sound = false;
  d.seenInterludes = {16, 34};
  d.riddlesSolved = {1, 2};
  // The quotes, the newline and the two-byte UTF-8 letter check that escaping and raw bytes both
  // survive the trip.
  d.farewells = {"ghost", "cat \"Nib\"\n\xC3\xA9"};
  d.trust[3] = 9;
  d.trustEndings = {4};
  d.grantedTransactions = {"t1", "t2"};
  d.pendingPurchases.push_back({"cp", "a", "p", {{1, 5}}, -3});
  d.pendingRedeems.push_back({"k", "a", "{\"x\":[1]}", 9});
  const auto back = SaveManager::FromJson(SaveManager::ToJson(d));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, d);
}

// Fields absent from the text read as zero or false, not as a new player's values, which is why
// coins end at 0 and sound at false. Migration then fills in only the version, the items, the
// level and the 16 trust entries.
TEST_F(SaveManagerTest, EmptyObjectReadsAsZeroAndMigrates) {
  WriteText(SaveManager::PathMain(), "{}");
  const SaveData& d = SaveManager::Data();
  EXPECT_EQ(d.version, 1);
  EXPECT_EQ(d.coins, 0);
  EXPECT_EQ(d.items, (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(d.level, 1);
  EXPECT_EQ(d.trust, std::vector<int32_t>(16, 0));
  EXPECT_TRUE(d.stars.empty());
  EXPECT_TRUE(d.grantedTransactions.empty());
  EXPECT_FALSE(d.sound);
  EXPECT_FALSE(d.music);
  EXPECT_TRUE(d.HasProgress());  // coins 0 differ from a new player's
}

// A null reads as the field's zero value: a null list becomes empty, and a null inside a list of
// numbers becomes 0 but keeps its place, so [1,null] gives {1, 0}. Unknown keys are skipped at the
// top and inside list entries, and coins2 must not be taken for coins.
TEST_F(SaveManagerTest, ReadingTakesAnyOrderIgnoresUnknownKeysAndNulls) {
  const auto d = SaveManager::FromJson(
      R"({"music":true,"extra":{"deep":[1,2,{"x":null}]},"coins":42,"farewells":null,"level":7,)"
      R"("pendingPurchases":[{"productId":"p","future":1}],"coins2":1,"stars":[1,null]})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->coins, 42);
  EXPECT_EQ(d->level, 7);
  EXPECT_TRUE(d->music);
  EXPECT_FALSE(d->sound);
  EXPECT_TRUE(d->farewells.empty());
  EXPECT_EQ(d->stars, (std::vector<int32_t>{1, 0}));
  ASSERT_EQ(d->pendingPurchases.size(), 1u);
  EXPECT_EQ(d->pendingPurchases[0].productId, "p");
  EXPECT_EQ(d->pendingPurchases[0].clientPurchaseId, "");
}

// Negative coins become 0. In the items, a negative count becomes 0 and a missing second one
// becomes 5, so [-2] gives {0, 5}. Twenty trust values are cut to the first 16, which makes
// trust[15] equal 16.
TEST_F(SaveManagerTest, MigrationRepairsWhatMattersAndNothingElse) {
  const auto d = SaveManager::FromJson(
      R"({"version":0,"coins":-5,"items":[-2],"level":0,"trust":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->version, 1);
  EXPECT_EQ(d->coins, 0);
  EXPECT_EQ(d->items, (std::vector<int32_t>{0, 5}));
  EXPECT_EQ(d->level, 1);
  ASSERT_EQ(d->trust.size(), 16u);
  EXPECT_EQ(d->trust[15], 16);

  // The other direction: a short trust list is padded to 16 with its values kept. A level of 999
  // and 60 stars pass unchanged, since migration sets no upper limit on either.
  const auto e = SaveManager::FromJson(R"({"items":[7],"trust":[4],"level":999,"stars":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->items, (std::vector<int32_t>{7, 5}));
  EXPECT_EQ(e->trust[0], 4);
  EXPECT_EQ(e->trust.size(), 16u);
  EXPECT_EQ(e->level, 999);
  EXPECT_EQ(e->stars.size(), 60u);
}

TEST_F(SaveManagerTest, TextsTheMapperRefusesAreParseFailures) {
  // The large integers lie one past the 32-bit and 64-bit limits. The text with a zero byte needs
  // its length given: 11 bytes of valid object, the zero and 7 more make 19, while a plain C
  // string would end at the zero and parse. A single space fails with a message, unlike the empty
  // text tested below.
  const std::string texts[] = {
      "[]",
      "null",
      "{",
      R"({"coins":"12"})",
      R"({"coins":1.5})",
      R"({"coins":2147483648})",
      R"({"coins":-2147483649})",
      R"({"updatedAtUnixMs":9223372036854775808})",
      R"({"coins":1e400})",
      R"({"items":"3,5"})",
      R"({"sound":1})",
      R"({"farewells":[1]})",
      R"({"pendingPurchases":[{"rewards":[{"amount":"1"}]}]})",
      R"({"pendingRedeems":{"transactionKey":"k"}})",
      "{\"farewells\":[\"\xFF\"]}",
      std::string("{\"coins\":1}\0garbage", 19),
      " ",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Log::Capture capture;
    EXPECT_FALSE(SaveManager::FromJson(text));
    EXPECT_TRUE(capture.Has(Log::Level::Warning, "[Save] parse failed: "));
  }
  Log::Capture capture;
  const auto nested = SaveManager::FromJson(R"({"pendingPurchases":[{"rewards":[{"itemId":1,"amount":true}]}]})");
  EXPECT_FALSE(nested);
  // The message gives the full path with list indexes, so a bad value deep in a save can be found.
  EXPECT_TRUE(capture.Has("pendingPurchases[0].rewards[0].amount"));
}

// Empty text gives no record, like a parse failure, but logs nothing. The empty case of the
// fallback test below relies on this silence.
TEST_F(SaveManagerTest, EmptyTextIsNoRecordWithoutAMessage) {
  Log::Capture capture;
  EXPECT_FALSE(SaveManager::FromJson(""));
  EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(SaveManagerTest, LoadFallsBackToTheBackup) {
  SaveData good;
  good.coins = 321;
  const std::string goodText = SaveManager::ToJson(good);
  struct Case {
    const char* name;
    std::function<void()> breakMain;
    const char* message;  // expected warning, or nullptr for none
  };
  // The unreadable case must stay last: the folder it leaves at the main path is what the check
  // after the loop loads again.
  const Case cases[] = {
      {"missing", [] {}, nullptr},
      {"empty", [] { WriteText(SaveManager::PathMain(), ""); }, nullptr},
      {"corrupt", [] { WriteText(SaveManager::PathMain(), R"({"coins":12,"lev)"); }, "[Save] parse failed: "},
      {"truncated", [&] { WriteText(SaveManager::PathMain(), goodText.substr(0, goodText.size() / 2)); },
       "[Save] parse failed: "},
      {"unreadable", [] { fs::create_directory(SaveManager::PathMain()); },
       "[Save] read failed "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveManager::Reset();
    fs::remove_all(SaveManager::PathMain());
    WriteText(SaveManager::PathBackup(), goodText);
    WriteText(SaveManager::PathTemp(), R"({"coins":999})");  // never read
    c.breakMain();
    Log::Capture capture;
    // Each source has its own coins: 321 in the backup, 12 in the corrupt main and 999 in the
    // temporary file. The value alone shows which file was read.
    EXPECT_EQ(SaveManager::Data().coins, 321);
    if (c.message) {
      EXPECT_TRUE(capture.Has(Log::Level::Warning, c.message));
    } else {
      EXPECT_TRUE(capture.Entries().empty());
    }
  }
  // The read failure names the file.
  Log::Capture capture;
  SaveManager::Load();
  EXPECT_TRUE(capture.Has("[Save] read failed " + SaveManager::PathMain().string() + ": "));
}

TEST_F(SaveManagerTest, BothFilesUnusableStartOver) {
  WriteText(SaveManager::PathMain(), "garbage");
  WriteText(SaveManager::PathBackup(), "{\"coins\":");
  Log::Capture capture;
  EXPECT_EQ(SaveManager::Data(), SaveData());
}

TEST_F(SaveManagerTest, AFailedWriteLeavesBothFilesAndReportsTheError) {
  SaveManager::Data().coins = 1;
  ASSERT_TRUE(SaveManager::Save("a"));
  SaveManager::Data().coins = 2;
  ASSERT_TRUE(SaveManager::Save("b"));
  // Two saves were needed so that both files exist and differ before the write fails.
  const std::string main = ReadText(SaveManager::PathMain()), backup = ReadText(SaveManager::PathBackup());

  fs::create_directory(SaveManager::PathTemp());  // the temporary file cannot be created
  EventLog log;
  Log::Capture capture;
  SaveManager::Data().coins = 3;
  // One entry over the limit of 500. The trim runs before the write, so it stays in memory even
  // though the save fails.
  SaveManager::Data().grantedTransactions.assign(501, "k");
  EXPECT_FALSE(SaveManager::Save("c"));
  EXPECT_TRUE(capture.Has(Log::Level::Error, "[Save] write failed: "));
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(ReadText(SaveManager::PathMain()), main);
  EXPECT_EQ(ReadText(SaveManager::PathBackup()), backup);
  // The in-memory record keeps its changes, the trimmed ledger included.
  EXPECT_EQ(SaveManager::Data().coins, 3);
  EXPECT_EQ(SaveManager::Data().grantedTransactions.size(), 500u);

  // A stale temporary file is simply overwritten.
  fs::remove(SaveManager::PathTemp());
  // fs::remove cleared the folder above, so an ordinary leftover file now takes the temporary
  // name.
  WriteText(SaveManager::PathTemp(), "stale");
  EXPECT_TRUE(SaveManager::Save("d"));
  EXPECT_EQ(log.events, (std::vector<std::string>{"saved:d"}));
}

// A folder at the save's or the backup's name, or a full disk: the save fails, says why to
// WriteFailed listeners, leaves the files as they were, and the next save tries again.
TEST_F(SaveManagerTest, EveryFailedWriteIsReportedAndTheNextSaveRetries) {
  // Each obstacle is put in place only after two good saves, so there is a main file and a backup
  // to lose.
  const std::pair<const char*, std::function<void()>> obstacles[] = {
      {"the save's name is a folder", [] {
         fs::remove(SaveManager::PathMain());
         fs::create_directory(SaveManager::PathMain());
       }},
      {"the backup's name is a folder", [] {
         fs::remove(SaveManager::PathBackup());
         fs::create_directory(SaveManager::PathBackup());
       }},
      // Every write to the temporary file fails as on a full disk.
      {"the disk is full", [] { fs::create_symlink("/dev/full", SaveManager::PathTemp()); }},
  };
  for (const auto& [name, block] : obstacles) {
    SCOPED_TRACE(name);
    // Clears what the previous round left, so each obstacle starts from an empty set of files.
    for (const auto& path : {SaveManager::PathMain(), SaveManager::PathBackup(), SaveManager::PathTemp()})
      fs::remove_all(path);
    SaveManager::Reset();
    std::vector<std::string> failures;
    SaveManager::WriteFailed.Subscribe([&](const std::string& error) { failures.push_back(error); });
    SaveManager::Data().coins = 1;
    ASSERT_TRUE(SaveManager::Save("a"));
    ASSERT_TRUE(SaveManager::Save("a"));
    block();
    // A folder at a save's name counts as empty text, since it cannot be read as a file. The
    // snapshot is taken after the obstacle is placed, so it shows only what the failed save itself
    // changed.
    const auto files = [] {
      std::vector<std::string> texts;
      for (const auto& path : {SaveManager::PathMain(), SaveManager::PathBackup()})
        texts.push_back(fs::is_regular_file(path) ? ReadText(path) : "");
      return texts;
    };
    const auto before = files();
    SaveManager::Data().coins = 2;
    Log::Capture capture;
    EXPECT_FALSE(SaveManager::Save("b"));
    // One failed save must raise exactly one report, and the log line below must carry the same
    // error text.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0].empty());
    EXPECT_TRUE(capture.Has(Log::Level::Error, "[Save] write failed: " + failures[0]));
    EXPECT_EQ(files(), before);
    // Removes only the obstacle and leaves the regular files. The symlink needs its own check
    // because its target is not a folder; fs::remove deletes the link, not the device.
    for (const auto& path : {SaveManager::PathMain(), SaveManager::PathBackup(), SaveManager::PathTemp()})
      if (fs::is_directory(path) || fs::is_symlink(path)) fs::remove(path);
    EXPECT_TRUE(SaveManager::Save("c"));
    SaveManager::Reset();
    // The 2 was set before the failed save and never set again, so the record kept it in memory
    // and the retry wrote it.
    EXPECT_EQ(SaveManager::Data().coins, 2);
  }
}

TEST_F(SaveManagerTest, SaveWithoutARecordWritesNothing) {
  // HasData only looks and does not load, unlike Data(). Calling Data() here would create the
  // record this test needs to be absent.
  EXPECT_FALSE(SaveManager::HasData());
  EXPECT_FALSE(SaveManager::Save("x"));
  EXPECT_FALSE(fs::exists(SaveManager::PathMain()));
}

TEST_F(SaveManagerTest, LedgerIsTrimmedToTheNewest500AtEachSave) {
  for (int k = 0; k < 600; ++k) SaveManager::MarkTransactionGranted("key" + std::to_string(k));
  // A key already in the ledger and an empty key are both ignored, so the size stays at 600.
  // Marking does not trim; only a save does.
  SaveManager::MarkTransactionGranted("key5");
  SaveManager::MarkTransactionGranted("");
  EXPECT_EQ(SaveManager::Data().grantedTransactions.size(), 600u);
  EXPECT_TRUE(SaveManager::IsTransactionGranted("key0"));
  ASSERT_TRUE(SaveManager::Save("purchase"));
  const auto& ledger = SaveManager::Data().grantedTransactions;
  ASSERT_EQ(ledger.size(), 500u);
  // The oldest 100 of the 600 keys go, key0 to key99. A dropped key no longer counts as granted,
  // so the ledger remembers only the newest 500.
  EXPECT_EQ(ledger.front(), "key100");
  EXPECT_EQ(ledger.back(), "key599");
  EXPECT_FALSE(SaveManager::IsTransactionGranted("key99"));
  EXPECT_TRUE(SaveManager::IsTransactionGranted("key100"));
  EXPECT_FALSE(SaveManager::IsTransactionGranted(""));
}

TEST_F(SaveManagerTest, RecordWin) {
  struct Case {
    int32_t startLevel;
    std::vector<int32_t> startStars;
    int32_t level, stars;
    int32_t wantLevel;
    std::vector<int32_t> wantStars;
  };
  // Winning level n moves the player to n + 1 but never back: 3 won from 1 gives 4, while 2 won
  // from 10 stays at 10. Stars are stored at index n - 1, with zeros filling any gap, and only a
  // better result replaces the old one. Levels outside 1 to 50 change nothing.
  const Case cases[] = {
      {1, {}, 3, 1, 4, {0, 0, 1}},
      {50, {}, 50, 1, 51, std::vector<int32_t>(49, 0)},
      {10, {1, 1}, 2, 1, 10, {1, 1}},
      {10, {1, 3}, 2, 2, 10, {1, 3}},
      {10, {1, 1}, 2, 3, 10, {1, 3}},
      {1, {}, 0, 1, 1, {}},
      {1, {}, -4, 1, 1, {}},
      {1, {}, 51, 1, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "win of " << c.level << " from " << c.startLevel);
    SaveManager::Reset();
    SaveManager::Data().level = c.startLevel;
    SaveManager::Data().stars = c.startStars;
    SaveManager::RecordWin(c.level, c.stars);
    EXPECT_EQ(SaveManager::Data().level, c.wantLevel);
    auto want = c.wantStars;
    // The table holds only the 49 zeros before level 50; its own star is added here.
    if (c.level == 50) want.push_back(1);
    EXPECT_EQ(SaveManager::Data().stars, want);
  }
  // RecordWin changes the record in memory only, so the caller must save.
  EXPECT_FALSE(fs::exists(SaveManager::PathMain()));
}

TEST_F(SaveManagerTest, ReplaceAllMigratesWritesAndRaisesReplaced) {
  SaveManager::Load();
  EventLog log;
  SaveData next = SaveData::Zero();
  next.coins = 77;
  SaveManager::ReplaceAll(next, "cloud_apply", true);
  EXPECT_EQ(SaveManager::Data().coins, 77);
  EXPECT_EQ(SaveManager::Data().items, (std::vector<int32_t>{3, 5}));
  // The file is written before replaced is raised, so a Replaced listener that reads the disk
  // finds the new record there.
  EXPECT_EQ(log.events, (std::vector<std::string>{"saved:cloud_apply", "replaced"}));
  EXPECT_EQ(SaveManager::FromJson(ReadText(SaveManager::PathMain()))->coins, 77);

  next.coins = 78;
  // With false the record changes only in memory, so the file still holds 77.
  SaveManager::ReplaceAll(next, "cloud_apply", false);
  EXPECT_EQ(SaveManager::Data().coins, 78);
  EXPECT_EQ(SaveManager::FromJson(ReadText(SaveManager::PathMain()))->coins, 77);
}

TEST_F(SaveManagerTest, ResetLocalKeepsOnlyThePendingLists) {
  SaveData& d = SaveManager::Data();
  d.coins = 5000;
  d.level = 12;
  d.grantedTransactions = {"t1"};
  d.pendingPurchases.push_back({"cp", "acc", "p", {{1, 100}}, 1});
  d.pendingRedeems.push_back({"rk", "acc", "{}", 2});
  // d refers to the live record, which ResetLocal changes, so the expected lists must be copied
  // first.
  const auto purchases = d.pendingPurchases;
  const auto redeems = d.pendingRedeems;
  EventLog log;
  SaveManager::ResetLocal();
  SaveData want;
  want.pendingPurchases = purchases;
  want.pendingRedeems = redeems;
  // The reset saves by itself and the stamp cannot be known ahead, so it is taken from the result.
  // The comparison then covers the other fields, including the granted ledger, which must be gone.
  want.updatedAtUnixMs = SaveManager::Data().updatedAtUnixMs;
  EXPECT_EQ(SaveManager::Data(), want);
  EXPECT_EQ(log.events, (std::vector<std::string>{"saved:logout_reset", "replaced"}));
}

TEST_F(SaveManagerTest, HasProgressAndTrustOf) {
  // Each change is made alone on a new record, so a field left out of HasProgress fails under its
  // own name. Having less also counts: 199 coins, or 4 of the second item instead of 5.
  const std::vector<std::pair<const char*, std::function<void(SaveData&)>>> changes = {
      {"level", [](SaveData& d) { d.level = 2; }},
      {"stars", [](SaveData& d) { d.stars = {0}; }},
      {"runs", [](SaveData& d) { d.runsPlayed = 1; }},
      {"prologue", [](SaveData& d) { d.seenPrologue = true; }},
      {"tip", [](SaveData& d) { d.seenSealTip = true; }},
      {"coins", [](SaveData& d) { d.coins = 199; }},
      {"interludes", [](SaveData& d) { d.seenInterludes = {1}; }},
      {"riddles", [](SaveData& d) { d.riddlesSolved = {1}; }},
      {"farewells", [](SaveData& d) { d.farewells = {"x"}; }},
      {"endings", [](SaveData& d) { d.trustEndings = {1}; }},
      {"trust", [](SaveData& d) { d.trust[15] = 1; }},
      {"items", [](SaveData& d) { d.items[1] = 4; }},
      {"ledger", [](SaveData& d) { d.grantedTransactions = {"k"}; }},
      {"purchases", [](SaveData& d) { d.pendingPurchases.resize(1); }},
      {"redeems", [](SaveData& d) { d.pendingRedeems.resize(1); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    SaveData d;
    change(d);
    EXPECT_TRUE(d.HasProgress());
  }
  SaveData d;
  // Settings, the version and the stamp are not progress, even when they differ from a new
  // record's.
  d.sound = d.music = false;
  d.version = 3;
  d.updatedAtUnixMs = 5;
  EXPECT_FALSE(d.HasProgress());

  d.trust[2] = 7;
  EXPECT_EQ(d.TrustOf(2), 7);
  // An index outside 0 to 15 gives 0 and reads nothing, so callers need no check of their own.
  EXPECT_EQ(d.TrustOf(-1), 0);
  EXPECT_EQ(d.TrustOf(16), 0);
}

TEST_F(SaveManagerTest, TheEnvelopeMemberReader) {
  SaveData d;
  std::string error;
  ASSERT_TRUE(SaveJson::TryReadMember(R"({"schemaVersion":1,"save":{"coins":9}})", "save", d, error));
  EXPECT_EQ(d.coins, 9);
  // d began as a new record at level 1, so the 0 shows that absent fields are cleared, not left as
  // they were. A caller has to migrate the result before using it as a save.
  EXPECT_EQ(d.level, 0);  // not migrated
  EXPECT_FALSE(SaveJson::TryReadMember(R"({"schemaVersion":1})", "save", d, error));
  EXPECT_EQ(error, "save: missing");
  EXPECT_FALSE(SaveJson::TryReadMember(R"({"save":{"coins":"x"}})", "save", d, error));
  // The path in the error starts with the member's name, so it points into the whole envelope.
  EXPECT_EQ(error, "save.coins: expected a 32-bit integer");
}

}  // namespace

// The host makes a save durable (the browser writes it to IndexedDB) once its rename has
// committed it, and never for a write that failed.
TEST_F(SaveManagerTest, OnlyACompletedSaveIsHandedToTheHost) {
  int persisted = 0;
  // The hook holds a reference to the local counter and must be cleared before the test ends. The
  // checks here are EXPECT for that reason of order: a failed ASSERT would return before the last
  // line clears it.
  Paths::SetPersistedHook([&] { ++persisted; });
  SaveManager::Reset();
  SaveManager::Data().coins = 1;
  EXPECT_TRUE(SaveManager::Save("a"));
  EXPECT_EQ(persisted, 1);
  fs::remove(SaveManager::PathMain());
  // A folder at the main path makes the next save fail, and the count must then stay at 1.
  fs::create_directory(SaveManager::PathMain());
  {
    Log::Capture capture;
    EXPECT_FALSE(SaveManager::Save("b"));
  }
  EXPECT_EQ(persisted, 1);
  Paths::SetPersistedHook(nullptr);
}
