// The cloud snapshot with the real stand-in: upload requests by save reason, the reason held
// during start-up, and an apply that keeps this device's pending work and is never sent back.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Errors.h"
#include "engine/Log.h"
#include "hostsdk/HostSdk.h"
#include "online/CloudSave.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "save/SaveManager.h"
#include "tests/online/support/ServicesWorld.h"

namespace {

class Cloud : public OnlineTest::ServicesWorld {};

TEST_F(Cloud, SaveReasonsDecideBetweenDirtyAndAtOnce) {
  LaunchReady();
  // Start-up may leave calls of its own in the journal; clearing it makes the counts below belong
  // to these three saves.
  HostSdk::ClearJournal();
  SaveManager::Save("hint");
  SaveManager::Save("purchase");
  SaveManager::Save("redeem");
  EXPECT_EQ(HostSdk::JournalCount("call:markCloudDirty hint"), 1u);
  EXPECT_EQ(HostSdk::JournalCount("call:saveCloudNow purchase"), 1u);
  EXPECT_EQ(HostSdk::JournalCount("call:saveCloudNow redeem"), 1u);
  // Purchase and redeem each upload at once, so at least two uploads are expected; one more for
  // the dirty mark would do no harm.
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:CloudSyncStateChanged {\"state\":\"uploaded\"") >= 2; }));
  // Once the uploads are through, the SDK's remote copy has to match a snapshot built from the
  // current save, so no save was left out.
  EXPECT_EQ(KestrelSDK::KestrelSdkEngine::GetCachedRemoteSnapshot(), CloudSave::BuildSnapshot());
}

TEST_F(Cloud, DuringStartUpTheFirstReasonIsHeldAPurchaseReplacesItAndReadySendsIt) {
  // The delay keeps the bootstrap open long enough for the saves below to fall into start-up.
  ServeConfig(Config(R"({"bootstrap":{"delayMs":150}})"));
  Launch();
  ASSERT_TRUE(PumpUntil([] { return SdkBootstrap::IsStarting; }));
  SaveManager::Save("hint");
  SaveManager::Save("level_win");
  // One reason is held at a time. An ordinary one does not displace another, so "hint" survives
  // "level_win".
  EXPECT_EQ(CloudSave::PendingReason().value_or(""), "hint");
  SaveManager::Save("purchase");
  SaveManager::Save("undo");
  // A purchase takes the place of "hint", and the later "undo" cannot push it out again.
  EXPECT_EQ(CloudSave::PendingReason().value_or(""), "purchase");
  EXPECT_EQ(HostSdk::JournalCount("call:saveCloudNow"), 0u);
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady; }));
  EXPECT_FALSE(CloudSave::PendingReason().has_value());
  // Becoming ready empties the held reason with a single call; the displaced "hint" is never sent
  // as a dirty mark.
  EXPECT_EQ(HostSdk::JournalCount("call:saveCloudNow purchase"), 1u);
  EXPECT_EQ(HostSdk::JournalCount("call:markCloudDirty"), 0u);
}

TEST_F(Cloud, SavesBeforeTheStartAreDroppedAndLogOutDropsAHeldReason) {
  SaveManager::Save("hint");  // nothing is starting yet
  EXPECT_FALSE(CloudSave::PendingReason().has_value());
  // The bootstrap does not answer, so the start stays unfinished and the reason remains held until
  // Reset drops it.
  ServeConfig(Config(R"({"bootstrap":{"timeout":true}})"));
  Launch();
  ASSERT_TRUE(PumpUntil([] { return SdkBootstrap::IsStarting; }));
  SaveManager::Save("redeem");
  EXPECT_TRUE(CloudSave::PendingReason().has_value());
  CloudSave::Reset();
  EXPECT_FALSE(CloudSave::PendingReason().has_value());
}

TEST_F(Cloud, AnApplyKeepsLocalPendingWorkAndIsNeverSentBack) {
  // Device one makes progress that reaches the cloud.
  LaunchReady();
  // Copied out now, because the purchase added on device two must belong to the same account.
  const std::string account = SdkAccount::UserId;
  SaveManager::Data().level = 9;
  // The receipt's owner is "elsewhere", not the signed-in account, so the replay at ready leaves
  // it pending and the merge can be seen.
  SaveManager::Data().pendingRedeems.push_back({"shared", "elsewhere", "{\"coins\":1}", 1});
  SaveManager::Data().grantedTransactions.push_back("cloud-ledger");
  SaveManager::Save("purchase");
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:CloudSyncStateChanged {\"state\":\"uploaded\"") >= 1; }));

  // Device two: the same account, a fresh save with its own pending work.
  CrashProcess();
  // Main file and backup both have to go, or Load could bring back device one's progress.
  std::filesystem::remove(SaveManager::PathMain());
  std::filesystem::remove(SaveManager::PathBackup());
  SaveManager::Load();
  SaveManager::Data().pendingPurchases.push_back({"local-cp", account, "p", {{1, 500}}, 1});
  // Has the same key as the receipt in the cloud and differs only in its last field, so the merge
  // must recognise it by key.
  SaveManager::Data().pendingRedeems.push_back({"shared", "elsewhere", "{\"coins\":1}", 2});
  SaveManager::Data().pendingRedeems.push_back({"local-rk", "elsewhere", "{\"coins\":1}", 3});
  SaveManager::Save("test");
  // Makes the bootstrap prefer the cloud copy, which sets off the apply under test.
  ServeConfig(Config("{}", R"({"cloud":{"onBootstrap":"preferRemote"}})"));
  HostSdk::ClearJournal();
  int replaced = 0;
  SaveManager::Replaced.Subscribe([&] { ++replaced; });
  Log::Capture log;
  Launch();
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady; }));
  EXPECT_EQ(replaced, 1);
  const SaveData& now = SaveManager::Data();
  // Level and ledger come from the cloud, as the fresh local save had neither.
  EXPECT_EQ(now.level, 9);
  EXPECT_EQ(now.grantedTransactions, (std::vector<std::string>{"cloud-ledger"}));
  ASSERT_EQ(now.pendingPurchases.size(), 1u);
  EXPECT_EQ(now.pendingPurchases[0].clientPurchaseId, "local-cp");
  std::vector<std::string> receipts;
  for (const auto& r : now.pendingRedeems) receipts.push_back(r.transactionKey);
  // Cloud receipts come first, then those known only locally. "shared" is on both sides but listed
  // once.
  EXPECT_EQ(receipts, (std::vector<std::string>{"shared", "local-rk"}));
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Cloud] snapshot applied, bytes="));
  EXPECT_FALSE(CloudSave::Applying());
  // Leaves time for a delayed upload to show itself. The apply changes the save, and sending that
  // back would only return to the cloud what just came from it.
  PumpFor(60);
  EXPECT_EQ(HostSdk::JournalCount("call:saveCloudNow"), 0u);
  EXPECT_EQ(HostSdk::JournalCount("call:markCloudDirty"), 0u);
  // And it is on disk.
  SaveManager::Load();
  EXPECT_EQ(SaveManager::Data().level, 9);
}

TEST_F(Cloud, ABadEnvelopeLeavesTheLocalRecordUntouched) {
  // A value unlike the default, so a record that was reset or half replaced would differ from the
  // text taken next.
  SaveManager::Data().coins = 321;
  const std::string before = SaveManager::ToJson();
  // Three ways to be bad: a schema version that is not accepted, text that is not JSON, and a
  // right version whose items have the wrong type. The last one fails only once the save itself is
  // read.
  for (const std::string& bad : {std::string("{\"schemaVersion\":3,\"save\":{}}"), std::string("nope"),
                                 std::string("{\"schemaVersion\":1,\"save\":{\"items\":{}}}")}) {
    EXPECT_THROW(CloudSave::ApplySnapshot(bad), FormatError) << bad;
    EXPECT_EQ(SaveManager::ToJson(), before);
    // The applying flag has to be lowered on the throwing path too, not just after a successful
    // apply.
    EXPECT_FALSE(CloudSave::Applying());
  }
}

}  // namespace
