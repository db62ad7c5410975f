#pragma once
// Buying store packs for real money, granted exactly once. Before any money moves the offer is
// recorded in the save (a pending purchase snapshot); a verified purchase is granted in one save
// that also holds its transaction key in the ledger and drops the snapshot; the provider's order
// is closed only after that write, so a crash anywhere in between ends in exactly one grant after
// the next start. Purchases started by this process are "foreground" and get toasts; recovered
// ones are granted silently. Main thread only.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "online/IPurchaseBackend.h"
#include "online/StoreCatalog.h"
#include "save/Reward.h"

class PurchaseService {
 public:
  static constexpr const char* TextUnableToStart = "Unable to start payment";
  static constexpr const char* TextCanceled = "Payment canceled";
  static constexpr const char* TextPaymentError = "Payment Error";
  static constexpr const char* TextContactSupport = "Payment failed. Please contact Customer Support";
  static constexpr const char* TextSuccess = "Payment successful";

  static inline std::shared_ptr<IPurchaseBackend> Backend;
  static bool Busy() { return busy; }
  static Event<> BusyChanged;

  static bool CanPurchase();
  static void Buy(const StoreCatalog::Product& product);

  static bool OnVerified(const std::string& clientPurchaseId, const std::string& transactionKey,
                         const std::string& productId, const std::string& serverRewardJson);
  static void KeepUnverified(const std::string& clientPurchaseId, const std::string& transactionKey);
  static void OnPending(const std::string& clientPurchaseId);
  static void OnCanceled(const std::string& clientPurchaseId);
  static void OnFailed(const std::string& clientPurchaseId, bool canceled, bool beforePayment, bool billingError);
  static void OnPaymentUiClosed();

  static void ResetForColdStart();

  // "1x500,100x2".
  static std::string Describe(const std::vector<Reward>& rewards);

  // Start state: no backend, nothing started, listeners dropped (tests).
  static void Reset();

 private:
  static void SetBusy(bool value);
  static bool TakeStarted(const std::string& id);
  static void RemoveSnapshot(const std::string& id);
  static void Finish(const std::string& transactionKey, bool consumed);
  static void Show(const std::string& text);

  static inline bool busy = false;
  static inline std::set<std::string> started;
  // Keys granted in memory whose granting write failed: their orders stay open until a save
  // holding them succeeds, so a crash before that still ends in one grant after the next start.
  static inline std::set<std::string> unwritten;
};
