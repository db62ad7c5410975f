#pragma once
// Gift codes: the code goes to the maker's server through the SDK, the answer becomes one toast,
// and a reward is granted exactly once. The server's answer is first stored in the save as a
// receipt, then granted in a second write that also puts the transaction key in the ledger and
// drops the receipt; receipts left by a crash are granted at the next ready of the same account.
// A request waits at most 60 s of real time; a later answer is still granted. Main thread only.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Event.h"
#include "engine/tween/Tween.h"
#include "save/MiniJson.h"
#include "save/Reward.h"

enum class RedeemOutcome { Success = 0, Failed = 1, TimedOut = 2 };

class GiftCodeService {
 public:
  static constexpr size_t MaxLength = 128;
  static constexpr float TimeoutSeconds = 60;

  static constexpr const char* TextEmpty = "Enter a gift code first";
  static constexpr const char* TextTryLater = "Redeem failed. Please try again later";
  static constexpr const char* TextRewardInvalid = "Redeem failed. Reward is invalid";
  static constexpr const char* TextSuccess = "Redeemed successfully";
  static constexpr const char* TextNetwork = "Network error. Please check your connection and try again";
  static constexpr const char* TextInvalid = "This gift code is not valid";
  static constexpr const char* TextUsed = "You have already used this gift code";
  static constexpr const char* TextExpired = "This gift code has expired";
  static constexpr const char* TextEnded = "This gift code event has ended";

  struct Rule {
    const char* text;
    std::vector<std::string> keywords;
  };
  static const std::vector<Rule> RejectedRules;

  static bool Busy() { return busy; }
  static bool TimedOut() { return timedOut; }
  static Event<RedeemOutcome> Finished;

  static bool Redeem(const std::string& input);
  static void ReplayPendingReceipts();
  static void ResetForColdStart();
  // Subscribes to SdkBootstrap::EventReceived (once); every entry point calls it.
  static void EnsureSubscribed();

  // The toast text for a failed answer.
  static std::string FailureText(const std::string& errorCode, const std::string& message);

  // Start state, subscription dropped (tests).
  static void Reset();

 private:
  static void OnEvent(const std::string& eventName, const std::string& payloadJson);
  static void OnTimeout();
  static void OnResult(const MiniJson::Object& payload);
  static std::pair<std::string, bool> GrantStep(const std::string& transactionKey, const std::string& rewardJson);
  static std::vector<Reward> ParseRewards(const std::string& rewardJson);

  static inline bool busy = false;
  static inline bool timedOut = false;
  static inline std::string requestAccount;
  static inline Tween timeout;
};
