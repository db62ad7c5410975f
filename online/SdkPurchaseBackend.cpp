/*
 * Links PurchaseService to the SDK in both directions. Calls go out through SdkGuard, so a failing
 * SDK gives a fallback answer instead of an exception. Results come back later as events through
 * SdkBootstrap::EventReceived, where OnEvent picks out the purchase events and passes them on with
 * the clientPurchaseId that names the order. The static listening pointer keeps a replaced backend
 * from handling the same event as its successor.
 */
#include "online/SdkPurchaseBackend.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/Log.h"
#include "online/PurchaseService.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/SdkGuard.h"
#include "online/SdkPayload.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "online/sdk/SdkEvents.h"

using KestrelSDK::KestrelSdkEngine;
namespace SdkEvents = KestrelSDK::SdkEvents;

// The match is exact and case-sensitive; an unknown or empty code gives false, so it is not
// reported as failing before payment.
bool SdkPurchaseBackend::FailsBeforePayment(const std::string& code) {
  static constexpr std::array<std::string_view, 10> codes = {
      "SDK_NOT_READY", "AUTH_NETWORK",       "CATALOG_INVALID",         "UNAUTHORIZED",       "BILLING_UNAVAILABLE",
      "AUTH_FAILED",   "PAYMENT_PRODUCT_INVALID", "AUTH_TOKEN_EXPIRED", "AUTH_SERVER",        "PURCHASE_BUSY"};
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

SdkPurchaseBackend::SdkPurchaseBackend() {
  // One backend listens at a time: a newer one takes the subscription over.
  if (listening != nullptr) listening->Detach();
  // The handler captures this, so the subscription must not outlive the object; the destructor
  // calls Detach for that reason.
  subscription = SdkBootstrap::EventReceived.Subscribe(
      [this](const std::string& name, const std::string& payload) { OnEvent(name, payload); });
  listening = this;
}

SdkPurchaseBackend::~SdkPurchaseBackend() { Detach(); }

// May be called repeatedly: the token is dropped after the first call, and listening is cleared
// only if it still points here, so an older backend cannot unregister a newer one.
void SdkPurchaseBackend::Detach() {
  if (subscription) SdkBootstrap::EventReceived.Unsubscribe(*subscription);
  subscription.reset();
  if (listening == this) listening = nullptr;
}

bool SdkPurchaseBackend::CanPurchase() const {
  // The SDK is asked only once the account is ready; a failed call counts as no.
  return SdkAccount::IsReady && SdkGuard::Ask("[Purchase] ", "canUsePayments", false, [] {
           return KestrelSdkEngine::CanUsePayments();
         });
}

// Before the account is ready the id comes from the SDK itself, and is empty if that call fails.
std::string SdkPurchaseBackend::AccountId() const {
  if (SdkAccount::IsReady) return SdkAccount::UserId;
  return SdkGuard::Ask("[Purchase] ", "getUserId", std::string(), [] { return KestrelSdkEngine::GetUserId(); });
}

// A refusal of the native layer is a start that did not happen.
bool SdkPurchaseBackend::Start(const std::string& productId, const std::string& clientPurchaseId) {
  return SdkGuard::Ask("[Purchase] ", "startConsumablePurchase", false, [&] {
    return KestrelSdkEngine::StartConsumablePurchase(productId, clientPurchaseId);
  });
}

// A finish that fails leaves the order open in the SDK, which delivers it again; the ledger stops
// a second grant.
void SdkPurchaseBackend::Finish(const std::string& transactionKey, bool consumed) {
  SdkGuard::Run("[Purchase] ", "finishPurchase", [&] { KestrelSdkEngine::FinishPurchase(transactionKey, consumed); });
}

void SdkPurchaseBackend::OnEvent(const std::string& eventName, const std::string& payloadJson) {
  const bool relevant = eventName == SdkEvents::PurchaseVerified || eventName == SdkEvents::PurchasePending ||
                        eventName == SdkEvents::PurchaseCanceled || eventName == SdkEvents::PurchaseStartFailed ||
                        eventName == SdkEvents::PaymentUiStateChanged || eventName == SdkEvents::PurchaseFinished;
  if (!relevant) return;
  const MiniJson::Object p = SdkPayload::Parse(payloadJson);
  const std::string id = SdkPayload::Str(p, "clientPurchaseId");
  if (eventName == SdkEvents::PurchaseVerified) {
    const std::string mode = SdkPayload::Str(p, "authorityMode");
    const std::string key = SdkPayload::Str(p, "transactionKey");
    // A missing authorityMode reads as empty and lands here too. The order is handed over as
    // unverified and OnVerified is not called.
    if (mode != DirectAuthority) {
      Log::Error("[Purchase] unexpected authorityMode " + mode + ", order kept");
      PurchaseService::KeepUnverified(id, key);
      return;
    }
    PurchaseService::OnVerified(id, key, SdkPayload::Str(p, "productId"), SdkPayload::Str(p, "rewardJson"));
  } else if (eventName == SdkEvents::PurchasePending) {
    PurchaseService::OnPending(id);
  } else if (eventName == SdkEvents::PurchaseCanceled) {
    PurchaseService::OnCanceled(id);
  } else if (eventName == SdkEvents::PurchaseStartFailed) {
    const std::string code = SdkPayload::Str(p, "errorCode");
    const std::string billing = SdkPayload::Str(p, "billingResponseCode");
    // A billing response code overrides the list of early failures. BILLING_UNAVAILABLE alone
    // passes false, true, false to OnFailed; with a billing code of 3 it passes false, false,
    // true.
    const bool billingError = !billing.empty();
    Log::Warning("[Purchase] start failed: " + code + (billingError ? " billing=" + billing : std::string()));
    PurchaseService::OnFailed(id, code == "USER_CANCELED", !billingError && FailsBeforePayment(code), billingError);
  } else if (eventName == SdkEvents::PaymentUiStateChanged) {
    // A missing or non-boolean visible member reads as false and therefore counts as closed.
    if (!SdkPayload::Bool(p, "visible")) PurchaseService::OnPaymentUiClosed();
  } else {
    Log::Info("[Purchase] finished localHandled=" + SdkPayload::Str(p, "localHandled") +
              " state=" + SdkPayload::Str(p, "finalizationState"));
  }
}
