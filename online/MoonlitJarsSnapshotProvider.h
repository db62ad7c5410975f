#pragma once
// The game's snapshot provider for the SDK's cloud copy: everything goes to CloudSave.

#include "online/sdk/KestrelSdkSnapshotProvider.h"

class MoonlitJarsSnapshotProvider final : public KestrelSDK::KestrelSdkSnapshotProvider {
 public:
  std::string BuildSnapshot() override;
  void ApplySnapshot(const std::string& dataJson) override;
  std::string MigrateSnapshot(const std::string& dataJson) override;
  bool HasPersistableData(const std::string& dataJson) override;
};
