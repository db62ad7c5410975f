// The online start-up against the real stand-in: configuration reads and retries, start errors,
// the ready step, host lifecycle and log-out.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "hostsdk/HostSdk.h"
#include "online/GiftCodeService.h"
#include "online/PurchaseService.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/WebGet.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "online/sdk/SdkEvents.h"
#include "save/SaveManager.h"
#include "tests/online/support/ServicesWorld.h"

using KestrelSDK::KestrelSdkEngine;

namespace {

// Launch only installs the services, with the configuration still to be read, while LaunchReady is
// used where a test needs the account ready from the start.
class Bootstrap : public OnlineTest::ServicesWorld {};

TEST_F(Bootstrap, ReadyShowsHomeWithTheAccount) {
  // The capture has to exist before the launch to see the start-up lines.
  Log::Capture log;
  LaunchReady();
  EXPECT_EQ(shell->screen, "Home");
  EXPECT_FALSE(SdkBootstrap::IsStarting);
  EXPECT_FALSE(SdkBootstrap::Failed);
  EXPECT_EQ(SdkAccount::DisplayName, "Moonlit Player");
  EXPECT_EQ(SdkAccount::UserId, KestrelSdkEngine::GetUserId());
  EXPECT_TRUE(SdkBootstrap::Instance()->SdkRunning());
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Boot] ready"));
  EXPECT_TRUE(log.Has(Log::Level::Info, "[Boot] login state: signed_in"));
  EXPECT_TRUE(SdkBootstrap::CanLogOut());
}

TEST_F(Bootstrap, TheShippedConfigurationIsReadThroughTheEngineRequest) {
  WebGet::SetFactory({});  // the real read of the packaged file
  LaunchReady();
  EXPECT_EQ(shell->screen, "Home");
}

TEST_F(Bootstrap, AMissingConfigurationRetriesEveryTwoSecondsAndNeverFails) {
  // No value stands for a missing file, which the read reports as "file not found".
  ServeConfig(std::nullopt);
  std::vector<std::string> statuses;
  SdkBootstrap::StateChanged.Subscribe([&] { statuses.push_back(SdkBootstrap::StatusText); });
  Log::Capture log;
  Launch();
  for (int i = 0; i < 60 * 5; ++i) Frame();  // five seconds
  EXPECT_FALSE(SdkBootstrap::Failed);
  EXPECT_FALSE(SdkBootstrap::IsStarting);
  // 300 frames stand for five seconds. With a retry every two seconds, reads fall at about 0, 2
  // and 4 seconds, and each gives a loading and a retry status, so about six are expected and five
  // leave some slack.
  ASSERT_GE(statuses.size(), 5u);
  for (size_t i = 0; i < statuses.size(); ++i)
    EXPECT_EQ(statuses[i], i % 2 == 0 ? SdkBootstrap::StatusLoading : SdkBootstrap::StatusConfigRetry) << i;
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Boot] config read failed: file not found"));

  ServeConfig(Config());  // the file appears
  // No Retry call is made: the waiting loop has to pick up the new configuration by itself.
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady; }));
}

TEST_F(Bootstrap, StartErrorsShowRetry) {
  struct Case {
    const char* switches;
    const char* log;
  };
  // Three ways to fail: a refusal reported by event, an exception out of the call, and a built-in
  // UI that does not install. The last one has no log text to check, hence the null pointer.
  const Case cases[] = {
      {R"({"initialize":{"fail":"INIT_DENIED"}})", "[Boot] init failed: INIT_DENIED"},
      {R"({"initialize":{"throw":true}})", "[KestrelSDK] init failed: "},
      {R"({"installBuiltinUi":{"fail":true}})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    ServeConfig(Config(c.switches));
    Log::Capture log;
    // The first case installs the services; the later ones start from the failed state the case
    // before left behind.
    if (SdkBootstrap::Instance() == nullptr)
      Launch();
    else
      SdkBootstrap::Retry();
    ASSERT_TRUE(PumpUntil([] { return SdkBootstrap::Failed; }));
    EXPECT_EQ(SdkBootstrap::StatusText, SdkBootstrap::StatusStartError);
    EXPECT_FALSE(SdkBootstrap::IsStarting);
    EXPECT_FALSE(SdkBootstrap::Instance()->SdkRunning());
    if (c.log) {
      EXPECT_TRUE(log.Has(Log::Level::Error, c.log));
    }
  }
  ServeConfig(Config());
  SdkBootstrap::Retry();
  // Checked before any pumping, so Retry must clear the flag itself. The loop above depends on
  // that, as its wait would otherwise end at once on the previous case's failure.
  EXPECT_FALSE(SdkBootstrap::Failed);
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady; }));
}

// A failed start stays failed until Retry: a ready event that follows it (from the component or
// still queued) changes neither the screen nor the account, and the states agree.
TEST_F(Bootstrap, AReadyAfterAFailedStartIsIgnoredUntilRetry) {
  ServeConfig(Config(R"({"initialize":{"fail":"INIT_DENIED"}})"));
  Log::Capture log;
  Launch();
  ASSERT_TRUE(PumpUntil([] { return SdkBootstrap::Failed; }));
  PumpFor(100);  // the component's own ready, had it kept running
  // Sent straight from the SDK front end, so the event arrives although the component's own start
  // was refused.
  KestrelSdkEngine::Emit(KestrelSDK::SdkEvents::BootstrapReady, R"({"userId":"late","displayName":"Late"})");
  EXPECT_EQ(shell->screen, "Boot");
  EXPECT_TRUE(SdkBootstrap::Failed);
  EXPECT_EQ(SdkBootstrap::StatusText, SdkBootstrap::StatusStartError);
  EXPECT_FALSE(SdkAccount::IsReady);
  EXPECT_FALSE(SdkBootstrap::Instance()->SdkRunning());
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Boot] ready ignored: the SDK is not running"));

  ServeConfig(Config());
  SdkBootstrap::Retry();
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady; }));
  EXPECT_EQ(shell->screen, "Home");
  EXPECT_FALSE(SdkBootstrap::Failed);
  // Calls made during start-up are dropped, so that the count covers only the pause and the resume
  // below.
  HostSdk::ClearJournal();
  SdkBootstrap::OnHostPause(true);
  SdkBootstrap::OnHostPause(false);
  EXPECT_EQ(HostSdk::JournalCount("call:onHost"), 3u);  // pause, stop, resume
}

TEST_F(Bootstrap, InitResultThatIsNotJsonIsAStartFailureAndOkPassesOn) {
  LaunchReady();
  std::vector<std::string> passed;
  // Other events pass through the same signal, so only init results are kept.
  SdkBootstrap::EventReceived.Subscribe([&](const std::string& n, const std::string& p) {
    if (n == KestrelSDK::SdkEvents::OnInitResult) passed.push_back(n + " " + p);
  });
  ASSERT_TRUE(HostSdk::SendRawEvent(KestrelSDK::SdkEvents::OnInitResult, "{\"ok\":true}"));
  ASSERT_TRUE(PumpUntil([&] { return passed.size() == 1; }));
  EXPECT_FALSE(SdkBootstrap::Failed);
  ASSERT_TRUE(HostSdk::SendRawEvent(KestrelSDK::SdkEvents::OnInitResult, "garbage"));
  ASSERT_TRUE(PumpUntil([&] { return passed.size() == 2; }));
  EXPECT_EQ(passed[1], "OnInitResult garbage");  // passed on as received
  // A result that cannot be read counts as a failure even though the account was ready before.
  EXPECT_TRUE(SdkBootstrap::Failed);
}

TEST_F(Bootstrap, ACloudSyncFailureLogsItsReason) {
  LaunchReady();
  Log::Capture log;
  ASSERT_TRUE(HostSdk::SendRawEvent(KestrelSDK::SdkEvents::CloudSyncStateChanged,
                                    "{\"state\":\"failed\",\"error\":\"unsupported cloud schemaVersion 2\"}"));
  ASSERT_TRUE(PumpUntil([&] { return log.Has(Log::Level::Info, "[Cloud] sync state: failed"); }));
  // The wait above ended on the state line, so the reason must be logged in the same round of
  // handling.
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Cloud] sync error: unsupported cloud schemaVersion 2"));
  // The warning from the failed sync would otherwise make the last check fail.
  log.Clear();
  ASSERT_TRUE(HostSdk::SendRawEvent(KestrelSDK::SdkEvents::CloudSyncStateChanged, "{\"state\":\"synced\"}"));
  ASSERT_TRUE(PumpUntil([&] { return log.Has(Log::Level::Info, "[Cloud] sync state: synced"); }));
  EXPECT_FALSE(log.Has(Log::Level::Warning, "[Cloud]"));
}

TEST_F(Bootstrap, ReadyOnAnotherScreenKeepsTheScreen) {
  LaunchReady();
  shell->screen = "Game";
  // Switching to the same user under a new name brings a second ready, whose effect shows in the
  // display name.
  ASSERT_TRUE(HostSdk::SwitchAccount(SdkAccount::UserId, "Renamed"));
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::DisplayName == "Renamed"; }));
  EXPECT_EQ(shell->screen, "Game");
}

TEST_F(Bootstrap, HostLifecycleReachesTheSdkOnlyWhileItRuns) {
  int resumed = 0;
  SdkBootstrap::Resumed.Subscribe([&] { ++resumed; });
  Launch();  // installed, configuration not read yet
  SdkBootstrap::OnHostPause(true);
  SdkBootstrap::OnHostPause(false);
  SdkBootstrap::OnHostQuit();
  // The game's own Resumed signal fires even while the SDK is not running; only the calls to the
  // host component are held back.
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(HostSdk::JournalCount("call:onHost"), 0u);
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady; }));
  SdkBootstrap::OnHostPause(true);
  SdkBootstrap::OnHostPause(false);
  SdkBootstrap::OnHostQuit();
  const auto journal = HostSdk::Journal();
  std::vector<std::string> host;
  // Keeps only the host calls and cuts the five characters of "call:", so "call:onHostPause"
  // becomes "onHostPause".
  for (const auto& line : journal)
    if (line.rfind("call:onHost", 0) == 0) host.push_back(line.substr(5));
  // A pause sends two calls, a resume one, and a quit sends pause and stop again before destroy: 2
  // + 1 + 3 = 6.
  EXPECT_EQ(host, (std::vector<std::string>{"onHostPause", "onHostStop", "onHostResume", "onHostPause", "onHostStop",
                                            "onHostDestroy"}));
  EXPECT_EQ(resumed, 2);
}

TEST_F(Bootstrap, LogOutResetsTheLocalSaveButKeepsPendingWorkAndStartsOver) {
  LaunchReady();
  SaveManager::Data().coins = 999;
  // The pending entries carry the current user id, so they belong to the account that signs in
  // again after the log-out.
  SaveManager::Data().pendingPurchases.push_back({"cp", SdkAccount::UserId, "p", {{1, 5}}, 1});
  SaveManager::Data().pendingRedeems.push_back({"rk", SdkAccount::UserId, "{\"hint\":1}", 1});
  SaveManager::Save("test");
  SaveManager::Data().grantedTransactions.push_back("old");
  SdkBootstrap::LogOut();
  EXPECT_FALSE(SdkAccount::IsReady);
  EXPECT_EQ(shell->screen, "Boot");
  EXPECT_EQ(shell->panelCloses, 1);
  EXPECT_GE(shell->hides, 1);
  // The 999 coins are gone and the starting amount is back, while the pending purchase survives
  // the same reset, so an order still in progress is not lost. These checks come before any
  // pumping, so LogOut does the reset before it returns.
  EXPECT_EQ(SaveManager::Data().coins, 200);
  EXPECT_EQ(PendingPurchases(), 1u);
  EXPECT_TRUE(SaveManager::Data().grantedTransactions.empty());
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady; }));
  EXPECT_EQ(shell->screen, "Home");
  // The stored receipt of this account was replayed at the new ready.
  EXPECT_EQ(PendingRedeems(), 0u);
  EXPECT_EQ(SaveManager::Data().items[0], 4);
}

TEST_F(Bootstrap, LogOutWhileBusyDoesNothingAndARefusedSignOutToasts) {
  LaunchReady();
  // Redeem returns before its answer arrives, so the service stays busy until the loop below has
  // pumped the answer in.
  ASSERT_TRUE(GiftCodeService::Redeem("MOONLIT"));
  EXPECT_FALSE(SdkBootstrap::CanLogOut());
  SdkBootstrap::LogOut();
  EXPECT_TRUE(SdkAccount::IsReady);
  ASSERT_TRUE(PumpUntil([] { return !GiftCodeService::Busy(); }));

  KestrelSdkEngine::ResetForColdStart();  // restart the component with a refusing sign-out
  ServeConfig(Config(R"({"signOut":{"fail":true}})"));
  SdkBootstrap::Begin();
  // IsReady was already true before the restart, so the wait also asks for the start-up to be
  // over.
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady && !SdkBootstrap::IsStarting; }));
  const int coins = Coins();
  SdkBootstrap::LogOut();
  // A refused sign-out leaves the account and the coins alone and only tells the player.
  EXPECT_EQ(shell->Texts("logout"), (std::vector<std::string>{SdkBootstrap::TextSignOutFailed}));
  EXPECT_TRUE(SdkAccount::IsReady);
  EXPECT_EQ(Coins(), coins);
}

TEST_F(Bootstrap, ASignOutThatFailsAfterTheAccountIsGoneRebuildsWithoutResetting) {
  // The sign-out reports failure although the account is gone, so the caller cannot go by the
  // result alone.
  ServeConfig(Config(R"({"signOut":{"fail":true,"signsOutAnyway":true}})"));
  LaunchReady();
  SaveManager::Data().coins = 777;
  SaveManager::Save("test");
  SdkBootstrap::LogOut();
  EXPECT_EQ(shell->screen, "Boot");
  // The start-up begins again because no account is left, but the save keeps its 777 coins, since
  // only a successful sign-out resets it.
  EXPECT_EQ(Coins(), 777);
  EXPECT_TRUE(shell->Texts("logout").empty());
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady; }));
  EXPECT_EQ(Coins(), 777);
}

}  // namespace
