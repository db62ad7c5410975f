/*
 * Sends one gift code at a time to the SDK and turns the answer into a toast, a Finished event
 * and, on success, a grant. Redeem checks the text, then sets busy and the account before calling
 * the SDK, because OnResult accepts an answer only while busy is set. Answers come in through
 * OnEvent and go on to FailureText or GrantStep. ReplayPendingReceipts grants receipts still in
 * the save, without toasts or events.
 */
#include "online/GiftCodeService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <tuple>

#include "engine/Log.h"
#include "engine/tween/Tweens.h"
#include "online/OnlineShell.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/SdkGuard.h"
#include "online/SdkPayload.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "online/sdk/SdkEvents.h"
#include "save/Inventory.h"
#include "save/RewardParser.h"
#include "save/SaveManager.h"

Event<RedeemOutcome> GiftCodeService::Finished;

// FailureText takes the first rule with a keyword anywhere in the message, so the order matters:
// "code not found or expired" gives TextExpired, because that rule stands before the one with "not
// found".
const std::vector<GiftCodeService::Rule> GiftCodeService::RejectedRules = {
    {TextUsed, {"you have reached", "already used", "已达到该兑换码的使用上限"}},
    {TextExpired, {"expired", "已过期"}},
    {TextEnded, {"closed", "已关闭", "活动已结束"}},
    {TextInvalid, {"not found", "usage limit reached", "不存在", "无效"}},
    {TextEmpty, {"cannot be empty", "is empty", "不能为空"}},
};

namespace {

std::optional<Event<const std::string&, const std::string&>::Token> subscription;

int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Changes only the bytes A to Z, so multi-byte UTF-8 text passes untouched and the Chinese
// keywords compare byte for byte.
std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool ContainsIgnoringCase(const std::string& text, const std::string& keyword) {
  return AsciiLower(text).find(AsciiLower(keyword)) != std::string::npos;
}

// Trims ASCII white space and the UTF-8 no-break and ideographic spaces players paste.
std::string Trim(const std::string& text) {
  // b and e are byte offsets; spaceAt gives the byte length of the space starting at b or ending
  // at e, 0 for none. An ideographic space, "AB" and a blank are 6 bytes: b goes to 3, e to 5, and
  // "AB" is left.
  size_t b = 0, e = text.size();
  const auto spaceAt = [&](size_t i, bool back) -> size_t {
    static const std::string wide[] = {"\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\x83"};
    if (!back && std::isspace(static_cast<unsigned char>(text[i]))) return 1;
    if (back && std::isspace(static_cast<unsigned char>(text[i - 1]))) return 1;
    for (const std::string& w : wide) {
      if (!back && text.compare(i, w.size(), w) == 0) return w.size();
      if (back && i >= w.size() && text.compare(i - w.size(), w.size(), w) == 0) return w.size();
    }
    return 0;
  };
  while (b < e) {
    const size_t n = spaceAt(b, false);
    if (n == 0) break;
    b += n;
  }
  while (e > b) {
    const size_t n = spaceAt(e, true);
    if (n == 0) break;
    e -= n;
  }
  return text.substr(b, e - b);
}

// Characters, not bytes: a code in any script is measured as the player typed it.
size_t CharacterCount(const std::string& text) {
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so a character counts once by its first byte:
  // "已过期" is 9 bytes and gives 3.
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

const char* Flag(bool value) { return value ? "True" : "False"; }

void Show(const std::string& text) { OnlineShell::Toast(text, "redeem"); }

}  // namespace

void GiftCodeService::EnsureSubscribed() {
  if (subscription) return;
  subscription = SdkBootstrap::EventReceived.Subscribe(
      [](const std::string& name, const std::string& payload) { OnEvent(name, payload); });
}

bool GiftCodeService::Redeem(const std::string& input) {
  EnsureSubscribed();
  const std::string code = Trim(input);
  if (code.empty()) {
    Show(TextEmpty);
    return false;
  }
  if (CharacterCount(code) > MaxLength) {
    Show(TextInvalid);
    return false;
  }
  if (busy || !SdkAccount::IsReady) {
    Show(TextTryLater);
    return false;
  }
  busy = true;
  timedOut = false;
  requestAccount = SdkAccount::UserId;
  timeout.Kill();
  timeout = Tweens::DelayedCall(TimeoutSeconds, [] { OnTimeout(); });
  if (SdkGuard::Run("[Redeem] ", "redeemCode", [&] { KestrelSDK::KestrelSdkEngine::RedeemCode(code); })) return true;
  // Nothing was sent, so no result will come: the service is free again at once.
  timeout.Kill();
  timeout = Tween();
  busy = false;
  requestAccount.clear();
  Show(TextTryLater);
  return false;
}

// Ends the player's wait but not the request: busy stays true, so Redeem still refuses another
// code and OnResult still accepts the late answer.
void GiftCodeService::OnTimeout() {
  timedOut = true;
  Show(TextTryLater);
  Finished.Raise(RedeemOutcome::TimedOut);
}

void GiftCodeService::OnEvent(const std::string& eventName, const std::string& payloadJson) {
  if (eventName == KestrelSDK::SdkEvents::RedeemStateChanged) {
    Log::Info("[Redeem] state " + SdkPayload::Str(SdkPayload::Parse(payloadJson), "state"));
  } else if (eventName == KestrelSDK::SdkEvents::RedeemResult) {
    OnResult(SdkPayload::Parse(payloadJson));
  }
}

// The error code decides; the message is read only for SERVER_REJECTED and EMPTY_INPUT. An unknown
// code or a rejection matching no rule gives TextTryLater.
std::string GiftCodeService::FailureText(const std::string& errorCode, const std::string& message) {
  if (errorCode == "REDEEM_INVALID_CODE") return TextInvalid;
  if (errorCode == "ACTIVITY_UNAVAILABLE") return TextEnded;
  if (errorCode == "AUTH_NETWORK" || errorCode == "NETWORK_ERROR") return TextNetwork;
  if (errorCode == "SERVER_REJECTED") {
    for (const Rule& rule : RejectedRules)
      for (const std::string& keyword : rule.keywords)
        if (ContainsIgnoringCase(message, keyword)) return rule.text;
    return TextTryLater;
  }
  if (errorCode == "EMPTY_INPUT") return ContainsIgnoringCase(message, "too long") ? TextInvalid : TextEmpty;
  return TextTryLater;
}

void GiftCodeService::OnResult(const MiniJson::Object& payload) {
  if (!busy) {
    Log::Warning("[Redeem] result without a request, ignored");
    return;
  }
  // The service is freed before the account check and the event, so Finished listeners already see
  // it idle and may start another request.
  timeout.Kill();
  busy = false;
  timedOut = false;
  // GrantStep files the receipt under the account signed in now, which must be the one that asked.
  if (SdkAccount::UserId != requestAccount) {
    Log::Warning("[Redeem] result for a previous account, not granted");
    return;
  }
  const bool ok = SdkPayload::Bool(payload, "ok");
  const std::string errorCode = SdkPayload::Str(payload, "errorCode");
  std::string text;
  bool granted = false;
  if (ok) {
    std::tie(text, granted) = GrantStep(SdkPayload::Str(payload, "transactionKey"), SdkPayload::Str(payload, "rewardJson"));
  } else {
    text = FailureText(errorCode, SdkPayload::Str(payload, "message"));
  }
  Log::Info(std::string("[Redeem] result ok=") + Flag(ok) + " code=" + errorCode);
  Show(text);
  Finished.Raise(granted ? RedeemOutcome::Success : RedeemOutcome::Failed);
}

// Adds the rewards one by one. When Merge reports an error its result is dropped and merged keeps
// its former value, so a bad entry costs only itself.
std::vector<Reward> GiftCodeService::ParseRewards(const std::string& rewardJson) {
  std::vector<Reward> merged;
  for (const Reward& r : RewardParser::ParseServer(rewardJson)) {
    std::string error;
    std::vector<Reward> next = RewardParser::Merge(merged, r, error);
    if (!error.empty()) {
      Log::Warning("[Redeem] reward skipped: " + error);
      continue;
    }
    merged = std::move(next);
  }
  return merged;
}

// Returns the toast text and whether the reward was granted. The ledger is checked first, so a
// repeated key gives TextUsed and no second grant; rewards are parsed before the receipt is made,
// so unusable JSON leaves none behind.
std::pair<std::string, bool> GiftCodeService::GrantStep(const std::string& transactionKey, const std::string& rewardJson) {
  if (transactionKey.empty()) return {TextTryLater, false};
  if (SaveManager::IsTransactionGranted(transactionKey)) return {TextUsed, false};
  const std::vector<Reward> rewards = ParseRewards(rewardJson);
  if (rewards.empty()) return {TextRewardInvalid, false};

  PendingRedeem receipt{transactionKey, SdkAccount::UserId, rewardJson, NowUnixMs()};
  const auto dropReceipt = [&transactionKey](SaveData& record) {
    auto& list = record.pendingRedeems;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const PendingRedeem& r) { return r.transactionKey == transactionKey; }),
               list.end());
  };
  SaveManager::Data().pendingRedeems.push_back(receipt);
  // The receipt must be on disk before the grant, as the replay after a crash works from it. If
  // the write fails it leaves memory too; otherwise a later save could store it and a replay grant
  // what the player was told had failed.
  if (!SaveManager::Save("redeem_receipt")) {
    dropReceipt(SaveManager::Data());
    Log::Error("[Redeem] receipt could not be saved, reward not granted");
    return {TextTryLater, false};
  }
  const bool granted = Inventory::Grant(rewards, "redeem", [&](SaveData& record) {
    SaveManager::MarkTransactionGranted(transactionKey);
    dropReceipt(record);
  });
  return granted ? std::pair<std::string, bool>{TextSuccess, true} : std::pair<std::string, bool>{TextTryLater, false};
}

void GiftCodeService::ReplayPendingReceipts() {
  EnsureSubscribed();
  // A copy, because dropReceipt erases from the stored list during the loop.
  const std::vector<PendingRedeem> receipts = SaveManager::Data().pendingRedeems;
  for (const PendingRedeem& receipt : receipts) {
    // Receipts of other accounts stay in the save for a call made under their own account.
    if (receipt.accountId != SdkAccount::UserId) continue;
    const std::string key = receipt.transactionKey;
    const auto dropReceipt = [&key](SaveData& record) {
      auto& list = record.pendingRedeems;
      list.erase(std::remove_if(list.begin(), list.end(), [&](const PendingRedeem& r) { return r.transactionKey == key; }),
                 list.end());
    };
    if (SaveManager::IsTransactionGranted(key)) {
      dropReceipt(SaveManager::Data());
      SaveManager::Save("redeem_receipt_done");
      continue;
    }
    const std::vector<Reward> rewards = ParseRewards(receipt.rewardJson);
    bool granted = false;
    if (!rewards.empty()) {
      granted = Inventory::Grant(rewards, "redeem", [&](SaveData& record) {
        SaveManager::MarkTransactionGranted(key);
        dropReceipt(record);
      });
    }
    Log::Info(std::string("[Redeem] replayed receipt granted=") + Flag(granted));
  }
}

// Forgets the waiting request but, unlike Reset, keeps the subscription and the Finished
// listeners.
void GiftCodeService::ResetForColdStart() {
  EnsureSubscribed();
  timeout.Kill();
  timeout = Tween();
  busy = false;
  timedOut = false;
  requestAccount.clear();
}

void GiftCodeService::Reset() {
  if (subscription) SdkBootstrap::EventReceived.Unsubscribe(*subscription);
  subscription.reset();
  timeout = Tween();
  busy = false;
  timedOut = false;
  requestAccount.clear();
  Finished.Clear();
}
