#pragma once
// The game's one way to the maker's native SDK component. Calls go to the native bridge object by
// Java method name; the component's events and callbacks, which arrive on its own threads, are
// handed to the game on the main thread through EngineMainThreadDispatcher; its synchronous
// snapshot requests run the game's provider on the main thread, waited for at most 10 seconds.
// Every call does nothing (or gives its default) when there is no bridge. Knows no game type.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/HostBridge.h"
#include "online/sdk/KestrelSdkSnapshotProvider.h"
#include "online/sdk/SdkEventHandler.h"

namespace KestrelSDK {

class StoreCatalogProxy;

class KestrelSdkEngine {
 public:
  using HandlerId = uint64_t;
  using StoreCatalogCompleted = std::function<void(const std::string& resultJson)>;

  static constexpr const char* BridgeClass = "com.kestrel.sdk.engine.KestrelSdkEngineBridge";
  static constexpr const char* EventListenerInterface =
      "com.kestrel.sdk.engine.KestrelSdkEngineBridge$EngineEventListener";
  static constexpr const char* SnapshotProviderInterface =
      "com.kestrel.sdk.engine.KestrelSdkEngineBridge$EngineSnapshotProvider";
  static constexpr const char* StoreCatalogCallbackInterface =
      "com.kestrel.sdk.engine.KestrelSdkEngineBridge$EngineStoreCatalogCallback";
  static const std::string StoreCatalogNotReadyJson;

  // Main thread only. True when already initialised or when the component took the configuration.
  static bool Initialize(const std::string& configJson);
  static bool IsInitialized();
  static bool HasBridge();

  static bool InstallBuiltinUi();
  static void Bootstrap();
  static void LoginInteractive();
  static void AcceptLegalDocuments();
  static bool IsSignedIn();
  static std::string GetUserId();
  static std::string GetDisplayName();
  static void StartPurchase(const std::string& productId);
  static bool StartConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId);
  static void RegisterConsumableProducts(const std::string& productsJson);
  static bool CanUsePayments();
  static std::string GetLocalizedProductPrice(const std::string& productId);
  static void FinishPurchase(const std::string& transactionKey, bool localHandled);
  static void SetSnapshotProvider(std::shared_ptr<KestrelSdkSnapshotProvider> provider);
  static void MarkCloudDirty(const std::string& reason);
  static void SaveCloudNow(const std::string& reason);
  static bool CheckpointCloudLocal();
  static std::string GetCachedRemoteSnapshot();
  static void RedeemCode(const std::string& code);
  static void TrackEvent(const std::string& name, const std::string& propertiesJson);
  static void FlushTelemetry();
  // `completed` runs once on the main thread with the component's envelope text.
  static void RequestStoreCatalog(StoreCatalogCompleted completed);
  static bool SignOut();
  static bool SignOutAndRestart();
  static bool RestartApplication();
  static void RequestBootstrapExit(const std::string& reason);
  static void OnHostResume();
  static void OnHostPause();
  static void OnHostStop();
  static void OnHostDestroy();

  // Forgets the bridge (without telling the component) and clears the initialised flag.
  // Subscribed handlers survive.
  static void ResetForColdStart();

  // Event subscription; removing an id that is not subscribed does nothing.
  static HandlerId AddOnEvent(SdkEventHandler handler);
  static void RemoveOnEvent(HandlerId id);
  // Delivers an event to every handler in subscription order, on the calling thread.
  static void Emit(const std::string& eventName, const std::string& payloadJson);

  static size_t PendingStoreCatalogRequests();

  // Back to the start state of a process (tests): no bridge, no handlers, no waiting callbacks.
  static void Reset();

 private:
  friend class StoreCatalogProxy;
  static std::shared_ptr<HostBridge::JavaObject> Bridge();
  static HostBridge::Value CallBridge(const char* method, const HostBridge::Args& args = {});
  // A boolean call whose native failure is logged and answered false.
  static bool CallBoolLogged(const char* method);
  static bool RemoveStoreCatalogProxy(const StoreCatalogProxy* proxy);

  struct HandlerEntry {
    HandlerId id;
    std::shared_ptr<SdkEventHandler> handler;
  };

  static std::mutex bridgeLock;
  static std::shared_ptr<HostBridge::JavaObject> _bridge;
  static bool _initialized;
  static std::mutex Handlers;  // guards handlerList
  static std::vector<HandlerEntry> handlerList;
  static HandlerId lastHandlerId;
  static std::mutex StoreCatalogProxies;  // guards catalogProxies
  static std::vector<std::shared_ptr<StoreCatalogProxy>> catalogProxies;
};

}  // namespace KestrelSDK
