#pragma once
// The sample host's snapshot provider: a tiny game state (level, a skin, coins, a booster) kept
// in the engine's preference store under "kessdk_sample.", with the purchase keys it has granted.
// Shows a host how to build, apply and check snapshots and how to grant a reward idempotently.

#include <string>
#include <vector>

#include "online/sdk/KestrelSdkSnapshotProvider.h"

namespace KestrelSDK::Samples {

class SampleSnapshotProvider final : public KestrelSdkSnapshotProvider {
 public:
  static constexpr const char* Prefix = "kessdk_sample.";
  static constexpr const char* KeyTransactions = "processedTransactions";
  static constexpr const char* KeyGrants = "processedGrants";

  std::string BuildSnapshot() override;
  void ApplySnapshot(const std::string& dataJson) override;
  bool HasPersistableData(const std::string& dataJson) override;

  // Adds the reward's "gold" to the coins once per transaction key; false for an empty key.
  bool ApplyDirectReward(const std::string& transactionKey, const std::string& rewardJson);

  // Stored values, with their baselines when absent.
  static int GetInt(const std::string& name, int baseline);
  static void SetInt(const std::string& name, int value);
  static int64_t SavedAt();
  static std::vector<std::string> GetList(const std::string& name);
  static void SetList(const std::string& name, const std::vector<std::string>& list);
};

}  // namespace KestrelSDK::Samples
