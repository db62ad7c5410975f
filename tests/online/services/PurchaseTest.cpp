// Purchases through the real stand-in, bridge and dispatcher: every interruption ends in exactly
// one grant after the next start, and nothing (duplicates, late or foreign events, hostile
// payloads) grants twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/Log.h"
#include "hostsdk/HostSdk.h"
#include "online/PurchaseService.h"
#include "online/SdkPayload.h"
#include "online/sdk/PurchaseResult.h"
#include "online/SdkAccount.h"
#include "online/StoreCatalogService.h"
#include "online/sdk/SdkEvents.h"
#include "save/SaveManager.h"
#include "tests/online/support/ServicesWorld.h"

namespace {

constexpr const char* Small = "moonlitjars.coins.small";  // 500 coins

bool JournalHas(const std::string& fragment) {
  for (const auto& line : HostSdk::Journal())
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

class Purchases : public OnlineTest::ServicesWorld {
 protected:
  void SetUp() override {
    ServicesWorld::SetUp();
    StoreCatalogService::LoadLocal();
  }
  void Buy(const char* productId = Small) {
    const auto* product = StoreCatalogService::Current().Find(productId);
    ASSERT_NE(product, nullptr);
    PurchaseService::Buy(*product);
  }
  bool Granted() const { return !SaveManager::Data().grantedTransactions.empty(); }
  // A full restart on the shipped switches-free configuration.
  void RestartClean() {
    CrashProcess();
    ServeConfig(Config());
    StoreCatalogService::LoadLocal();
    Relaunch();
  }
  // Frames long enough for a redelivered order to be handled.
  void Settle() { PumpFor(60); }
  std::string VerifiedPayload(const std::string& cpid, const std::string& key, const std::string& reward) {
    return "{\"transactionKey\":\"" + key + "\",\"authorityMode\":\"DIRECT_GAMECENTER\",\"clientPurchaseId\":\"" + cpid +
           "\",\"productId\":\"" + Small + "\",\"rewardJson\":\"" + reward + "\"}";
  }
};

TEST_F(Purchases, AForegroundPurchaseGrantsOnceAndFinishes) {
  LaunchReady();
  Log::Capture log;
  Buy();
  EXPECT_TRUE(PurchaseService::Busy());
  EXPECT_EQ(PendingPurchases(), 1u);  // on disk before the payment started
  ASSERT_TRUE(PumpUntil([&] { return Granted(); }));
  EXPECT_EQ(Coins(), 700);
  EXPECT_EQ(PendingPurchases(), 0u);
  EXPECT_FALSE(PurchaseService::Busy());
  EXPECT_EQ(shell->Texts("purchase"), (std::vector<std::string>{PurchaseService::TextSuccess}));
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Purchase] reward source=server 1x500"));
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Purchase] verified moonlitjars.coins.small granted=True foreground=True"));
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseFinished") == 1; }));
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Purchase] finished localHandled=True state=consumed"));

  RestartClean();
  Settle();
  EXPECT_EQ(Coins(), 700);
}

TEST_F(Purchases, APurchaseInterruptedAnywhereEndsInExactlyOneGrantAfterTheNextStart) {
  struct Case {
    const char* where;
    const char* switches;      // how the first run is cut short
    const char* reachedFirst;  // journal line that shows the first run got that far
    int coinsAtCrash;
  };
  const Case cases[] = {
      // The payment goes through while the game is gone.
      {"after the snapshot was saved", R"({"startConsumablePurchase":{"delayMs":60000}})", "event:PaymentUiStateChanged", 200},
      // The verification never reaches the game.
      {"after payment", R"({"PurchaseVerified":{"timeout":true}})", "dropped:PurchaseVerified", 200},
      // The grant is on disk but the order is never closed.
      {"after the grant, before Finish", R"({"finishPurchase":{"timeout":true}})", "swallowed:finishPurchase", 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    CrashProcess();
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    HostSdk::ClearJournal();
    ServeConfig(Config(c.switches));
    StoreCatalogService::LoadLocal();
    Relaunch();
    Buy();
    ASSERT_EQ(PendingPurchases(), 1u);  // on disk before any money moves
    ASSERT_TRUE(PumpUntil([&] { return HostSdk::JournalCount(c.reachedFirst) == 1; }));
    EXPECT_EQ(Coins(), c.coinsAtCrash);

    RestartClean();
    ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseFinished") == 1; }));
    EXPECT_EQ(Coins(), 700);
    EXPECT_EQ(PendingPurchases(), 0u);
    EXPECT_EQ(SaveManager::Data().grantedTransactions.size(), 1u);
    EXPECT_TRUE(shell->Texts("purchase").empty());  // recovery is silent

    RestartClean();  // the order is closed: nothing comes again
    Settle();
    EXPECT_EQ(Coins(), 700);
  }
}

TEST_F(Purchases, AGrantWhoseWriteFailsKeepsTheOrderOpenUntilItIsOnDisk) {
  LaunchReady();
  Log::Capture log;
  Buy();
  ASSERT_EQ(PendingPurchases(), 1u);
  std::filesystem::create_directory(SaveManager::PathTemp());  // every later write fails
  ASSERT_TRUE(PumpUntil([&] { return Granted(); }));
  EXPECT_EQ(Coins(), 700);  // granted in memory, and the player is told so
  EXPECT_EQ(shell->Texts("purchase"), (std::vector<std::string>{PurchaseService::TextSuccess}));
  EXPECT_TRUE(log.Has(Log::Level::Error, "not written, order kept for recovery"));
  // The stand-in's journal sees the event before the game has handled it.
  ASSERT_TRUE(PumpUntil([&] { return log.Has(Log::Level::Info, "[Purchase] finished localHandled=False"); }));

  // Killed before any save got through: the disk still holds only the snapshot.
  std::filesystem::remove(SaveManager::PathTemp());
  RestartClean();
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseFinished") == 2; }));
  EXPECT_EQ(Coins(), 700);
  EXPECT_EQ(PendingPurchases(), 0u);
  EXPECT_EQ(SaveManager::Data().grantedTransactions.size(), 1u);

  RestartClean();  // now closed as consumed: nothing comes again
  Settle();
  EXPECT_EQ(Coins(), 700);
}

TEST_F(Purchases, DuplicateLateAndOutOfOrderEventsGrantNothingMore) {
  LaunchReady();
  Buy();
  ASSERT_TRUE(PumpUntil([&] { return Granted(); }));
  const std::string key = SaveManager::Data().grantedTransactions.front();
  const std::string verified = [] {
    for (const auto& line : HostSdk::Journal())
      if (line.rfind("event:PurchaseVerified ", 0) == 0) return line.substr(23);
    return std::string();
  }();
  ASSERT_FALSE(verified.empty());
  const std::string cpid = KestrelSDK::PurchaseResult::Parse(verified).TransactionKey.empty()
                               ? std::string()
                               : SdkPayload::Str(SdkPayload::Parse(verified), "clientPurchaseId");
  const size_t toasts = shell->toasts.size();
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchaseVerified, verified);  // duplicate
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchaseVerified,
                        VerifiedPayload("someone-else", key, "{\\\"1\\\":900}"));  // same key, other id
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchasePending, "{\"clientPurchaseId\":\"" + cpid + "\"}");
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PaymentUiStateChanged, "{\"visible\":true}");  // out of order
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PaymentUiStateChanged, "{\"visible\":false}");
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PaymentUiStateChanged {\"visible\":false}") >= 2; }));
  Settle();
  EXPECT_EQ(Coins(), 700);
  EXPECT_EQ(shell->toasts.size(), toasts);  // background duplicates are silent
  EXPECT_FALSE(PurchaseService::Busy());

  // A late cancellation and start failure for the granted purchase take nothing back and grant
  // nothing (a cancellation still says so).
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchaseCanceled, "{\"clientPurchaseId\":\"" + cpid + "\"}");
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchaseStartFailed,
                        "{\"clientPurchaseId\":\"" + cpid + "\",\"errorCode\":\"AUTH_NETWORK\"}");
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseStartFailed") == 1; }));
  Settle();
  EXPECT_EQ(Coins(), 700);
  EXPECT_EQ(SaveManager::Data().grantedTransactions.size(), 1u);
  const auto texts = shell->Texts("purchase");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), PurchaseService::TextSuccess), 1);
}

TEST_F(Purchases, AVerificationForAnotherAccountOrWithoutSnapshotGrantsNothingAndKeepsTheOrder) {
  // No upload before the crash: a cloud copy holding the snapshot would bring it back at the
  // next start, however loaded the machine.
  ServeConfig(Config(R"({"PurchaseVerified":{"timeout":true}})", R"({"cloud":{"dirtyDelayMs":600000}})"));
  LaunchReady();
  Buy();
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("dropped:PurchaseVerified") == 1; }));

  // The snapshot is lost (another device's cloud copy, say): the order must stay open.
  CrashProcess();
  SaveManager::Load();
  SaveManager::Data().pendingPurchases.clear();
  SaveManager::Save("test");
  ServeConfig(Config());
  Log::Capture log;
  Relaunch();
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseFinished") == 1; }));
  EXPECT_EQ(Coins(), 200);
  EXPECT_TRUE(log.Has(Log::Level::Error, "[Purchase] no matching snapshot for moonlitjars.coins.small, order kept for recovery"));
  EXPECT_EQ(HostSdk::JournalCount("event:PurchaseFinished {\"transactionKey\""), 1u);
  EXPECT_TRUE(JournalHas("kept_for_recovery"));

  // A snapshot of account A, verified while B is signed in: kept, nothing granted.
  HostSdk::ClearJournal();
  SaveManager::Data().pendingPurchases.push_back({"cpA", "account-A", Small, {{1, 500}}, 1});
  SaveManager::Save("test");
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchaseVerified, VerifiedPayload("cpA", "txnA", ""));
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseFinished") == 1; }));
  EXPECT_EQ(Coins(), 200);
  EXPECT_EQ(PendingPurchases(), 1u);
}

TEST_F(Purchases, ServerRewardWinsAndAnEmptyOneFallsBackToTheSnapshot) {
  LaunchReady();
  SaveManager::Data().pendingPurchases.push_back({"cp1", SdkAccount::UserId, Small, {{1, 500}}, 1});
  SaveManager::Data().pendingPurchases.push_back({"cp2", SdkAccount::UserId, Small, {{1, 500}}, 1});
  SaveManager::Save("test");
  Log::Capture log;
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchaseVerified, VerifiedPayload("cp1", "t1", "{\\\"rewards\\\":{\\\"1\\\":600}}"));
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchaseVerified, VerifiedPayload("cp2", "t2", ""));
  ASSERT_TRUE(PumpUntil([] { return SaveManager::Data().grantedTransactions.size() == 2; }));
  EXPECT_EQ(Coins(), 200 + 600 + 500);
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Purchase] server reward empty, using store snapshot 1x500"));
}

TEST_F(Purchases, AnUnexpectedAuthorityGrantsNothingAndKeepsTheSnapshot) {
  ServeConfig(Config(R"({"startConsumablePurchase":{"authorityMode":"SERVER"}})"));
  LaunchReady();
  Log::Capture log;
  Buy();
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseFinished") == 1; }));
  EXPECT_EQ(Coins(), 200);
  EXPECT_EQ(PendingPurchases(), 1u);
  EXPECT_TRUE(log.Has(Log::Level::Error, "[Purchase] unexpected authorityMode SERVER, order kept"));
  EXPECT_EQ(shell->Texts("purchase"), (std::vector<std::string>{PurchaseService::TextPaymentError}));
  EXPECT_TRUE(JournalHas("kept_for_recovery"));
}

// The stand-in cannot store the order (its disk is full): no payment starts, and the player is
// told so; the snapshot goes with it, since no money moved.
TEST_F(Purchases, APaymentWhoseOrderCannotBeStoredNeverStarts) {
  LaunchReady();
  std::filesystem::create_symlink("/dev/full", dataDir / "kessdk_direct" / "orders.json.tmp");
  Buy();
  EXPECT_FALSE(PurchaseService::Busy());
  EXPECT_EQ(PendingPurchases(), 0u);
  EXPECT_EQ(shell->Texts("purchase"), (std::vector<std::string>{PurchaseService::TextUnableToStart}));
  Settle();
  EXPECT_EQ(HostSdk::JournalCount("event:PurchaseStarted"), 0u);
  EXPECT_EQ(Coins(), 200);
}

TEST_F(Purchases, StartFailuresAndOtherOutcomes) {
  struct Case {
    const char* switches;
    size_t snapshotsLeft;
    std::vector<std::string> toasts;
  };
  const Case cases[] = {
      {R"({"startConsumablePurchase":{"fail":"AUTH_NETWORK"}})", 0, {PurchaseService::TextUnableToStart}},
      {R"({"startConsumablePurchase":{"fail":"USER_CANCELED"}})", 0, {PurchaseService::TextCanceled}},
      {R"({"startConsumablePurchase":{"fail":"BILLING_FAILED","billingResponseCode":"6"}})", 1, {PurchaseService::TextPaymentError}},
      {R"({"startConsumablePurchase":{"outcome":"pending"}})", 1, {PurchaseService::TextPaymentError}},
      {R"({"startConsumablePurchase":{"outcome":"canceled"}})", 0, {PurchaseService::TextCanceled}},
      {R"({"startConsumablePurchase":{"throw":true}})", 0, {PurchaseService::TextUnableToStart}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    CrashProcess();
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    ServeConfig(Config(c.switches));
    StoreCatalogService::LoadLocal();
    Relaunch();
    Buy();
    ASSERT_TRUE(PumpUntil([] { return !PurchaseService::Busy(); }));
    Settle();
    EXPECT_EQ(PendingPurchases(), c.snapshotsLeft);
    EXPECT_EQ(shell->Texts("purchase"), c.toasts);
    EXPECT_EQ(Coins(), 200);
  }
}

TEST_F(Purchases, ABillingFailureOfABackgroundPurchaseKeepsTheSnapshotSilently) {
  LaunchReady();
  SaveManager::Data().pendingPurchases.push_back({"bg", SdkAccount::UserId, Small, {{1, 500}}, 1});
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchaseStartFailed,
                        R"({"clientPurchaseId":"bg","errorCode":"AUTH_NETWORK","billingResponseCode":"3"})");
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseStartFailed") == 1; }));
  Frame();
  EXPECT_EQ(PendingPurchases(), 1u);
  EXPECT_TRUE(shell->toasts.empty());
}

TEST_F(Purchases, BuyingWhileBusyOrNotReadyWritesNothing) {
  Buy();  // no backend yet
  EXPECT_EQ(shell->Texts("purchase"), (std::vector<std::string>{PurchaseService::TextUnableToStart}));
  ServeConfig(Config(R"({"startConsumablePurchase":{"delayMs":60000}})"));
  LaunchReady();
  Buy();
  ASSERT_TRUE(PurchaseService::Busy());
  EXPECT_FALSE(PurchaseService::CanPurchase());
  int saves = 0;
  SaveManager::Saved.Subscribe([&](const std::string&) { ++saves; });
  Buy();
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(PendingPurchases(), 1u);
  EXPECT_EQ(shell->Texts("purchase").back(), PurchaseService::TextUnableToStart);
  PurchaseService::ResetForColdStart();  // log-out: started and Busy go, the snapshot stays
  EXPECT_FALSE(PurchaseService::Busy());
  EXPECT_EQ(PendingPurchases(), 1u);
}

TEST_F(Purchases, HostilePayloadsNeverCrashAndNeverGrant) {
  LaunchReady();
  SaveManager::Data().pendingPurchases.push_back({"cp", SdkAccount::UserId, Small, {{1, 500}}, 1});
  const std::string hostile[] = {
      "not json",
      "[]",
      "{\"transactionKey\":12,\"authorityMode\":\"DIRECT_GAMECENTER\",\"clientPurchaseId\":\"cp\",\"productId\":\"other\"}",
      "{\"transactionKey\":\"k\",\"authorityMode\":\"DIRECT_GAMECENTER\",\"clientPurchaseId\":\"cp\",\"productId\":\"other\"}",
      "{\"transactionKey\":\"\",\"authorityMode\":\"DIRECT_GAMECENTER\",\"clientPurchaseId\":\"cp\"}",
      "{\"transactionKey\":\"" + std::string(1 << 20, 'k') + "\",\"authorityMode\":true}",
      std::string(300000, '['),
      "{\"a\":\"\xff\xfe\xfd\"}",
  };
  for (const std::string& payload : hostile) HostSdk::SendRawEvent(KestrelSDK::SdkEvents::PurchaseVerified, payload);
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:PurchaseVerified") == 8; }));
  Settle();
  EXPECT_EQ(Coins(), 200);
  EXPECT_EQ(PendingPurchases(), 1u);
  EXPECT_TRUE(SaveManager::Data().grantedTransactions.empty());
}

}  // namespace
