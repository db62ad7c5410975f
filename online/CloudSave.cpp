/*
 * Connects the local save to the cloud copy in both directions. Going out, a Saved event passes
 * through OnSaved to Request, which calls the SDK once the account is ready or may hold a single
 * reason for FlushPending. Coming in, ParseRoot checks the outer shape and Read the version and
 * save, before ApplySnapshot merges and replaces the local data. The applying flag joins the two
 * paths: OnSaved ignores events while it is set.
 */
#include "online/CloudSave.h"

#include <algorithm>

#include "core/Errors.h"
#include "engine/Log.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/SdkGuard.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "save/SaveJson.h"
#include "save/SaveManager.h"

using KestrelSDK::KestrelSdkEngine;

namespace {
std::optional<Event<const std::string&>::Token> savedToken;
}

bool CloudSave::IsImmediateReason(std::string_view reason) { return reason == "purchase" || reason == "redeem"; }

void CloudSave::Install() {
  // Dropping the earlier subscription keeps a repeated Install from requesting every upload twice.
  if (savedToken) SaveManager::Saved.Unsubscribe(*savedToken);
  savedToken = SaveManager::Saved.Subscribe([](const std::string& reason) { OnSaved(reason); });
}

void CloudSave::OnSaved(const std::string& reason) {
  if (applying) return;
  Request(reason, IsImmediateReason(reason));
}

void CloudSave::Request(const std::string& reason, bool immediate) {
  if (SdkAccount::IsReady) {
    // Runs inside the save's Saved event: a failing upload must not cut the saving caller short.
    if (immediate)
      SdkGuard::Run("[Cloud] ", "saveCloudNow", [&] { KestrelSdkEngine::SaveCloudNow(reason); });
    else
      SdkGuard::Run("[Cloud] ", "markCloudDirty", [&] { KestrelSdkEngine::MarkCloudDirty(reason); });
    return;
  }
  // The first reason is kept unless an immediate one replaces it: "level", "purchase", "coins"
  // leaves "purchase". When the SDK is neither ready nor starting, the request is dropped.
  if (SdkBootstrap::IsStarting && (immediate || !pendingReason)) pendingReason = reason;
}

void CloudSave::FlushPending() {
  if (!pendingReason) return;
  const std::string reason = *pendingReason;
  // Cleared before Request, which may hold the reason again if the account is still not ready;
  // clearing afterwards would lose it.
  pendingReason.reset();
  Request(reason, true);
}

void CloudSave::Reset() { pendingReason.reset(); }

void CloudSave::ResetAll() {
  if (savedToken) SaveManager::Saved.Unsubscribe(*savedToken);
  savedToken.reset();
  pendingReason.reset();
  applying = false;
}

std::string CloudSave::Wrap(const std::string& saveJson) {
  return "{\"schemaVersion\":1,\"save\":" + saveJson + "}";
}

std::string CloudSave::BuildSnapshot() { return Wrap(SaveManager::ToJson()); }

MiniJson::Object CloudSave::ParseRoot(std::string_view json) {
  MiniJson::Value root = MiniJson::Parse(json);
  if (!root.IsObject()) throw FormatError("cloud snapshot is not a JSON object");
  return std::move(root.AsObject());
}

// `root` must be parsed from the same `json`: the checks use the tree, while the save itself is
// read from the text.
CloudSave::Envelope CloudSave::Read(std::string_view json, const MiniJson::Object& root) {
  const MiniJson::Value* version = root.Find("schemaVersion");
  if (version == nullptr || !version->IsInt()) throw FormatError("cloud snapshot has no schemaVersion");
  if (version->AsInt() <= 0 || version->AsInt() > SchemaVersion)
    throw FormatError("unsupported cloud schemaVersion " + std::to_string(version->AsInt()));
  const MiniJson::Value* save = root.Find("save");
  if (save == nullptr || !save->IsObject()) throw FormatError("cloud snapshot has no save object");
  Envelope envelope;
  envelope.schemaVersion = static_cast<int32_t>(version->AsInt());
  std::string error;
  envelope.save = SaveData::Zero();
  if (!SaveJson::TryReadMember(json, "save", envelope.save, error))
    throw FormatError("cloud snapshot could not be read");
  SaveManager::Migrate(envelope.save);
  return envelope;
}

std::string CloudSave::MigrateSnapshot(const std::string& json) {
  const MiniJson::Object root = ParseRoot(json);
  if (!root.empty()) {
    // Called only for its exceptions; a valid snapshot goes back unchanged, without the migration.
    Read(json, root);
    return json;
  }
  SaveData fresh;
  fresh.updatedAtUnixMs = 0;
  return Wrap(SaveManager::ToJson(fresh));
}

bool CloudSave::HasPersistableData(const std::string& json) {
  const MiniJson::Object root = ParseRoot(json);
  // An empty object means no cloud save yet; Read would throw on it for lacking a schemaVersion.
  if (root.empty()) return false;
  return Read(json, root).save.HasProgress();
}

void CloudSave::ApplySnapshot(const std::string& json) {
  SaveData incoming = Read(json, ParseRoot(json)).save;
  const SaveData& local = SaveManager::Data();
  for (const PendingPurchase& p : local.pendingPurchases) {
    // The cloud's entry wins on a shared id: local A, B and incoming B, C become B, C, A.
    const bool known = std::any_of(incoming.pendingPurchases.begin(), incoming.pendingPurchases.end(),
                                   [&](const PendingPurchase& q) { return q.clientPurchaseId == p.clientPurchaseId; });
    if (!known) incoming.pendingPurchases.push_back(p);
  }
  for (const PendingRedeem& r : local.pendingRedeems) {
    const bool known = std::any_of(incoming.pendingRedeems.begin(), incoming.pendingRedeems.end(),
                                   [&](const PendingRedeem& q) { return q.transactionKey == r.transactionKey; });
    if (!known) incoming.pendingRedeems.push_back(r);
  }
  // The destructor clears the flag even if ReplaceAll throws; left set, it would silence all later
  // save events.
  struct ApplyingScope {
    ApplyingScope() { applying = true; }
    ~ApplyingScope() { applying = false; }
  };
  {
    ApplyingScope scope;
    SaveManager::ReplaceAll(std::move(incoming), "cloud_apply", true);
  }
  Log::Info("[Cloud] snapshot applied, bytes=" + std::to_string(json.size()));
}
