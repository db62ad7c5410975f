#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "hostsdk/HostSdk.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "online/sdk/PurchaseResult.h"
#include "online/sdk/SdkEvents.h"
#include "tests/online/support/OnlineWorld.h"

using namespace KestrelSDK;

namespace {

struct Seen {
  std::string name;
  std::string payload;
};

class StandIn : public OnlineTest::OnlineWorld {
 protected:
  void SetUp() override {
    OnlineWorld::SetUp();
    Subscribe();
  }
  void Subscribe() {
    KestrelSdkEngine::AddOnEvent([this](const std::string& n, const std::string& p) { events.push_back({n, p}); });
  }
  bool Has(const std::string& name) const {
    for (const auto& e : events)
      if (e.name == name) return true;
    return false;
  }
  std::string Payload(const std::string& name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->name == name) return it->payload;
    return "";
  }
  bool WaitFor(const std::string& name) {
    return PumpUntil([&] { return Has(name); });
  }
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
    ASSERT_TRUE(KestrelSdkEngine::Initialize(Config(c.switches)));
    KestrelSdkEngine::Bootstrap();
    ASSERT_TRUE(WaitFor(c.event)) << c.switches;
    EXPECT_NE(Payload(c.event).find(c.fragment), std::string::npos) << Payload(c.event);
  }
  KestrelSdkEngine::ResetForColdStart();
  ASSERT_TRUE(KestrelSdkEngine::Initialize(Config(R"({"installBuiltinUi":{"fail":true},"isSignedIn":{"throw":true}})")));
  EXPECT_FALSE(KestrelSdkEngine::InstallBuiltinUi());
  EXPECT_THROW(KestrelSdkEngine::IsSignedIn(), HostBridge::JavaError);
}

TEST_F(StandIn, StoreCatalogAnswersWithTheConfiguredCatalogOrTheSwitchedFailure) {
  Start(Config(R"({})"));
  std::string answer;
  KestrelSdkEngine::RequestStoreCatalog([&](const std::string& r) { answer = r; });
  ASSERT_TRUE(PumpUntil([&] { return !answer.empty(); }));
  EXPECT_EQ(answer.rfind("{\"httpStatus\":200,\"code\":0,\"message\":\"ok\",\"data\":{\"revision\":1,\"iap\":[", 0), 0u);

  KestrelSdkEngine::ResetForColdStart();
  events.clear();
  Start(Config(R"({"requestStoreCatalog":{"fail":true,"httpStatus":503}})"));
  answer.clear();
  KestrelSdkEngine::RequestStoreCatalog([&](const std::string& r) { answer = r; });
  ASSERT_TRUE(PumpUntil([&] { return !answer.empty(); }));
  EXPECT_NE(answer.find("\"httpStatus\":503"), std::string::npos);
  EXPECT_EQ(KestrelSdkEngine::PendingStoreCatalogRequests(), 0u);
}

TEST_F(StandIn, CloudCopyIsUploadedThroughTheSnapshotProxyAndAppliedOnAFreshInstall) {
  auto provider = std::make_shared<Provider>();
  ASSERT_TRUE(KestrelSdkEngine::Initialize(Config()));
  KestrelSdkEngine::SetSnapshotProvider(provider);
  KestrelSdkEngine::Bootstrap();
  ASSERT_TRUE(WaitFor(SdkEvents::BootstrapReady));
  provider->state = "{\"level\":7}";
  KestrelSdkEngine::SaveCloudNow("purchase");
  ASSERT_TRUE(PumpUntil([&] { return Payload(SdkEvents::CloudSyncStateChanged).find("uploaded") != std::string::npos; }));
  EXPECT_EQ(KestrelSdkEngine::GetCachedRemoteSnapshot(), "{\"level\":7}");

  // Same account, fresh local state: the bootstrap brings the cloud copy back.
  KestrelSdkEngine::ResetForColdStart();
  events.clear();
  provider->state = "{\"fresh\":true}";
  ASSERT_TRUE(KestrelSdkEngine::Initialize(Config()));
  KestrelSdkEngine::SetSnapshotProvider(provider);
  KestrelSdkEngine::Bootstrap();
  ASSERT_TRUE(WaitFor(SdkEvents::BootstrapReady));
  EXPECT_EQ(provider->state, "{\"level\":7}");
  EXPECT_TRUE(HostSdk::JournalCount("event:CloudSyncStateChanged {\"state\":\"applied\"}") == 1);
}

TEST_F(StandIn, GiftCodesFollowTheConfiguredServerAnswers) {
  Start(Config());
  struct Case {
    const char* code;
    const char* fragment;
  };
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
  EXPECT_NE(verified.find("\"rewardJson\":\"{\\\"rewards\\\":{\\\"1\\\":500}}\""), std::string::npos);
  EXPECT_TRUE(Has(SdkEvents::PaymentUiStateChanged));

  // Not finished: the next bootstrap delivers it again.
  KestrelSdkEngine::ResetForColdStart();
  events.clear();
  Start(Config());
  ASSERT_TRUE(WaitFor(SdkEvents::PurchaseVerified));
  EXPECT_EQ(Payload(SdkEvents::PurchaseVerified), verified);
  const auto r = PurchaseResult::Parse(verified);
  KestrelSdkEngine::FinishPurchase(r.TransactionKey, true);
  ASSERT_TRUE(WaitFor(SdkEvents::PurchaseFinished));
  EXPECT_NE(Payload(SdkEvents::PurchaseFinished).find("consumed"), std::string::npos);

  KestrelSdkEngine::ResetForColdStart();
  events.clear();
  Start(Config());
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
  ASSERT_TRUE(KestrelSdkEngine::StartConsumablePurchase("no.such.product", "cp3"));
  ASSERT_TRUE(WaitFor(SdkEvents::PurchaseStartFailed));
  EXPECT_NE(Payload(SdkEvents::PurchaseStartFailed).find("PAYMENT_PRODUCT_INVALID"), std::string::npos);
}

TEST_F(StandIn, TermsServerGrantsExitAndTelemetryEvents) {
  ASSERT_TRUE(KestrelSdkEngine::Initialize(
      Config("{}", R"({"account":{"termsRequired":true},"payments":{"serverGrantResult":true}})")));
  KestrelSdkEngine::Bootstrap();
  ASSERT_TRUE(WaitFor(SdkEvents::TermsRequired));
  EXPECT_FALSE(Has(SdkEvents::BootstrapReady));
  KestrelSdkEngine::AcceptLegalDocuments();
  ASSERT_TRUE(WaitFor(SdkEvents::BootstrapReady));
  ASSERT_TRUE(KestrelSdkEngine::StartConsumablePurchase("moonlitjars.coins.small", "cp"));
  ASSERT_TRUE(WaitFor(SdkEvents::ServerGrantResult));
  EXPECT_NE(Payload(SdkEvents::ServerGrantResult).find("\"projection\":{"), std::string::npos);
  KestrelSdkEngine::RequestBootstrapExit("player");
  KestrelSdkEngine::TrackEvent("level_start", "{}");
  KestrelSdkEngine::FlushTelemetry();
  ASSERT_TRUE(WaitFor(SdkEvents::BootstrapExitRequested));
  ASSERT_TRUE(WaitFor(SdkEvents::TelemetryStateChanged));
  EXPECT_NE(Payload(SdkEvents::TelemetryStateChanged).find("\"events\":1"), std::string::npos);
}

}  // namespace
