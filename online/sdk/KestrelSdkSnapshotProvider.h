#pragma once
// What the SDK asks of a game when it syncs the cloud copy. Called on the main thread only (the
// bridge moves the component's requests there). Errors are raised as exceptions and reach the
// component as its request's failure.

#include <string>

namespace KestrelSDK {

class KestrelSdkSnapshotProvider {
 public:
  virtual ~KestrelSdkSnapshotProvider() = default;
  // The game's current snapshot text.
  virtual std::string BuildSnapshot() = 0;
  // Replace the game's state by the snapshot.
  virtual void ApplySnapshot(const std::string& dataJson) = 0;
  // Bring an older snapshot up to date; by default unchanged.
  virtual std::string MigrateSnapshot(const std::string& dataJson) { return dataJson; }
  // Whether a snapshot holds progress worth keeping; by default false.
  virtual bool HasPersistableData(const std::string& dataJson) {
    (void)dataJson;
    return false;
  }
};

}  // namespace KestrelSDK
