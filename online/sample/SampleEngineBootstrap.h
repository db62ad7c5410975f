#pragma once
// The SDK's ready-made minimal host: how any game wires itself to the bridge. It loads the
// configuration, initialises, subscribes to events, installs a snapshot provider, grants
// purchases idempotently and forwards the host lifecycle. Nothing of the game creates it: a host
// places the component in a scene. Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/Component.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "online/sample/SampleSnapshotProvider.h"

class WebRequest;

namespace KestrelSDK::Samples {

class SampleEngineBootstrap final : public Component {
 public:
  static constexpr double ConfigLoadTimeoutSeconds = 5;
  static constexpr const char* StoreCatalogCacheKey = "KestrelSDK.StoreCatalog.Success";

  SampleEngineBootstrap();
  ~SampleEngineBootstrap() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  // For hosts that report focus separately from pause.
  void OnApplicationFocus(bool focused);

  void RequestLogout();

  static bool RegisterConsumableProductsFromCatalog(const std::string& catalogJson);
  static bool ApplyStoreCatalogSnapshot(const std::string& remoteJson, const std::string& localFallbackJson);
  static bool IsStoreCatalogJson(const std::string& json);

  SampleSnapshotProvider* Provider() const { return _snapshotProvider.get(); }
  const std::string& ConfigPath() const { return _configPath; }

 private:
  void LoadConfig();
  void Initialise(const std::string& config);
  void OnEvent(const std::string& eventName, const std::string& payloadJson);
  void PurchaseStep(const std::string& eventName, const std::string& payloadJson);
  void Unsubscribe();

  std::shared_ptr<SampleSnapshotProvider> _snapshotProvider;
  std::string _configPath;
  std::set<std::string> _processedTransactions;
  std::unique_ptr<WebRequest> request;
  double requestStartedAt = 0;
  std::optional<KestrelSdkEngine::HandlerId> handler;
};

}  // namespace KestrelSDK::Samples
