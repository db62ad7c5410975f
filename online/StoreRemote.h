#pragma once
// Asks the SDK for the remote store catalog when the SDK becomes ready, when the shop opens, and
// when the game returns to the foreground with the shop open after a minute or more; unwraps the
// server's envelope and retries transient failures twice (1 s, then 2 s of real time). One
// request is in flight at a time; a cold-start reset makes answers still under way stale.
// Main thread only.

#include <optional>
#include <string>

class StoreRemote {
 public:
  static constexpr double ResumeRefreshSeconds = 60;
  static constexpr float RetryDelays[2] = {1.0f, 2.0f};

  static inline bool ShopVisible = false;

  static void Prefetch();
  static void OnShopOpened();
  static void OnShopClosed();
  static void OnResumed();
  static void ResetForColdStart();
  static void Request();
  static void Send(int gen, int attempt);
  static void OnResult(int gen, int attempt, const std::string& envelopeJson);
  // The catalog text of a successful envelope, or none with the error set.
  static std::optional<std::string> ReadEnvelope(const std::string& envelopeJson, std::string& error);
  static bool IsRetryable(const std::string& error);

  static int Generation() { return generation; }
  static bool InFlight() { return inFlight; }
  static double LastRequestAt() { return lastRequestAt; }

  // Start state, subscription dropped (tests).
  static void Reset();

 private:
  static void EnsureSubscribed();

  static inline bool inFlight = false;
  static inline int generation = 0;
  static inline double lastRequestAt = -999;
};
