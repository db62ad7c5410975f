/*
 * Carries the game's calls to the native bridge object and takes events, catalog answers and
 * snapshot requests back through JavaProxy objects. Initialize comes first: it fixes the main
 * thread, creates the bridge, attaches the event proxy and passes the configuration. Plain calls
 * then go through CallBridge, while incoming ones land in a proxy's Invoke, which queues work on
 * EngineMainThreadDispatcher or waits for it there. The static state is split over three mutexes,
 * for the bridge with its flag, the handlers and the waiting catalog proxies; native calls and
 * handlers run with none of them held.
 */
#include "online/sdk/KestrelSdkEngine.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>

#include "engine/Log.h"
#include "online/sdk/EngineMainThreadDispatcher.h"
#include "online/sdk/ErrorText.h"
#include "online/sdk/Json.h"
#include "online/sdk/SdkEvents.h"

namespace KestrelSDK {

using HostBridge::Args;
using HostBridge::Value;

// Handed to a catalog callback when there is no bridge or the native call throws, so the callback
// gets JSON text in these cases as well.
const std::string KestrelSdkEngine::StoreCatalogNotReadyJson =
    "{\"httpStatus\":0,\"code\":-1,\"message\":\"sdk not initialized\",\"data\":{},"
    "\"error_code\":\"SDK_NOT_READY\"}";

std::mutex KestrelSdkEngine::bridgeLock;
std::shared_ptr<HostBridge::JavaObject> KestrelSdkEngine::_bridge;
bool KestrelSdkEngine::_initialized = false;
std::mutex KestrelSdkEngine::Handlers;
std::vector<KestrelSdkEngine::HandlerEntry> KestrelSdkEngine::handlerList;
KestrelSdkEngine::HandlerId KestrelSdkEngine::lastHandlerId = 0;
std::mutex KestrelSdkEngine::StoreCatalogProxies;
std::vector<std::shared_ptr<StoreCatalogProxy>> KestrelSdkEngine::catalogProxies;

namespace {

// A missing argument reads as empty text instead of indexing past the end.
std::string ArgText(const Args& args, size_t index) {
  return index < args.size() ? HostBridge::AsString(args[index]) : std::string();
}

// True for empty text too, since all_of holds on an empty range. The unsigned char parameter
// matters: isspace is undefined for the negative values that plain char can give for non-ASCII
// bytes.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Receives the component's events on its threads and queues them for the main thread.
class EventProxy final : public HostBridge::JavaProxy {
 public:
  const std::string& InterfaceName() const override { return name; }
  Value Invoke(std::string_view method, const Args& args) override {
    if (method != "onEngineEvent") throw HostBridge::JavaError("no method " + std::string(method));
    std::string eventName = ArgText(args, 0);
    std::string payload = ArgText(args, 1);
    // The closure owns both strings because it runs on a later Pump, when args may be gone. The
    // component's thread does not wait for the handlers.
    EngineMainThreadDispatcher::Enqueue([eventName = std::move(eventName), payload = std::move(payload)] {
      KestrelSdkEngine::Emit(eventName, payload);
    });
    return {};
  }

 private:
  const std::string name = KestrelSdkEngine::EventListenerInterface;
};

// Answers the component's synchronous snapshot requests by running the provider on the main thread.
class SnapshotProxy final : public HostBridge::JavaProxy {
 public:
  explicit SnapshotProxy(std::shared_ptr<KestrelSdkSnapshotProvider> provider)
      : _provider(std::move(provider)) {}

  const std::string& InterfaceName() const override { return name; }

  Value Invoke(std::string_view method, const Args& args) override {
    if (method == "buildSnapshot") {
      std::string text = RunString([](KestrelSdkSnapshotProvider& p) { return p.BuildSnapshot(); },
                                   "Engine main-thread snapshot build timed out.");
      if (IsBlank(text)) throw std::runtime_error("Snapshot provider returned an empty snapshot.");
      return text;
    }
    if (method == "migrateSnapshot") {
      const std::string data = ArgText(args, 0);
      std::string text = RunString(
          [&data](KestrelSdkSnapshotProvider& p) { return p.MigrateSnapshot(data); },
          "Engine main-thread snapshot migration timed out.");
      if (IsBlank(text)) throw std::runtime_error("Snapshot migration returned an empty snapshot.");
      return text;
    }
    if (method == "tryApplySnapshot") {
      const std::string expected = ArgText(args, 0);
      const std::string data = ArgText(args, 1);
      // The flag is shared with the queued item instead of living on this stack frame, and stays
      // false when the comparison below fails.
      auto applied = std::make_shared<bool>(false);
      Run(
          [expected, data, applied](KestrelSdkSnapshotProvider& p) {
            // Comparing and applying in one main-thread item leaves no gap in which other
            // main-thread work could change the state. If the component expected "A" and the game
            // now builds "B", nothing is applied and the answer is false.
            if (p.BuildSnapshot() != expected) return;
            p.ApplySnapshot(data);
            *applied = true;
          },
          "Engine guarded snapshot apply timed out.");
      return *applied;
    }
    if (method == "applySnapshot") {
      const std::string data = ArgText(args, 0);
      Run([data](KestrelSdkSnapshotProvider& p) { p.ApplySnapshot(data); },
          "Engine main-thread snapshot apply timed out.");
      return {};
    }
    if (method == "hasPersistableData") {
      const std::string data = ArgText(args, 0);
      auto has = std::make_shared<bool>(false);
      Run([data, has](KestrelSdkSnapshotProvider& p) { *has = p.HasPersistableData(data); },
          "Engine main-thread snapshot data check timed out.");
      return *has;
    }
    throw HostBridge::JavaError("no method " + std::string(method));
  }

 private:
  // Returns once work has finished on the main thread. A missing provider, a time-out and a
  // failure inside work each leave Invoke as an exception. The queued item holds its own reference
  // to the provider, so it does not depend on this proxy staying alive.
  void Run(std::function<void(KestrelSdkSnapshotProvider&)> work, const char* timeoutMessage) {
    auto provider = _provider;
    if (!provider) throw std::runtime_error("No snapshot provider is set.");
    const bool done = EngineMainThreadDispatcher::TryEnqueueBlocking(
        [provider, work = std::move(work)] { work(*provider); },
        EngineMainThreadDispatcher::MainThreadDispatchTimeoutMs);
    if (!done) throw std::runtime_error(timeoutMessage);
  }

  // The item fills a shared string; Run throws on a time-out, so an unfilled result is not
  // returned.
  std::string RunString(std::function<std::string(KestrelSdkSnapshotProvider&)> work,
                        const char* timeoutMessage) {
    auto result = std::make_shared<std::string>();
    Run([result, work = std::move(work)](KestrelSdkSnapshotProvider& p) { *result = work(p); },
        timeoutMessage);
    return *result;
  }

  const std::string name = KestrelSdkEngine::SnapshotProviderInterface;
  const std::shared_ptr<KestrelSdkSnapshotProvider> _provider;
};

}  // namespace

// Waits for one store-catalog answer; kept alive by the engine's list until it comes.
class StoreCatalogProxy final : public HostBridge::JavaProxy {
 public:
  StoreCatalogProxy(std::string requestId, KestrelSdkEngine::StoreCatalogCompleted completed)
      : _requestId(std::move(requestId)), _completed(std::move(completed)) {}

  const std::string& InterfaceName() const override { return name; }
  const std::string& RequestId() const { return _requestId; }

  Value Invoke(std::string_view method, const Args& args) override {
    if (method != "onStoreCatalogResult") throw HostBridge::JavaError("no method " + std::string(method));
    if (ArgText(args, 0) != _requestId) return {};
    // Only the first answer counts: a repeated callback must not complete the request twice.
    if (!KestrelSdkEngine::RemoveStoreCatalogProxy(this)) return {};
    std::string result = ArgText(args, 1);
    // Missing or empty text becomes an empty object, so completed gets something that parses as
    // JSON.
    if (result.empty()) result = "{}";
    EngineMainThreadDispatcher::Enqueue(
        [completed = _completed, result = std::move(result)] { completed(result); });
    return {};
  }

 private:
  const std::string name = KestrelSdkEngine::StoreCatalogCallbackInterface;
  const std::string _requestId;
  const KestrelSdkEngine::StoreCatalogCompleted _completed;
};

std::shared_ptr<HostBridge::JavaObject> KestrelSdkEngine::Bridge() {
  std::lock_guard<std::mutex> guard(bridgeLock);
  return _bridge;
}

// Bridge() hands out a counted reference and releases the lock before Call, so a native method
// that calls back into this class does not deadlock on the non-recursive mutex. Without a bridge,
// the empty Value lets the typed wrappers return their defaults. Exceptions from Call pass through
// to the caller, except where CallBoolLogged catches them.
Value KestrelSdkEngine::CallBridge(const char* method, const Args& args) {
  auto bridge = Bridge();
  if (!bridge) return {};
  return bridge->Call(method, args);
}

// A bridge left by a failed attempt is reused, so a retry repeats attachEngine and initialize on
// the same object. Once initialised, a further call returns true and ignores its configJson.
bool KestrelSdkEngine::Initialize(const std::string& configJson) {
  if (IsInitialized()) return true;
  // Has to precede attachEngine: events are queued through the dispatcher, which drops items until
  // it is set up. On the wrong thread no event is emitted, since Emit would run the handlers on
  // that thread.
  if (!EngineMainThreadDispatcher::InitializeOnMainThread()) {
    Log::Error("[KestrelSDK] Initialize must be called from the Engine main thread.");
    return false;
  }
  try {
    auto host = HostBridge::CurrentHost();
    if (!host) throw HostBridge::JavaError("no host bridge is installed");
    auto activity = host->CurrentActivity();
    std::shared_ptr<HostBridge::JavaObject> bridge = Bridge();
    if (!bridge) {
      bridge = host->NewObject(BridgeClass);
      if (!bridge) throw HostBridge::JavaError("could not create " + std::string(BridgeClass));
      std::lock_guard<std::mutex> guard(bridgeLock);
      _bridge = bridge;
    }
    // The listener goes in before initialize, so that events raised during that call have
    // somewhere to go.
    bridge->Call("attachEngine", {std::make_shared<EventProxy>()});
    bridge->Call("initialize", {activity, configJson});
    std::lock_guard<std::mutex> guard(bridgeLock);
    _initialized = true;
    return true;
  } catch (const std::exception& e) {
    Log::Error(std::string("[KestrelSDK] init failed: ") + e.what());
    // The handlers run before this function returns false. The explicit std::string selects the
    // text alternative of Json::Value; under the original C++17 rules a bare literal would convert
    // to bool.
    Emit(SdkEvents::OnInitResult,
         Json::Object({{"ok", false}, {"errorCode", std::string("CONFIG_INVALID")}}));
    return false;
  }
}

bool KestrelSdkEngine::IsInitialized() {
  std::lock_guard<std::mutex> guard(bridgeLock);
  return _initialized;
}

bool KestrelSdkEngine::HasBridge() { return Bridge() != nullptr; }

bool KestrelSdkEngine::InstallBuiltinUi() { return HostBridge::AsBool(CallBridge("installBuiltinUi")); }
void KestrelSdkEngine::Bootstrap() { CallBridge("bootstrap"); }
void KestrelSdkEngine::LoginInteractive() { CallBridge("loginInteractive"); }
void KestrelSdkEngine::AcceptLegalDocuments() { CallBridge("acceptLegalDocuments"); }
bool KestrelSdkEngine::IsSignedIn() { return HostBridge::AsBool(CallBridge("isSignedIn")); }
std::string KestrelSdkEngine::GetUserId() { return HostBridge::AsString(CallBridge("getUserId")); }
std::string KestrelSdkEngine::GetDisplayName() {
  return HostBridge::AsString(CallBridge("getDisplayName"));
}
void KestrelSdkEngine::StartPurchase(const std::string& productId) {
  CallBridge("startPurchase", {productId});
}

bool KestrelSdkEngine::StartConsumablePurchase(const std::string& productId,
                                               const std::string& clientPurchaseId) {
  // A failed Initialize can leave a bridge behind with the flag still false; this check then
  // answers false without a native call.
  if (!IsInitialized()) return false;
  return HostBridge::AsBool(CallBridge("startConsumablePurchase", {productId, clientPurchaseId}));
}

void KestrelSdkEngine::RegisterConsumableProducts(const std::string& productsJson) {
  CallBridge("registerConsumableProducts", {productsJson});
}
bool KestrelSdkEngine::CanUsePayments() { return HostBridge::AsBool(CallBridge("canUsePayments")); }
std::string KestrelSdkEngine::GetLocalizedProductPrice(const std::string& productId) {
  return HostBridge::AsString(CallBridge("getLocalizedProductPrice", {productId}));
}
void KestrelSdkEngine::FinishPurchase(const std::string& transactionKey, bool localHandled) {
  CallBridge("finishPurchase", {transactionKey, localHandled});
}

void KestrelSdkEngine::SetSnapshotProvider(std::shared_ptr<KestrelSdkSnapshotProvider> provider) {
  // Without a bridge the provider is dropped, not remembered. The engine keeps no copy of it
  // either, so a new bridge after ResetForColdStart needs this call again.
  if (!Bridge()) return;
  CallBridge("setSnapshotProvider", {std::make_shared<SnapshotProxy>(std::move(provider))});
}

void KestrelSdkEngine::MarkCloudDirty(const std::string& reason) { CallBridge("markCloudDirty", {reason}); }
void KestrelSdkEngine::SaveCloudNow(const std::string& reason) { CallBridge("saveCloudNow", {reason}); }
bool KestrelSdkEngine::CheckpointCloudLocal() {
  return HostBridge::AsBool(CallBridge("checkpointCloudLocal"));
}

// No bridge and a null answer both give an empty object, so callers need not handle the two cases
// apart.
std::string KestrelSdkEngine::GetCachedRemoteSnapshot() {
  if (!Bridge()) return "{}";
  const Value result = CallBridge("getCachedRemoteSnapshot");
  if (HostBridge::IsNull(result)) return "{}";
  return HostBridge::AsString(result);
}

void KestrelSdkEngine::RedeemCode(const std::string& code) { CallBridge("redeemCode", {code}); }
void KestrelSdkEngine::TrackEvent(const std::string& name, const std::string& propertiesJson) {
  CallBridge("trackEvent", {name, propertiesJson});
}
void KestrelSdkEngine::FlushTelemetry() { CallBridge("flushTelemetry"); }

void KestrelSdkEngine::RequestStoreCatalog(StoreCatalogCompleted completed) {
  if (!completed) return;
  auto bridge = Bridge();
  if (!bridge) {
    EngineMainThreadDispatcher::Enqueue([completed] { completed(StoreCatalogNotReadyJson); });
    return;
  }
  auto proxy = std::make_shared<StoreCatalogProxy>(Json::NewGuidHex(), completed);
  {
    // Registered before the native call, because the answer may arrive before Call returns, and
    // Invoke drops an answer whose proxy is not in the list.
    std::lock_guard<std::mutex> guard(StoreCatalogProxies);
    catalogProxies.push_back(proxy);
  }
  try {
    bridge->Call("requestStoreCatalog", {proxy->RequestId(), proxy});
  } catch (...) {
    // Only complete here if the component has not answered (and so removed the proxy) already.
    const bool stillWaiting = RemoveStoreCatalogProxy(proxy.get());
    Log::Error("[KestrelSDK] requestStoreCatalog failed: " + ErrorText(std::current_exception()));
    if (stillWaiting)
      EngineMainThreadDispatcher::Enqueue([completed] { completed(StoreCatalogNotReadyJson); });
  }
}

// Decides which side may complete a request: lookup and erase share one lock, so when an answer
// races the error path only one of them gets true. Repeated answers, and answers after Reset, find
// no entry and get false.
bool KestrelSdkEngine::RemoveStoreCatalogProxy(const StoreCatalogProxy* proxy) {
  std::shared_ptr<StoreCatalogProxy> removed;  // released after the lock
  // Must stay declared after removed: locals are destroyed in reverse order, so the mutex is free
  // again before the proxy's reference is dropped.
  std::lock_guard<std::mutex> guard(StoreCatalogProxies);
  auto it = std::find_if(catalogProxies.begin(), catalogProxies.end(),
                         [proxy](const auto& p) { return p.get() == proxy; });
  if (it == catalogProxies.end()) return false;
  removed = std::move(*it);
  catalogProxies.erase(it);
  return true;
}

size_t KestrelSdkEngine::PendingStoreCatalogRequests() {
  std::lock_guard<std::mutex> guard(StoreCatalogProxies);
  return catalogProxies.size();
}

bool KestrelSdkEngine::SignOut() { return HostBridge::AsBool(CallBridge("signOut")); }

// False can mean no bridge, a native false or a logged exception, and the caller cannot tell
// which. Exceptions not derived from std::exception still pass through.
bool KestrelSdkEngine::CallBoolLogged(const char* method) {
  try {
    return HostBridge::AsBool(CallBridge(method));
  } catch (const std::exception& e) {
    Log::Error(std::string("[KestrelSDK] ") + method + " failed: " + e.what());
    return false;
  }
}

bool KestrelSdkEngine::SignOutAndRestart() { return CallBoolLogged("signOutAndRestart"); }
bool KestrelSdkEngine::RestartApplication() { return CallBoolLogged("restartApplication"); }

void KestrelSdkEngine::RequestBootstrapExit(const std::string& reason) {
  CallBridge("requestBootstrapExit", {reason});
}
void KestrelSdkEngine::OnHostResume() { CallBridge("onHostResume"); }
void KestrelSdkEngine::OnHostPause() { CallBridge("onHostPause"); }
void KestrelSdkEngine::OnHostStop() { CallBridge("onHostStop"); }
void KestrelSdkEngine::OnHostDestroy() { CallBridge("onHostDestroy"); }

// Waiting catalog proxies stay registered, so a late answer to a request made on the old bridge
// can still complete. With the flag cleared, the next Initialize creates a fresh bridge.
void KestrelSdkEngine::ResetForColdStart() {
  std::shared_ptr<HostBridge::JavaObject> dropped;  // released outside the lock
  std::lock_guard<std::mutex> guard(bridgeLock);
  dropped = std::move(_bridge);
  _bridge.reset();
  _initialized = false;
}

KestrelSdkEngine::HandlerId KestrelSdkEngine::AddOnEvent(SdkEventHandler handler) {
  std::lock_guard<std::mutex> guard(Handlers);
  // Ids start at 1, and Reset leaves the counter alone, so an id from before a Reset does not
  // match a newer handler.
  const HandlerId id = ++lastHandlerId;
  handlerList.push_back({id, std::make_shared<SdkEventHandler>(std::move(handler))});
  return id;
}

void KestrelSdkEngine::RemoveOnEvent(HandlerId id) {
  std::lock_guard<std::mutex> guard(Handlers);
  handlerList.erase(std::remove_if(handlerList.begin(), handlerList.end(),
                                   [id](const HandlerEntry& e) { return e.id == id; }),
                    handlerList.end());
}

// Works on a copy of the list, so a handler may subscribe or unsubscribe without deadlock. Such
// changes count from the next event: if handler 1 removes handler 2, handler 2 still gets this
// one, kept alive by the copied pointer. An empty handler is skipped, and one that throws is
// logged without stopping the rest.
void KestrelSdkEngine::Emit(const std::string& eventName, const std::string& payloadJson) {
  std::vector<HandlerEntry> copy;
  {
    std::lock_guard<std::mutex> guard(Handlers);
    copy = handlerList;
  }
  for (const auto& entry : copy) {
    if (!entry.handler || !*entry.handler) continue;
    try {
      (*entry.handler)(eventName, payloadJson);
    } catch (...) {
      Log::Error("[KestrelSDK] handler error: " + ErrorText(std::current_exception()));
    }
  }
}

// Swapping moves the entries into locals that are destroyed after their mutex is released, so
// destructors run without these locks. Items already in the dispatcher's queue are not touched.
void KestrelSdkEngine::Reset() {
  ResetForColdStart();
  std::vector<HandlerEntry> handlers;
  std::vector<std::shared_ptr<StoreCatalogProxy>> proxies;
  {
    std::lock_guard<std::mutex> guard(Handlers);
    handlers.swap(handlerList);
  }
  std::lock_guard<std::mutex> guard(StoreCatalogProxies);
  proxies.swap(catalogProxies);
}

}  // namespace KestrelSDK
