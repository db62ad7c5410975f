#pragma once
// The game's side of the SDK's cloud copy. The save travels in an envelope
// {"schemaVersion":1,"save":<save file text>}; envelopes that come back are checked strictly
// (FormatError with a short message, before anything changes) and applied without losing the
// purchases and gift-code receipts still pending on this device. A successful save asks the SDK
// for an upload ("purchase" and "redeem" at once, others only mark the copy dirty); the write made
// by an apply is never sent back. Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "save/MiniJson.h"
#include "save/SaveData.h"

class CloudSave {
 public:
  static constexpr int SchemaVersion = 1;

  struct Envelope {
    int32_t schemaVersion = 0;
    SaveData save;
  };

  static bool IsImmediateReason(std::string_view reason);  // "purchase", "redeem"

  static void Install();
  static void OnSaved(const std::string& reason);
  static void Request(const std::string& reason, bool immediate);
  static void FlushPending();
  static void Reset();  // drops the held reason (log-out)

  static std::string BuildSnapshot();
  static std::string Wrap(const std::string& saveJson);
  static MiniJson::Object ParseRoot(std::string_view json);
  static Envelope Read(std::string_view json, const MiniJson::Object& root);
  static std::string MigrateSnapshot(const std::string& json);
  static void ApplySnapshot(const std::string& json);
  static bool HasPersistableData(const std::string& json);

  static bool Applying() { return applying; }
  static const std::optional<std::string>& PendingReason() { return pendingReason; }

  // Start state, subscription dropped (tests).
  static void ResetAll();

 private:
  static inline bool applying = false;
  static inline std::optional<std::string> pendingReason;
};
