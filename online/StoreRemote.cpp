/*
 * Each public entry point first makes sure the SDK's resume event is subscribed, and those that
 * want a catalog go through Request, which does nothing while an answer is pending or the account
 * is not ready. Send gives the SDK a callback carrying the generation and attempt number. OnResult
 * drops answers of an older generation, hands a good one to StoreCatalogService, and otherwise
 * lets IsRetryable decide on another Send. inFlight stays set through the waits between attempts,
 * so a whole retry series counts as one request.
 */
#include "online/StoreRemote.h"

#include <cstdint>
#include <optional>

#include "core/Errors.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/SdkPayload.h"
#include "online/StoreCatalogService.h"
#include "online/sdk/KestrelSdkEngine.h"

namespace {
std::optional<Event<>::Token> resumedToken;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

void StoreRemote::EnsureSubscribed() {
  if (resumedToken) return;
  resumedToken = SdkBootstrap::Resumed.Subscribe([] { OnResumed(); });
}

void StoreRemote::Prefetch() {
  EnsureSubscribed();
  Request();
}

void StoreRemote::OnShopOpened() {
  EnsureSubscribed();
  Request();
}

void StoreRemote::OnShopClosed() {
  EnsureSubscribed();
  ShopVisible = false;
}

void StoreRemote::OnResumed() {
  EnsureSubscribed();
  // Send stamps lastRequestAt on retries too. With the last send at 100 s, a resume at 150 s asks
  // nothing and one at 160 s does.
  if (ShopVisible && Time::realtimeSinceStartup - lastRequestAt >= ResumeRefreshSeconds) Request();
}

void StoreRemote::ResetForColdStart() {
  EnsureSubscribed();
  inFlight = false;
  // Pending callbacks and delayed retries hold the old number and drop out at their comparison,
  // which is why inFlight can be cleared here.
  ++generation;
  lastRequestAt = -999;
}

void StoreRemote::Request() {
  EnsureSubscribed();
  if (inFlight || !SdkAccount::IsReady) return;
  inFlight = true;
  Send(generation, 0);
}

void StoreRemote::Send(int gen, int attempt) {
  lastRequestAt = Time::realtimeSinceStartup;
  KestrelSDK::KestrelSdkEngine::RequestStoreCatalog(
      [gen, attempt](const std::string& result) { OnResult(gen, attempt, result); });
}

void StoreRemote::OnResult(int gen, int attempt, const std::string& envelopeJson) {
  // Must come before inFlight is touched: a late answer would otherwise clear the flag of a newer
  // request.
  if (gen != generation) return;
  std::string error;
  if (auto data = ReadEnvelope(envelopeJson, error)) {
    inFlight = false;
    StoreCatalogService::ApplyRemoteData(*data);
    return;
  }
  Log::Warning("[Store] remote catalog unavailable: " + error);
  // attempt also indexes RetryDelays, so this limit has to match the array's length.
  if (IsRetryable(error) && attempt < 2) {
    Tweens::DelayedCall(RetryDelays[attempt], [gen, attempt] {
      if (gen == generation) Send(gen, attempt + 1);
    });
    return;
  }
  inFlight = false;
}

std::optional<std::string> StoreRemote::ReadEnvelope(const std::string& envelopeJson, std::string& error) {
  MiniJson::Value root;
  if (!MiniJson::TryParse(envelopeJson, root) || !root.IsObject()) {
    error = "BAD_ENVELOPE";
    return std::nullopt;
  }
  const MiniJson::Object& envelope = root.AsObject();
  const std::string errorCode = SdkPayload::Str(envelope, "error_code");
  const MiniJson::Value* statusNode = envelope.Find("httpStatus");
  // A missing or non-integer status becomes 0 and, without an error code, ends as "HTTP/0".
  const int64_t status = statusNode != nullptr && statusNode->IsInt() ? statusNode->AsInt() : 0;
  const std::string statusText = std::to_string(status);
  if (!errorCode.empty()) {
    error = errorCode + "/" + statusText;
    return std::nullopt;
  }
  if (status < 200 || status > 299) {
    error = "HTTP/" + statusText;
    return std::nullopt;
  }
  const MiniJson::Value* code = envelope.Find("code");
  if (code != nullptr && code->IsInt() && code->AsInt() == 0) {
    const MiniJson::Value* data = envelope.Find("data");
    if (data != nullptr && data->IsObject()) {
      try {
        return MiniJson::Serialize(*data);
      } catch (const FormatError&) {
        // a number without a JSON form: treated as no data
      }
    }
    error = "NO_DATA/" + statusText;
    return std::nullopt;
  }
  error = "CODE/" + statusText;
  return std::nullopt;
}

// "HTTP/503" is retried; "HTTP/404", "NO_DATA/200" and "BAD_ENVELOPE", which has no slash, are
// not.
bool StoreRemote::IsRetryable(const std::string& error) {
  if (StartsWith(error, "NETWORK_ERROR")) return true;
  const size_t slash = error.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string tail = error.substr(slash + 1);
  // Four digits at most keep std::stoi within range.
  if (tail.empty() || tail.size() > 4) return false;
  for (char c : tail)
    if (c < '0' || c > '9') return false;
  const int status = std::stoi(tail);
  if (status < 500 || status > 599) return false;
  return !StartsWith(error, "UNAUTHORIZED") && !StartsWith(error, "STORE_HTTP_403") &&
         !StartsWith(error, "STORE_HTTP_404");
}

void StoreRemote::Reset() {
  if (resumedToken) SdkBootstrap::Resumed.Unsubscribe(*resumedToken);
  resumedToken.reset();
  ShopVisible = false;
  inFlight = false;
  generation = 0;
  lastRequestAt = -999;
}
