// Every call of the game into the SDK that fails in the native layer, one switch at a time,
// against the real services and stand-in: no failure escapes, the player gets the service's
// error toast, nothing stays busy, and after a restart on the same switches nothing was granted
// twice and nothing was lost.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "core/Balance.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "hostsdk/HostSdk.h"
#include "online/GiftCodeService.h"
#include "online/PurchaseService.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/StoreCatalogService.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/SaveManager.h"
#include "tests/online/support/ServicesWorld.h"

namespace {

enum class Act { LevelWin, BuyPack, Claim, Pause, Resume, Quit, LogOut };

struct Case {
  const char* name;
  const char* switches;
  Act act;
  const char* failedCall;  // the call whose failure is logged
  const char* toastKey;    // the toast the player gets, or none
  const char* toast;
  int coinsGained;
  const char* laterCall;  // a journal line showing the work after the failure still ran, or none
};

const Case cases[] = {
    {"MarkCloudDirtyOnALevelWin", R"({"markCloudDirty":{"throw":true}})", Act::LevelWin, "[Cloud] markCloudDirty",
     nullptr, nullptr, 0, nullptr},
    {"MarkCloudDirtyOnTheSnapshotOfABuy", R"({"markCloudDirty":{"throw":true}})", Act::BuyPack,
     "[Cloud] markCloudDirty", "purchase", PurchaseService::TextSuccess, 500, "call:finishPurchase"},
    {"SaveCloudNowInAPurchaseGrant", R"({"saveCloudNow":{"throw":true}})", Act::BuyPack, "[Cloud] saveCloudNow",
     "purchase", PurchaseService::TextSuccess, 500, "call:finishPurchase"},
    {"SaveCloudNowInAGiftCodeGrant", R"({"saveCloudNow":{"throw":true}})", Act::Claim, "[Cloud] saveCloudNow", "redeem",
     GiftCodeService::TextSuccess, 300, nullptr},
    {"RedeemCodeOnClaim", R"({"redeemCode":{"throw":true}})", Act::Claim, "[Redeem] redeemCode", "redeem",
     GiftCodeService::TextTryLater, 0, nullptr},
    {"CanUsePaymentsOnBuy", R"({"canUsePayments":{"throw":true}})", Act::BuyPack, "[Purchase] canUsePayments",
     "purchase", PurchaseService::TextUnableToStart, 0, nullptr},
    {"OnHostPauseAtAFocusLoss", R"({"onHostPause":{"throw":true}})", Act::Pause, "[Boot] onHostPause", nullptr, nullptr,
     0, "call:onHostStop"},
    {"OnHostResumeAtAFocusReturn", R"({"onHostResume":{"throw":true}})", Act::Resume, "[Boot] onHostResume", nullptr,
     nullptr, 0, nullptr},
    {"OnHostPauseAtQuit", R"({"onHostPause":{"throw":true}})", Act::Quit, "[Boot] onHostPause", nullptr, nullptr, 0,
     "call:onHostDestroy"},
    {"OnHostDestroyAtQuit", R"({"onHostDestroy":{"throw":true}})", Act::Quit, "[Boot] onHostDestroy", nullptr, nullptr,
     0, nullptr},
    {"SignOutOnLogOut", R"({"signOut":{"throw":true}})", Act::LogOut, "[Boot] signOut", "logout",
     SdkBootstrap::TextSignOutFailed, 0, nullptr},
    {"IsSignedInOnLogOut", R"({"signOut":{"fail":true},"isSignedIn":{"throw":true}})", Act::LogOut,
     "[Boot] isSignedIn", "logout", SdkBootstrap::TextSignOutFailed, 0, nullptr},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FailingSdkCall : public OnlineTest::ServicesWorld, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ServicesWorld::SetUp();
    StoreCatalogService::LoadLocal();
  }

  void Perform(Act act) {
    switch (act) {
      case Act::LevelWin: {
        // What the game screen does at the last grain.
        int changes = 0;
        const auto watch = Inventory::Changed.Subscribe([&](const ItemChange&) { ++changes; });
        SaveManager::RecordWin(1, 1);
        EXPECT_TRUE(Inventory::Grant({{ItemIds::Coin, Balance::WinCoins(1)}}, "level_win"));
        Inventory::Changed.Unsubscribe(watch);
        EXPECT_EQ(changes, 1);
        expectedCoins += Balance::WinCoins(1);
        break;
      }
      case Act::BuyPack: {
        const auto* product = StoreCatalogService::Current().Find("moonlitjars.coins.small");
        ASSERT_NE(product, nullptr);
        PurchaseService::Buy(*product);
        PumpUntil([] { return !PurchaseService::Busy() && HostSdk::JournalCount("event:PurchaseFinished") > 0; }, 2000);
        break;
      }
      case Act::Claim:
        GiftCodeService::Redeem("MOONLIT");
        PumpUntil([] { return !GiftCodeService::Busy(); });
        break;
      case Act::Pause: SdkBootstrap::OnHostPause(true); break;
      case Act::Resume: {
        int resumed = 0;
        const auto watch = SdkBootstrap::Resumed.Subscribe([&] { ++resumed; });
        SdkBootstrap::OnHostPause(false);
        SdkBootstrap::Resumed.Unsubscribe(watch);
        EXPECT_EQ(resumed, 1);
        break;
      }
      case Act::Quit: SdkBootstrap::OnHostQuit(); break;
      case Act::LogOut:
        SdkBootstrap::LogOut();
        EXPECT_TRUE(SdkAccount::IsReady);
        break;
    }
  }

  // The save on disk, as the next start would load it.
  SaveData OnDisk() const {
    const auto text = Paths::ReadFile(SaveManager::PathMain());
    EXPECT_TRUE(text.has_value());
    return SaveManager::FromJson(text.value_or("")).value_or(SaveData{});
  }

  void ExpectBooksBalanced(const std::string& when) {
    SCOPED_TRACE(when);
    const SaveData disk = OnDisk();
    EXPECT_EQ(disk.coins, expectedCoins);
    EXPECT_EQ(Coins(), expectedCoins);
    EXPECT_TRUE(disk.pendingPurchases.empty());
    EXPECT_TRUE(disk.pendingRedeems.empty());
    const std::set<std::string> unique(disk.grantedTransactions.begin(), disk.grantedTransactions.end());
    EXPECT_EQ(unique.size(), disk.grantedTransactions.size());
    EXPECT_FALSE(PurchaseService::Busy());
    EXPECT_FALSE(GiftCodeService::Busy());
  }

  int expectedCoins = SaveData::StartCoins;
};

TEST_P(FailingSdkCall, IsContainedAndLosesNothing) {
  const Case& c = GetParam();
  ServeConfig(Config(c.switches));
  LaunchReady();
  SaveManager::Save("test");  // a save on disk to compare with
  HostSdk::ClearJournal();
  Log::Capture log;

  EXPECT_NO_THROW(Perform(c.act));
  expectedCoins += c.coinsGained;

  EXPECT_TRUE(log.Has(Log::Level::Error, std::string(c.failedCall) + " failed in the SDK: ")) << c.failedCall;
  if (c.toast) {
    EXPECT_EQ(shell->Texts(c.toastKey), (std::vector<std::string>{c.toast}));
  } else {
    EXPECT_TRUE(shell->toasts.empty());
  }
  if (c.laterCall) {
    EXPECT_EQ(HostSdk::JournalCount(c.laterCall), 1u) << c.laterCall;
  }
  ExpectBooksBalanced("after the failing call");

  // Whatever the SDK still holds open is delivered again at the next start: granted once only.
  CrashProcess();
  StoreCatalogService::LoadLocal();
  Relaunch();
  PumpFor(100);
  ExpectBooksBalanced("after a restart");
}

INSTANTIATE_TEST_SUITE_P(EachThrowSwitch, FailingSdkCall, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
