#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "hostsdk/HostSdk.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "online/sdk/PurchaseResult.h"
#include "online/sdk/SdkEvents.h"
#include "tests/online/support/OnlineWorld.h"
#include "tests/support/SmallDisk.h"

using namespace KestrelSDK;

namespace {

struct Seen {
  std::string name;
  std::string payload;
};

// Records events in arrival order. The subscription is made once in SetUp and outlives
// ResetForColdStart, so tests that restart the component do not subscribe again but do have to
// clear the old events.
class StandIn : public OnlineTest::OnlineWorld {
 protected:
  void SetUp() override {
    OnlineWorld::SetUp();
    Subscribe();
  }
  void Subscribe() {
    KestrelSdkEngine::AddOnEvent([this](const std::string& n, const std::string& p) { events.push_back({n, p}); });
  }
  // Searches the whole record, so an event left from an earlier step also counts; clear events
  // before waiting for the same name again.
  bool Has(const std::string& name) const {
    for (const auto& e : events)
      if (e.name == name) return true;
    return false;
  }
  // Scans from the back to give the latest payload. With no such event it gives an empty string,
  // so a search for a fragment in it simply fails.
  std::string Payload(const std::string& name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->name == name) return it->payload;
    return "";
  }
  bool WaitFor(const std::string& name) {
    return PumpUntil([&] { return Has(name); });
  }
  // Runs the full start in its required order and returns once the account is ready. A test that
  // needs a step in between, or a start that does not reach ready, makes the calls itself. A fatal
  // assertion here ends only this helper; the calling test goes on with the failure recorded.
  void Start(const std::string& config) {
    ASSERT_TRUE(KestrelSdkEngine::Initialize(config));
    ASSERT_TRUE(KestrelSdkEngine::InstallBuiltinUi());
    KestrelSdkEngine::Bootstrap();
    ASSERT_TRUE(WaitFor(SdkEvents::BootstrapReady));
  }
  std::vector<Seen> events;
};

class Provider final : public KestrelSdkSnapshotProvider {
 public:
  std::string BuildSnapshot() override { return state; }
  void ApplySnapshot(const std::string& dataJson) override { state = dataJson; }
  // Only the exact text of the initial state counts as nothing worth keeping. That is how a test
  // plays a fresh install, whose state a cloud copy may replace.
  bool HasPersistableData(const std::string& dataJson) override { return dataJson != "{\"fresh\":true}"; }
  std::string state = "{\"fresh\":true}";
};

TEST_F(StandIn, ShippedConfigurationSignsInAStableLocalAccount) {
  const auto shipped = Paths::ReadFile(Paths::StreamingAssetsRoot() / "config/kessdk_direct_config.json");
  ASSERT_TRUE(shipped.has_value());
  Start(*shipped);
  EXPECT_NE(Payload(SdkEvents::OnInitResult).find("\"ok\":true"), std::string::npos);
  EXPECT_TRUE(KestrelSdkEngine::IsSignedIn());
  const std::string user = KestrelSdkEngine::GetUserId();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(user.rfind("local-", 0), 0u);
  EXPECT_NE(Payload(SdkEvents::BootstrapReady).find("\"displayName\":\"Moonlit Player\""), std::string::npos);
  EXPECT_TRUE(KestrelSdkEngine::CanUsePayments());
  EXPECT_EQ(KestrelSdkEngine::GetLocalizedProductPrice("moonlitjars.coins.small"), "$0.99");

  // A new component on the same data directory signs in the same account.
  KestrelSdkEngine::ResetForColdStart();
  EXPECT_EQ(HostSdk::LiveComponents(), 0u);  // stopped at once, joined later
  events.clear();
  Start(*shipped);
  EXPECT_EQ(KestrelSdkEngine::GetUserId(), user);
}

TEST_F(StandIn, ConfigurationThatIsNotJsonFailsInitialize) {
  EXPECT_FALSE(KestrelSdkEngine::Initialize("not json"));
  // Nothing is pumped in between, so Initialize has to deliver the result event before it returns
  // false.
  EXPECT_NE(Payload(SdkEvents::OnInitResult).find("CONFIG_INVALID"), std::string::npos);
}

TEST_F(StandIn, SwitchesDriveTheErrorPaths) {
  struct Case {
    const char* switches;
    const char* event;
    const char* fragment;
  };
  const Case cases[] = {
      {R"({"initialize":{"fail":"AUTH_SERVER"}})", SdkEvents::OnInitResult, "\"ok\":false,\"errorCode\":\"AUTH_SERVER\""},
      {R"({"bootstrap":{"fail":true}})", SdkEvents::BootstrapBlocked, "AUTH_NETWORK"},
  };
  for (const Case& c : cases) {
    events.clear();
    KestrelSdkEngine::ResetForColdStart();
    // Returns true even when the switch makes it fail: the first case reports the refusal through
    // OnInitResult, the second through BootstrapBlocked after Bootstrap.
    ASSERT_TRUE(KestrelSdkEngine::Initialize(Config(c.switches)));
    KestrelSdkEngine::Bootstrap();
    ASSERT_TRUE(WaitFor(c.event)) << c.switches;
    EXPECT_NE(Payload(c.event).find(c.fragment), std::string::npos) << Payload(c.event);
  }
  KestrelSdkEngine::ResetForColdStart();
  // The two switches fail in different ways: the installation returns false, while the sign-in
  // query lets the bridge's exception through to the caller.
  ASSERT_TRUE(KestrelSdkEngine::Initialize(Config(R"({"installBuiltinUi":{"fail":true},"isSignedIn":{"throw":true}})")));
  EXPECT_FALSE(KestrelSdkEngine::InstallBuiltinUi());
  EXPECT_THROW(KestrelSdkEngine::IsSignedIn(), HostBridge::JavaError);
}

TEST_F(StandIn, StoreCatalogAnswersWithTheConfiguredCatalogOrTheSwitchedFailure) {
  Start(Config(R"({})"));
  std::string answer;
  KestrelSdkEngine::RequestStoreCatalog([&](const std::string& r) { answer = r; });
  ASSERT_TRUE(PumpUntil([&] { return !answer.empty(); }));
  // Only the start of the answer is compared, up to the opening of the product list, so the
  // products themselves are left open.
  EXPECT_EQ(answer.rfind("{\"httpStatus\":200,\"code\":0,\"message\":\"ok\",\"data\":{\"revision\":1,\"iap\":[", 0), 0u);

  KestrelSdkEngine::ResetForColdStart();
  events.clear();
  Start(Config(R"({"requestStoreCatalog":{"fail":true,"httpStatus":503}})"));
  // The wait below ends on any non-empty answer, so the first one has to go.
  answer.clear();
  KestrelSdkEngine::RequestStoreCatalog([&](const std::string& r) { answer = r; });
  ASSERT_TRUE(PumpUntil([&] { return !answer.empty(); }));
  EXPECT_NE(answer.find("\"httpStatus\":503"), std::string::npos);
  // A failed request must also leave the pending list once its callback has run.
  EXPECT_EQ(KestrelSdkEngine::PendingStoreCatalogRequests(), 0u);
}

TEST_F(StandIn, CloudCopyIsUploadedThroughTheSnapshotProxyAndAppliedOnAFreshInstall) {
  auto provider = std::make_shared<Provider>();
  ASSERT_TRUE(KestrelSdkEngine::Initialize(Config()));
  // The provider is set between Initialize and Bootstrap, which Start would not allow, so that the
  // bootstrap can already use it.
  KestrelSdkEngine::SetSnapshotProvider(provider);
  KestrelSdkEngine::Bootstrap();
  ASSERT_TRUE(WaitFor(SdkEvents::BootstrapReady));
  // Changed only after ready, so the upload below must ask the provider again instead of using the
  // state seen at start.
  provider->state = "{\"level\":7}";
  KestrelSdkEngine::SaveCloudNow("purchase");
  // The same event name reports several states, so the wait looks for the wanted state in the
  // latest payload and not just for the name.
  ASSERT_TRUE(PumpUntil([&] { return Payload(SdkEvents::CloudSyncStateChanged).find("uploaded") != std::string::npos; }));
  EXPECT_EQ(KestrelSdkEngine::GetCachedRemoteSnapshot(), "{\"level\":7}");

  // Same account, fresh local state: the bootstrap brings the cloud copy back.
  KestrelSdkEngine::ResetForColdStart();
  events.clear();
  // With this state HasPersistableData answers false, so the stored {"level":7} can be applied
  // without overwriting progress.
  provider->state = "{\"fresh\":true}";
  ASSERT_TRUE(KestrelSdkEngine::Initialize(Config()));
  KestrelSdkEngine::SetSnapshotProvider(provider);
  KestrelSdkEngine::Bootstrap();
  ASSERT_TRUE(WaitFor(SdkEvents::BootstrapReady));
  EXPECT_EQ(provider->state, "{\"level\":7}");
  // The count is exact, so applying the same copy twice would also fail.
  EXPECT_TRUE(HostSdk::JournalCount("event:CloudSyncStateChanged {\"state\":\"applied\"}") == 1);
}

TEST_F(StandIn, GiftCodesFollowTheConfiguredServerAnswers) {
  Start(Config());
  struct Case {
    const char* code;
    const char* fragment;
  };
  // The order matters. "  moonlit " is accepted in spite of its spaces and lower case and uses the
  // code up, so "MOONLIT" right after it meets the usage limit.
  const Case cases[] = {
      {"  moonlit ", "\"ok\":true"},
      {"MOONLIT", "you have reached the usage limit"},
      {"NOPE", "gift code not found"},
      {"HARVESTMOON", "gift code expired"},
      {"LANTERNFEST", "ACTIVITY_UNAVAILABLE"},
      {"", "EMPTY_INPUT"},
  };
  for (const Case& c : cases) {
    events.clear();
    KestrelSdkEngine::RedeemCode(c.code);
    ASSERT_TRUE(WaitFor(SdkEvents::RedeemResult)) << c.code;
    EXPECT_NE(Payload(SdkEvents::RedeemResult).find(c.fragment), std::string::npos) << Payload(SdkEvents::RedeemResult);
  }
}

TEST_F(StandIn, PaymentsDeliverAVerifiedOrderThatStaysUntilFinished) {
  Start(Config());
  ASSERT_TRUE(KestrelSdkEngine::StartConsumablePurchase("moonlitjars.coins.small", "cp1"));
  ASSERT_TRUE(WaitFor(SdkEvents::PurchaseVerified));
  const std::string verified = Payload(SdkEvents::PurchaseVerified);
  EXPECT_NE(verified.find("\"authorityMode\":\"DIRECT_GAMECENTER\""), std::string::npos);
  EXPECT_NE(verified.find("\"clientPurchaseId\":\"cp1\""), std::string::npos);
  // The reward is JSON inside a JSON string, so its quotes stay escaped in the payload; once
  // unescaped it reads {"rewards":{"1":500}}.
  EXPECT_NE(verified.find("\"rewardJson\":\"{\\\"rewards\\\":{\\\"1\\\":500}}\""), std::string::npos);
  EXPECT_TRUE(Has(SdkEvents::PaymentUiStateChanged));

  // Not finished: the next bootstrap delivers it again.
  KestrelSdkEngine::ResetForColdStart();
  events.clear();
  Start(Config());
  ASSERT_TRUE(WaitFor(SdkEvents::PurchaseVerified));
  // The repeated delivery must match the first byte for byte, including the transaction key, which
  // lets a receiver recognise the order as the same one.
  EXPECT_EQ(Payload(SdkEvents::PurchaseVerified), verified);
  const auto r = PurchaseResult::Parse(verified);
  KestrelSdkEngine::FinishPurchase(r.TransactionKey, true);
  ASSERT_TRUE(WaitFor(SdkEvents::PurchaseFinished));
  EXPECT_NE(Payload(SdkEvents::PurchaseFinished).find("consumed"), std::string::npos);

  KestrelSdkEngine::ResetForColdStart();
  events.clear();
  Start(Config());
  // The absence of an event cannot be waited for, so the test pumps for a while to give a wrong
  // redelivery time to arrive.
  PumpFor(50);
  EXPECT_FALSE(Has(SdkEvents::PurchaseVerified));
}

TEST_F(StandIn, UnknownProductsAndSwitchedFailuresEndInPurchaseStartFailed) {
  Start(Config(R"({"startConsumablePurchase":{"fail":"AUTH_NETWORK"}})"));
  ASSERT_TRUE(KestrelSdkEngine::StartConsumablePurchase("moonlitjars.coins.small", "cp2"));
  ASSERT_TRUE(WaitFor(SdkEvents::PurchaseStartFailed));
  EXPECT_NE(Payload(SdkEvents::PurchaseStartFailed).find("\"errorCode\":\"AUTH_NETWORK\""), std::string::npos);

  KestrelSdkEngine::ResetForColdStart();
  events.clear();
  Start(Config());
  // Even an unknown product is accepted by the call itself; the refusal comes later as an event.
  ASSERT_TRUE(KestrelSdkEngine::StartConsumablePurchase("no.such.product", "cp3"));
  ASSERT_TRUE(WaitFor(SdkEvents::PurchaseStartFailed));
  EXPECT_NE(Payload(SdkEvents::PurchaseStartFailed).find("PAYMENT_PRODUCT_INVALID"), std::string::npos);
}

TEST_F(StandIn, TermsServerGrantsExitAndTelemetryEvents) {
  // Start is not used because it waits for BootstrapReady, which is held back here until the legal
  // documents are accepted.
  ASSERT_TRUE(KestrelSdkEngine::Initialize(
      Config("{}", R"({"account":{"termsRequired":true},"payments":{"serverGrantResult":true}})")));
  KestrelSdkEngine::Bootstrap();
  ASSERT_TRUE(WaitFor(SdkEvents::TermsRequired));
  EXPECT_FALSE(Has(SdkEvents::BootstrapReady));
  KestrelSdkEngine::AcceptLegalDocuments();
  ASSERT_TRUE(WaitFor(SdkEvents::BootstrapReady));
  ASSERT_TRUE(KestrelSdkEngine::StartConsumablePurchase("moonlitjars.coins.small", "cp"));
  // With serverGrantResult configured, the purchase is answered by this event, which carries a
  // projection object.
  ASSERT_TRUE(WaitFor(SdkEvents::ServerGrantResult));
  EXPECT_NE(Payload(SdkEvents::ServerGrantResult).find("\"projection\":{"), std::string::npos);
  KestrelSdkEngine::RequestBootstrapExit("player");
  KestrelSdkEngine::TrackEvent("level_start", "{}");
  KestrelSdkEngine::FlushTelemetry();
  ASSERT_TRUE(WaitFor(SdkEvents::BootstrapExitRequested));
  ASSERT_TRUE(WaitFor(SdkEvents::TelemetryStateChanged));
  // One TrackEvent call came before the flush, so the report counts 1 event.
  EXPECT_NE(Payload(SdkEvents::TelemetryStateChanged).find("\"events\":1"), std::string::npos);
}

// The stand-in's own files on a faulty disk: a write that fails is reported as the failure of
// what it was for, and the file keeps what it held.
namespace disk {

// The first fault breaks only the write to one temporary file, while the other two affect the
// whole mounted disk. CaseName uses the values as indexes, so the order here and in Stored must
// match its name tables.
enum class Fault { DevFullAtTheTemporaryName, FullFileSystem, ReadOnlyFileSystem };
enum class Stored { CloudCopy, NewOrder, FinishedOrder, RedeemedCode };

struct Case {
  Fault fault;
  Stored stored;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; a full disk with
// a finished order prints as 1/2.
void PrintTo(const Case& c, std::ostream* os) { *os << static_cast<int>(c.fault) << "/" << static_cast<int>(c.stored); }

class StandInOnAFaultyDisk : public StandIn, public ::testing::WithParamInterface<Case> {
 protected:
  bool WaitForPayload(const std::string& name, const std::string& fragment) {
    return PumpUntil([&] { return Payload(name).find(fragment) != std::string::npos; });
  }
  std::filesystem::path Dir() const { return dataDir / "kessdk_direct"; }
};

TEST_P(StandInOnAFaultyDisk, ReportsTheFailureAndKeepsTheFile) {
  const Case c = GetParam();
  std::unique_ptr<SmallDisk> disk;
  if (c.fault != Fault::DevFullAtTheTemporaryName) {
    disk = std::make_unique<SmallDisk>(Dir());
    if (!disk->Mounted()) GTEST_SKIP() << disk->Why();
  }
  auto provider = std::make_shared<Provider>();
  Start(Config());
  KestrelSdkEngine::SetSnapshotProvider(provider);
  const std::string user = KestrelSdkEngine::GetUserId();

  // First what the file is for, on a good disk.
  std::string file;
  std::string key;
  switch (c.stored) {
    case Stored::CloudCopy:
      provider->state = "{\"level\":3}";
      KestrelSdkEngine::SaveCloudNow("first");
      ASSERT_TRUE(WaitForPayload(SdkEvents::CloudSyncStateChanged, "uploaded"));
      file = "cloud_" + user + ".json";
      break;
    case Stored::NewOrder:
    // Both order cases begin with one verified, unfinished order on file; only FinishedOrder uses
    // the key later.
    case Stored::FinishedOrder:
      ASSERT_TRUE(KestrelSdkEngine::StartConsumablePurchase("moonlitjars.coins.small", "cp1"));
      ASSERT_TRUE(WaitFor(SdkEvents::PurchaseVerified));
      key = PurchaseResult::Parse(Payload(SdkEvents::PurchaseVerified)).TransactionKey;
      file = "orders.json";
      break;
    case Stored::RedeemedCode:
      KestrelSdkEngine::RedeemCode("MOONLIT");
      ASSERT_TRUE(WaitForPayload(SdkEvents::RedeemResult, "\"ok\":true"));
      file = "redeemed.json";
      break;
  }
  const auto before = Paths::ReadFile(Dir() / file);
  // Without this check, a file missing both now and at the end would compare as equal and the test
  // would prove nothing.
  ASSERT_TRUE(before.has_value());

  switch (c.fault) {
    // A write to the temporary name follows the link to /dev/full, where it fails as if the disk
    // were full, while the real file stays readable.
    case Fault::DevFullAtTheTemporaryName: std::filesystem::create_symlink("/dev/full", Dir() / (file + ".tmp")); break;
    case Fault::FullFileSystem: disk->FillUp(); break;
    case Fault::ReadOnlyFileSystem: ASSERT_TRUE(disk->MakeReadOnly()); break;
  }
  // The good run left events with the same names, which would satisfy the waits below at once.
  events.clear();
  switch (c.stored) {
    case Stored::CloudCopy:
      provider->state = "{\"level\":4}";
      KestrelSdkEngine::SaveCloudNow("second");
      ASSERT_TRUE(WaitForPayload(SdkEvents::CloudSyncStateChanged, "failed"));
      EXPECT_NE(Payload(SdkEvents::CloudSyncStateChanged).find("CLOUD_NOT_STORED"), std::string::npos);
      // The journal is searched for the reason "second", so the successful first upload does not
      // count.
      EXPECT_EQ(HostSdk::JournalCount("event:CloudSyncStateChanged {\"state\":\"uploaded\",\"reason\":\"second\""), 0u);
      break;
    case Stored::NewOrder:
      // An order that cannot be stored is refused by the call itself, and no PurchaseStarted may
      // follow.
      EXPECT_FALSE(KestrelSdkEngine::StartConsumablePurchase("moonlitjars.coins.small", "cp2"));
      PumpFor(50);
      EXPECT_FALSE(Has(SdkEvents::PurchaseStarted));
      break;
    case Stored::FinishedOrder:
      KestrelSdkEngine::FinishPurchase(key, true);
      ASSERT_TRUE(WaitFor(SdkEvents::PurchaseFinished));
      EXPECT_NE(Payload(SdkEvents::PurchaseFinished).find("finish_not_stored"), std::string::npos);
      break;
    case Stored::RedeemedCode:
      // A code other than the one redeemed above, since a used code would be answered with the
      // usage limit and not with the storage failure.
      KestrelSdkEngine::RedeemCode("CANDLES");
      ASSERT_TRUE(WaitFor(SdkEvents::RedeemResult));
      EXPECT_NE(Payload(SdkEvents::RedeemResult).find("\"errorCode\":\"SERVER_ERROR\""), std::string::npos);
      break;
  }
  EXPECT_EQ(Paths::ReadFile(Dir() / file), before);
  // symlink_status looks at the link itself and does not follow it to /dev/full, so the check
  // proves that the temporary name was removed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Dir() / (file + ".tmp"))));
}

std::vector<Case> AllCases() {
  std::vector<Case> all;
  // Three faults times four kinds of file give 12 cases.
  for (Fault f : {Fault::DevFullAtTheTemporaryName, Fault::FullFileSystem, Fault::ReadOnlyFileSystem})
    for (Stored s : {Stored::CloudCopy, Stored::NewOrder, Stored::FinishedOrder, Stored::RedeemedCode})
      all.push_back({f, s});
  return all;
}

// Turns the enum values into indexes, so fault 2 with stored 3 becomes ReadOnlyDisk_RedeemedCode.
// GoogleTest needs names that are unique and made only of letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  static const char* faults[] = {"DevFull", "FullDisk", "ReadOnlyDisk"};
  static const char* stored[] = {"CloudCopy", "NewOrder", "FinishedOrder", "RedeemedCode"};
  return std::string(faults[static_cast<int>(info.param.fault)]) + "_" + stored[static_cast<int>(info.param.stored)];
}

INSTANTIATE_TEST_SUITE_P(EachFaultAndFile, StandInOnAFaultyDisk, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace disk

}  // namespace
