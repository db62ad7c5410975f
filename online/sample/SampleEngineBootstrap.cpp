/*
 * Awake starts reading the configuration, Update polls that request each frame, and its text goes
 * to Initialise, which wires the event handler and snapshot provider before it starts the SDK.
 * Purchase events then reach PurchaseStep, which grants, records and finishes them in that order.
 * RequestLogout can lead back to LoadConfig and so run the same path again. The static catalog
 * functions stand apart from this: they choose a catalog text and register its consumable
 * products.
 */
#include "online/sample/SampleEngineBootstrap.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "engine/net/WebRequest.h"
#include "engine/prefs/PlayerPrefs.h"
#include "online/sdk/EngineMainThreadDispatcher.h"
#include "online/sdk/Json.h"
#include "online/sdk/PurchaseResult.h"
#include "online/sdk/SdkEvents.h"

namespace KestrelSDK::Samples {

namespace {
using Tree = nlohmann::ordered_json;

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

SampleEngineBootstrap::SampleEngineBootstrap() = default;
// The handler captures this, so it has to be removed before the object is gone.
SampleEngineBootstrap::~SampleEngineBootstrap() { Unsubscribe(); }

void SampleEngineBootstrap::Awake() {
  EngineMainThreadDispatcher::EnsureExists();
  _configPath = (Paths::StreamingAssetsRoot() / "config/kessdk_direct_config.json").string();
  LoadConfig();
}

void SampleEngineBootstrap::LoadConfig() {
  request = WebRequest::Get(WebRequest::FileUrl(_configPath));
  request->Send();
  requestStartedAt = Time::realtimeSinceStartup;
}

// A non-null request means that a load is under way; after success, failure or time-out it is null
// and later frames return at once.
void SampleEngineBootstrap::Update() {
  if (!request) return;
  if (!request->IsDone()) {
    if (Time::realtimeSinceStartup - requestStartedAt < ConfigLoadTimeoutSeconds) return;
    Log::Error("[KestrelSDK] config load timed out; aborting bootstrap");
    request->Abort();
    request.reset();
    return;
  }
  // Taken out of the member first, so the result is handled once whatever Initialise does.
  std::unique_ptr<WebRequest> done = std::move(request);
  if (!done->Succeeded()) {
    Log::Error("[KestrelSDK] config load failed: " + done->Error());
    return;
  }
  Initialise(done->Text());
}

void SampleEngineBootstrap::Initialise(const std::string& config) {
  if (!KestrelSdkEngine::Initialize(config)) {
    Log::Error("[KestrelSDK] initialization failed; check kessdk_direct_config.json");
    return;
  }
  // Keeps a repeated initialisation from leaving two handlers, which would process each event
  // twice.
  Unsubscribe();
  handler = KestrelSdkEngine::AddOnEvent(
      [this](const std::string& name, const std::string& payload) { OnEvent(name, payload); });
  if (!KestrelSdkEngine::InstallBuiltinUi())
    Log::Warning("[KestrelSDK] built-in UI unavailable; host UI fallback is active.");
  _snapshotProvider = std::make_shared<SampleSnapshotProvider>();
  KestrelSdkEngine::SetSnapshotProvider(_snapshotProvider);
  // Comes last so that events raised by the bootstrap find the handler and the provider in place.
  KestrelSdkEngine::Bootstrap();
}

void SampleEngineBootstrap::Unsubscribe() {
  if (handler) KestrelSdkEngine::RemoveOnEvent(*handler);
  handler.reset();
}

void SampleEngineBootstrap::OnEvent(const std::string& eventName, const std::string& payloadJson) {
  if (eventName == SdkEvents::BootstrapReady) {
    Log::Info("[KestrelSDK] ready: " + KestrelSdkEngine::GetUserId());
  } else if (eventName == SdkEvents::PurchaseVerified || eventName == SdkEvents::ServerGrantResult) {
    PurchaseStep(eventName, payloadJson);
  } else if (eventName == SdkEvents::BootstrapExitRequested) {
    Log::Info("[KestrelSDK] exit requested \xE2\x80\x94 host decides the action");
  }
}

void SampleEngineBootstrap::PurchaseStep(const std::string& eventName, const std::string& payloadJson) {
  const PurchaseResult result = PurchaseResult::Parse(payloadJson);
  // The grant id is preferred. With grant id "g1" and transaction key "t1" the set remembers "g1",
  // while FinishPurchase is still given "t1".
  const std::string key = result.GrantId && !result.GrantId->empty() ? *result.GrantId : result.TransactionKey;
  if (key.empty()) return;  // nothing to name the grant by
  if (_processedTransactions.count(key) > 0) {
    // Granted earlier in this run: the purchase is finished again without a second reward.
    KestrelSdkEngine::FinishPurchase(result.TransactionKey, true);
    return;
  }
  if (eventName == SdkEvents::PurchaseVerified) {
    const std::string reward = result.RewardJson.value_or("");
    const bool handled = _snapshotProvider && _snapshotProvider->ApplyDirectReward(result.TransactionKey, reward);
    Log::Info(std::string("[KestrelSDK] grant reward handled=") + (handled ? "True" : "False") + ": " + reward);
    // Returning before the key is recorded leaves the purchase unfinished, so a later event for it
    // can try the grant again.
    if (!handled) return;
  } else {
    Log::Info("[KestrelSDK] refresh projection: " + result.ProjectionJson.value_or(""));
  }
  // This set lives only in memory; across restarts the provider's stored transaction list prevents
  // a second reward. Preferences are saved before the purchase is finished, because a stop between
  // the two in the other order could lose the reward.
  _processedTransactions.insert(key);
  PlayerPrefs::Save();
  KestrelSdkEngine::FinishPurchase(result.TransactionKey, true);
  KestrelSdkEngine::SaveCloudNow("purchase_result");
}

void SampleEngineBootstrap::RequestLogout() {
  // A false result has two meanings. If the user is still signed in, nothing changes; if not, the
  // handler is dropped, the SDK reset and the configuration loaded again, so Update initialises
  // afresh.
  if (KestrelSdkEngine::SignOutAndRestart()) return;
  if (KestrelSdkEngine::IsSignedIn()) {
    Log::Warning("[KestrelSDK] sign out failed; the current account is kept");
    return;
  }
  Unsubscribe();
  KestrelSdkEngine::ResetForColdStart();
  LoadConfig();
}

void SampleEngineBootstrap::OnApplicationFocus(bool focused) {
  // Gaining focus does nothing here; resuming is reported by OnApplicationPause(false).
  if (!focused) KestrelSdkEngine::OnHostPause();
}

void SampleEngineBootstrap::OnApplicationPause(bool paused) {
  if (paused) {
    KestrelSdkEngine::OnHostPause();
    KestrelSdkEngine::OnHostStop();
  } else {
    KestrelSdkEngine::OnHostResume();
  }
}

void SampleEngineBootstrap::OnApplicationQuit() {
  KestrelSdkEngine::OnHostPause();
  KestrelSdkEngine::OnHostStop();
  KestrelSdkEngine::OnHostDestroy();
}

void SampleEngineBootstrap::OnDestroy() { Unsubscribe(); }

// All or nothing: the list is registered only after every entry has passed, so one bad entry
// rejects the whole catalog. Blank text counts as a catalog without products and is registered as
// an empty list.
bool SampleEngineBootstrap::RegisterConsumableProductsFromCatalog(const std::string& catalogJson) {
  try {
    const Tree root = Tree::parse(IsBlank(catalogJson) ? std::string("{\"products\":[]}") : catalogJson);
    const auto products = root.is_object() ? root.find("products") : root.end();
    // The type test stands first so that the iterator is dereferenced only for an object that has
    // the member.
    if (!root.is_object() || products == root.end() || !products->is_array())
      throw std::runtime_error("invalid store product entry");
    std::string list = "[";
    for (const Tree& p : *products) {
      const auto text = [&p](const char* key) {
        const auto it = p.is_object() ? p.find(key) : p.end();
        return it != p.end() && it->is_string() ? it->get<std::string>() : std::string();
      };
      const std::string id = text("productId");
      const std::string kind = text("productKind");
      // A missing or non-string member reads as "" and is rejected here, as is an entry that is
      // not an object, so p is an object below.
      if (id.empty() || kind.empty() || (kind != "consumable" && kind != "non_consumable"))
        throw std::runtime_error("invalid store product entry");
      const auto enabled = p.find("enabled");
      // Only an explicit false disables a product. Consumable "a", non-consumable "b" and
      // consumable "c" with enabled false leave just "a" in the list.
      if (kind == "non_consumable" || (enabled != p.end() && enabled->is_boolean() && !enabled->get<bool>())) continue;
      // A length above 1 means an entry follows the bracket; the loop index would not do, since
      // entries can be skipped.
      if (list.size() > 1) list += ',';
      list += "{\"productId\":\"" + Json::Escape(id) + "\",\"productKind\":\"consumable\"}";
    }
    KestrelSdkEngine::RegisterConsumableProducts(list + "]");
    return true;
  } catch (const std::exception& e) {
    Log::Warning(std::string("[KestrelSDK] store snapshot rejected; keeping the previous catalog: ") + e.what());
    return false;
  }
}

bool SampleEngineBootstrap::IsStoreCatalogJson(const std::string& json) {
  if (IsBlank(json)) return false;
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
  const Tree root = Tree::parse(json, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return false;
  const auto products = root.find("products");
  return products != root.end() && products->is_array();
}

// The first text with a products array wins: the remote one, the stored one, the local fallback,
// then an empty list. A stored catalog thus goes before the fallback passed in.
bool SampleEngineBootstrap::ApplyStoreCatalogSnapshot(const std::string& remoteJson, const std::string& localFallbackJson) {
  std::string chosen;
  if (IsStoreCatalogJson(remoteJson)) {
    chosen = remoteJson;
    PlayerPrefs::SetString(StoreCatalogCacheKey, remoteJson);
    PlayerPrefs::Save();
  } else if (const std::string stored = PlayerPrefs::GetString(StoreCatalogCacheKey, ""); IsStoreCatalogJson(stored)) {
    chosen = stored;
  } else if (IsStoreCatalogJson(localFallbackJson)) {
    chosen = localFallbackJson;
  } else {
    chosen = "{\"products\":[]}";
  }
  return RegisterConsumableProductsFromCatalog(chosen);
}

}  // namespace KestrelSDK::Samples
