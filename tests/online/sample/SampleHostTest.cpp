// The SDK's sample host on the real stand-in: configuration, idempotent grants, the snapshot of
// its preference-store game state, and store product registration.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/prefs/PlayerPrefs.h"
#include "hostsdk/HostSdk.h"
#include "online/sample/SampleEngineBootstrap.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "online/sdk/SdkEvents.h"
#include "tests/online/support/OnlineWorld.h"

using namespace KestrelSDK;
using namespace KestrelSDK::Samples;

namespace {

// The sample keeps its coins, progress and processed keys in the preference store, so the store is
// emptied before and after each test.
class SampleHost : public OnlineTest::OnlineWorld {
 protected:
  void SetUp() override {
    OnlineWorld::SetUp();
    PlayerPrefs::Reset();
  }
  void TearDown() override {
    OnlineWorld::TearDown();
    PlayerPrefs::Reset();
  }
  // Waits for a count of exactly one, so the journal must hold no BootstrapReady beforehand. The
  // check is an EXPECT because a fatal ASSERT can't be used in a function that returns a value.
  SampleEngineBootstrap* Start() {
    Node* node = Node::Create("SampleHost");
    auto* host = node->AddComponent<SampleEngineBootstrap>();
    EXPECT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:BootstrapReady") == 1; }));
    Frame();
    return host;
  }
};

TEST_F(SampleHost, BaselineSnapshotHasTheDocumentedShape) {
  SampleSnapshotProvider provider;
  // With an empty store the defaults show, such as 120 coins and level 3. Comparing the whole text
  // also pins the member order.
  EXPECT_EQ(provider.BuildSnapshot(),
            "{\"schemaVersion\":1,\"progress\":{\"curLevel\":3,\"maxLevel\":3,\"tutorialStep\":5,\"currentSkinIndex\":0},"
            "\"flags\":{\"noAds\":false,\"itemUnlockStates\":{\"skin_a\":true},\"skinStates\":{\"skin_a\":2}},"
            "\"wallet\":{\"coins\":120,\"itemCounts\":{\"booster_1\":2},\"savedAt\":0},"
            "\"processedTransactions\":[],\"processedGrants\":[]}");
  // The same argument gives true once rewards have been applied, as the next test shows, so the
  // stored state decides the answer.
  EXPECT_FALSE(provider.HasPersistableData("{}"));
}

TEST_F(SampleHost, DirectRewardsAreGrantedOncePerKey) {
  SampleSnapshotProvider provider;
  EXPECT_FALSE(provider.ApplyDirectReward("", "{\"gold\":10}"));
  // The fraction is dropped: 10.9 adds 10, so 120 becomes 130. The repeat of t1 below also returns
  // true, as already handled, but adds nothing.
  EXPECT_TRUE(provider.ApplyDirectReward("t1", "{\"gold\":10.9}"));
  EXPECT_TRUE(provider.ApplyDirectReward("t1", "{\"gold\":10}"));
  EXPECT_EQ(SampleSnapshotProvider::GetInt("coins", 120), 130);
  EXPECT_GT(SampleSnapshotProvider::SavedAt(), 0);
  EXPECT_TRUE(provider.ApplyDirectReward("t2", "{\"rewards\":{\"1\":5}}"));  // no gold: still processed
  EXPECT_TRUE(provider.ApplyDirectReward("t3", "not json"));
  EXPECT_EQ(SampleSnapshotProvider::GetInt("coins", 120), 130);
  EXPECT_EQ(SampleSnapshotProvider::GetList(SampleSnapshotProvider::KeyTransactions),
            (std::vector<std::string>{"t1", "t2", "t3"}));
  EXPECT_TRUE(provider.HasPersistableData("{}"));
}

TEST_F(SampleHost, ApplyCopiesEveryMemberBack) {
  SampleSnapshotProvider provider;
  // Usual values are mixed with awkward ones: a fractional level, coins beyond the int range, an
  // empty and a repeated transaction, and a string where the grant list belongs. None makes the
  // call throw.
  provider.ApplySnapshot(
      R"({"progress":{"curLevel":9.7,"maxLevel":12},"flags":{"noAds":true,"itemUnlockStates":{"skin_a":false}},)"
      R"("wallet":{"coins":1e12,"savedAt":1234},"processedTransactions":["a","","a","b\"q"],"processedGrants":"x"})");
  EXPECT_EQ(SampleSnapshotProvider::GetInt("curLevel", 3), 9);
  EXPECT_EQ(SampleSnapshotProvider::GetInt("maxLevel", 3), 12);
  EXPECT_EQ(SampleSnapshotProvider::GetInt("noAds", 0), 1);
  EXPECT_EQ(SampleSnapshotProvider::GetInt("skinAUnlocked", 1), 0);
  // 1e12 does not fit an int, so it is held at the largest one.
  EXPECT_EQ(SampleSnapshotProvider::GetInt("coins", 120), 2147483647);
  EXPECT_EQ(SampleSnapshotProvider::SavedAt(), 1234);
  EXPECT_EQ(SampleSnapshotProvider::GetInt("tutorialStep", 5), 5);  // absent: unchanged
  const std::string built = provider.BuildSnapshot();
  // The empty entry and the second a are dropped, the order is kept, and the quote in the last
  // entry is escaped again.
  EXPECT_NE(built.find("\"processedTransactions\":[\"a\",\"b\\\"q\"]"), std::string::npos) << built;
  EXPECT_THROW(provider.ApplySnapshot("[1]"), std::runtime_error);
}

TEST_F(SampleHost, PurchasesThroughTheStandInAreGrantedAndARepeatOnlyFinishes) {
  Log::Capture log;
  Start();
  EXPECT_TRUE(log.Has(Log::Level::Info, "[KestrelSDK] ready: local-"));
  ASSERT_TRUE(KestrelSdkEngine::StartConsumablePurchase("moonlitjars.coins.small", "sample-1"));
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseFinished") == 1; }));
  EXPECT_TRUE(log.Has(Log::Level::Info, "[KestrelSDK] grant reward handled=True: {\"rewards\":{\"1\":500}}"));
  EXPECT_EQ(HostSdk::JournalCount("call:saveCloudNow purchase_result"), 1u);
  std::string verified;
  // The prefix, with its trailing space, is 23 characters long, so substr(23) leaves just the
  // payload. The last match wins.
  for (const auto& line : HostSdk::Journal())
    if (line.rfind("event:PurchaseVerified ", 0) == 0) verified = line.substr(23);
  // Replays the same verified purchase. The counts below show a second finishPurchase but still a
  // single cloud save, so the repeat is closed without being granted.
  HostSdk::SendRawEvent(SdkEvents::PurchaseVerified, verified);
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseFinished") == 2; }));
  EXPECT_EQ(HostSdk::JournalCount("call:finishPurchase"), 2u);
  EXPECT_EQ(HostSdk::JournalCount("call:saveCloudNow"), 1u);
}

TEST_F(SampleHost, ProductRegistrationRejectsUnknownKinds) {
  Start();
  Log::Capture log;
  // One unknown kind refuses the whole list, so the valid product a is not registered either.
  EXPECT_FALSE(SampleEngineBootstrap::RegisterConsumableProductsFromCatalog(
      R"({"products":[{"productId":"a","productKind":"consumable"},{"productId":"b","productKind":"bundle"}]})"));
  EXPECT_TRUE(log.Has(Log::Level::Warning,
                      "[KestrelSDK] store snapshot rejected; keeping the previous catalog: invalid store product entry"));
  EXPECT_EQ(HostSdk::JournalCount("call:registerConsumableProducts"), 0u);
  EXPECT_TRUE(SampleEngineBootstrap::RegisterConsumableProductsFromCatalog(""));
  EXPECT_TRUE(SampleEngineBootstrap::ApplyStoreCatalogSnapshot(
      R"({"products":[{"productId":"a","productKind":"consumable"},{"productId":"c","productKind":"non_consumable"},)"
      R"({"productId":"d","productKind":"consumable","enabled":false}]})",
      ""));
  EXPECT_EQ(PlayerPrefs::GetString(SampleEngineBootstrap::StoreCatalogCacheKey).substr(0, 12), "{\"products\":");
  EXPECT_TRUE(SampleEngineBootstrap::ApplyStoreCatalogSnapshot("not json", ""));  // the stored one
  // The refused list added none, so all three registrations come from the accepted calls above.
  EXPECT_EQ(HostSdk::JournalCount("call:registerConsumableProducts"), 3u);
  EXPECT_FALSE(SampleEngineBootstrap::IsStoreCatalogJson("  "));
  EXPECT_FALSE(SampleEngineBootstrap::IsStoreCatalogJson("{\"products\":{}}"));
}

TEST_F(SampleHost, LogOutSignsOutAndStartsAgain) {
  auto* host = Start();
  // Start already left one BootstrapReady in the journal; without this the wait below would be met
  // before the host had started again.
  HostSdk::ClearJournal();
  host->RequestLogout();
  EXPECT_FALSE(KestrelSdkEngine::IsInitialized());
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:BootstrapReady") == 1; }));
}

}  // namespace
