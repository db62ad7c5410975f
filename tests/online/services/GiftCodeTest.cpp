// Gift codes through the real stand-in: one toast per answer, one grant per code, receipts
// replayed after a crash, answers for a previous account dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/tween/Tweens.h"
#include "hostsdk/HostSdk.h"
#include "online/GiftCodeService.h"
#include "online/SdkAccount.h"
#include "online/sdk/SdkEvents.h"
#include "save/SaveManager.h"
#include "tests/online/support/ServicesWorld.h"

namespace {

class GiftCodes : public OnlineTest::ServicesWorld {
 protected:
  void SetUp() override {
    ServicesWorld::SetUp();
    // Collects outcomes in order. They are checked apart from the toasts, because a refused input
    // gives a toast without any request having been made.
    GiftCodeService::Finished.Subscribe([this](RedeemOutcome o) { outcomes.push_back(o); });
  }
  std::vector<std::string> Toasts() const { return shell->Texts("redeem"); }
  // False means either that the code was refused on the spot or that the answer did not come
  // within the pump's limit.
  bool RedeemAndWait(const std::string& code) {
    if (!GiftCodeService::Redeem(code)) return false;
    return PumpUntil([] { return !GiftCodeService::Busy(); });
  }
  std::vector<RedeemOutcome> outcomes;
};

TEST_F(GiftCodes, ACodeGrantsOnceAndASecondUseIsRefused) {
  LaunchReady();
  Log::Capture log;
  // Spaces and lower case are normalised before sending, so the second call below uses the same
  // code and is refused as used.
  ASSERT_TRUE(RedeemAndWait("  moonlit  "));
  // The save starts with 200 coins and the code adds 300.
  EXPECT_EQ(Coins(), 500);
  EXPECT_EQ(SaveManager::Data().items[0], 4);
  EXPECT_EQ(PendingRedeems(), 0u);
  ASSERT_TRUE(RedeemAndWait("MOONLIT"));
  EXPECT_EQ(Coins(), 500);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{GiftCodeService::TextSuccess, GiftCodeService::TextUsed}));
  EXPECT_EQ(outcomes, (std::vector<RedeemOutcome>{RedeemOutcome::Success, RedeemOutcome::Failed}));
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Redeem] result ok=True code="));
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Redeem] result ok=False code=SERVER_REJECTED"));
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Redeem] state redeeming"));
}

TEST_F(GiftCodes, ServerAnswersBecomeTheirToasts) {
  LaunchReady();
  for (const char* code : {"NOPE", "HARVESTMOON", "LANTERNFEST"}) ASSERT_TRUE(RedeemAndWait(code)) << code;
  EXPECT_EQ(Toasts(), (std::vector<std::string>{GiftCodeService::TextInvalid, GiftCodeService::TextExpired,
                                                GiftCodeService::TextEnded}));
  // None of the three refusals touches the starting 200 coins.
  EXPECT_EQ(Coins(), 200);
}

TEST_F(GiftCodes, InputIsCheckedBeforeTheServerIsAsked) {
  EXPECT_FALSE(GiftCodeService::Redeem("MOONLIT"));  // not ready yet
  LaunchReady();
  EXPECT_FALSE(GiftCodeService::Redeem("   "));
  // The longest accepted code has 128 characters: 129 is refused here without a call, and 128 goes
  // through below.
  EXPECT_FALSE(GiftCodeService::Redeem(std::string(129, 'A')));
  EXPECT_EQ(Toasts(), (std::vector<std::string>{GiftCodeService::TextTryLater, GiftCodeService::TextEmpty,
                                                GiftCodeService::TextInvalid}));
  EXPECT_EQ(HostSdk::JournalCount("call:redeemCode"), 0u);
  // Its answer is not awaited, so the service is still busy when the next code is tried.
  EXPECT_TRUE(GiftCodeService::Redeem(std::string(128, 'A')));
  EXPECT_FALSE(GiftCodeService::Redeem("MOONLIT"));  // busy
  EXPECT_EQ(Toasts().back(), GiftCodeService::TextTryLater);
}

TEST_F(GiftCodes, AReceiptSavedBeforeACrashIsGrantedOnceAtTheNextReady) {
  LaunchReady();
  // Keep the disk as it was right after the receipt's write: the crash comes before the grant's.
  std::string atCrash;
  // Saved is raised once the file is written, so reading it inside the handler catches the disk
  // between the receipt's save and the grant's.
  SaveManager::Saved.Subscribe([&](const std::string& reason) {
    if (reason == "redeem_receipt") atCrash = Paths::ReadFile(SaveManager::PathMain()).value_or("");
  });
  ASSERT_TRUE(RedeemAndWait("CANDLES"));
  // Proves the copy really holds a receipt; without one, the restart below would have nothing to
  // replay.
  ASSERT_NE(atCrash.find("pendingRedeems\":[{"), std::string::npos);
  CrashProcess();
  {
    // The old state is put back after the crash and before the relaunch, and the inner scope
    // closes the stream so that the relaunch reads a complete file.
    std::ofstream out(SaveManager::PathMain(), std::ios::binary | std::ios::trunc);
    out << atCrash;
  }
  Log::Capture log;
  Relaunch();
  // 200 coins and the code's 150. The grant made before the crash is gone with the replaced file,
  // so this one comes from the replay alone.
  EXPECT_EQ(Coins(), 350);
  EXPECT_EQ(SaveManager::Data().items[1], 7);
  EXPECT_EQ(PendingRedeems(), 0u);
  EXPECT_TRUE(Toasts().empty());
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Redeem] replayed receipt granted=True"));

  // A second restart shows that the replay removed its receipt: coins stay at 350 instead of
  // reaching 500.
  CrashProcess();
  Relaunch();
  EXPECT_EQ(Coins(), 350);
}

TEST_F(GiftCodes, AReceiptOfAnotherAccountWaitsForItsOwner) {
  // The owner is not the account that signs in, so becoming ready must neither grant the 50 coins
  // nor throw the receipt away.
  SaveManager::Data().pendingRedeems.push_back({"k-other", "someone-else", "{\"coins\":50}", 1});
  SaveManager::Save("test");
  LaunchReady();
  EXPECT_EQ(PendingRedeems(), 1u);
  EXPECT_EQ(Coins(), 200);
}

TEST_F(GiftCodes, AResultForAPreviousAccountIsNotGranted) {
  // Holds the answer back so that the account switch below gets in first.
  ServeConfig(Config(R"({"RedeemResult":{"delayMs":150}})"));
  LaunchReady();
  ASSERT_TRUE(GiftCodeService::Redeem("MOONLIT"));
  ASSERT_TRUE(HostSdk::SwitchAccount("another-player", "Another"));
  // The switch reaches the game through an event; the answer may only arrive once the new user id
  // is in place.
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::UserId == "another-player"; }));
  Log::Capture log;
  // Busy survives the switch and ends when the late answer is handled, which is the moment the
  // warning is logged.
  ASSERT_TRUE(PumpUntil([] { return !GiftCodeService::Busy(); }));
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Redeem] result for a previous account, not granted"));
  EXPECT_EQ(Coins(), 200);
  EXPECT_TRUE(Toasts().empty());
  // The request belonged to the previous player, so the new one gets neither a toast nor an
  // outcome.
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(GiftCodes, ALateAnswerAfterTheTimeOutIsStillGranted) {
  ServeConfig(Config(R"({"RedeemResult":{"delayMs":150}})"));
  LaunchReady();
  ASSERT_TRUE(GiftCodeService::Redeem("MOONLIT"));
  Tweens::Update(0, GiftCodeService::TimeoutSeconds + 1);
  EXPECT_TRUE(GiftCodeService::TimedOut());
  // Timing out only informs the player. The request stays open, so no second code can be sent
  // while the first may still be answered.
  EXPECT_TRUE(GiftCodeService::Busy());
  EXPECT_EQ(Toasts(), (std::vector<std::string>{GiftCodeService::TextTryLater}));
  ASSERT_TRUE(PumpUntil([] { return !GiftCodeService::Busy(); }));
  EXPECT_EQ(Coins(), 500);
  EXPECT_EQ(Toasts().back(), GiftCodeService::TextSuccess);
  // One request reports twice: first the time-out, then the success that came after it.
  EXPECT_EQ(outcomes, (std::vector<RedeemOutcome>{RedeemOutcome::TimedOut, RedeemOutcome::Success}));
}

TEST_F(GiftCodes, UsedKeysInvalidRewardsAndHostileAnswersGrantNothing) {
  ServeConfig(Config(R"({"redeemCode":{"timeout":true}})"));
  LaunchReady();
  SaveManager::MarkTransactionGranted("used-key");
  struct Case {
    std::string payload;
    const char* toast;
  };
  // Ordered from well-formed to broken: a key already granted, rewards that cannot be read, an
  // empty key, ok as a string, text that is no object, deep nesting, and an amount that overflows.
  // The last adds 2147483647 to 200 coins, more than an int holds.
  const Case cases[] = {
      {R"({"ok":true,"transactionKey":"used-key","rewardJson":"{\"coins\":5}"})", GiftCodeService::TextUsed},
      {R"({"ok":true,"transactionKey":"k2","rewardJson":"{\"bogus\":5}"})", GiftCodeService::TextRewardInvalid},
      {R"({"ok":true,"transactionKey":"k3","rewardJson":"not json"})", GiftCodeService::TextRewardInvalid},
      {R"({"ok":true,"transactionKey":"","rewardJson":"{\"coins\":5}"})", GiftCodeService::TextTryLater},
      {R"({"ok":"true","transactionKey":"k4","rewardJson":"{\"coins\":5}"})", GiftCodeService::TextTryLater},
      {"garbage", GiftCodeService::TextTryLater},
      {std::string(200000, '{'), GiftCodeService::TextTryLater},
      {R"({"ok":true,"transactionKey":"k5","rewardJson":"{\"coins\":2147483647}"})", GiftCodeService::TextTryLater},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters because one payload is 200000 long.
    SCOPED_TRACE(c.payload.substr(0, 80));
    // Each payload needs a request of its own, since a result that nobody asked for is ignored, as
    // the end of this test shows.
    ASSERT_TRUE(GiftCodeService::Redeem("ANY"));
    HostSdk::SendRawEvent(KestrelSDK::SdkEvents::RedeemResult, c.payload);
    ASSERT_TRUE(PumpUntil([] { return !GiftCodeService::Busy(); }));
    EXPECT_EQ(Toasts().back(), c.toast);
  }
  EXPECT_EQ(Coins(), 200);
  // The overflowing grant keeps its receipt for a later replay; nothing else was stored.
  ASSERT_EQ(PendingRedeems(), 1u);
  // Its key and reward are valid and only the sum is too large, so the receipt stays although no
  // coins were added.
  EXPECT_EQ(SaveManager::Data().pendingRedeems[0].transactionKey, "k5");

  Log::Capture log;
  HostSdk::SendRawEvent(KestrelSDK::SdkEvents::RedeemResult, R"({"ok":true,"transactionKey":"k6","rewardJson":"{\"coins\":5}"})");
  // Eight events from the loop and this one make nine. No request is open, so there is no Busy to
  // wait for and the journal is watched instead.
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("event:RedeemResult") == 9; }));
  // The journal lists an event before the game has handled it; one more frame lets the service see
  // it.
  Frame();
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Redeem] result without a request, ignored"));
  EXPECT_EQ(Coins(), 200);
}

}  // namespace
