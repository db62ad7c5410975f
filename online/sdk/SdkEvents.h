/*
 * Holds the event names as C strings, which Emit takes as std::string and passes to its handlers;
 * compare them as text, since == between two const char pointers compares addresses.
 */
#pragma once
// Names of the events the native SDK component sends through the bridge; each value equals its name.

namespace KestrelSDK::SdkEvents {

// KestrelSdkEngine::Initialize also emits this one itself when its setup throws, with ok false and
// errorCode CONFIG_INVALID.
inline constexpr const char* OnInitResult = "OnInitResult";
inline constexpr const char* BootstrapProgress = "BootstrapProgress";
inline constexpr const char* TermsRequired = "TermsRequired";
inline constexpr const char* LoginStateChanged = "LoginStateChanged";
inline constexpr const char* BootstrapBlocked = "BootstrapBlocked";
inline constexpr const char* BootstrapReady = "BootstrapReady";
inline constexpr const char* BootstrapExitRequested = "BootstrapExitRequested";
inline constexpr const char* PaymentUiStateChanged = "PaymentUiStateChanged";
// Separate from RequestStoreCatalog, whose answer reaches its callback through StoreCatalogProxy
// and not through Emit.
inline constexpr const char* StoreCatalogResult = "StoreCatalogResult";
inline constexpr const char* PurchaseStarted = "PurchaseStarted";
inline constexpr const char* PurchasePending = "PurchasePending";
inline constexpr const char* PurchaseCanceled = "PurchaseCanceled";
inline constexpr const char* PurchaseStartFailed = "PurchaseStartFailed";
// PurchaseResult::Parse reads the payload of this event and of ServerGrantResult, so both share
// one set of members.
inline constexpr const char* PurchaseVerified = "PurchaseVerified";
inline constexpr const char* ServerGrantResult = "ServerGrantResult";
inline constexpr const char* PurchaseFinished = "PurchaseFinished";
inline constexpr const char* RecoveryStateChanged = "RecoveryStateChanged";
inline constexpr const char* RedeemStateChanged = "RedeemStateChanged";
inline constexpr const char* RedeemResult = "RedeemResult";
inline constexpr const char* CloudSyncStateChanged = "CloudSyncStateChanged";
inline constexpr const char* TelemetryStateChanged = "TelemetryStateChanged";
inline constexpr const char* SdkLog = "SdkLog";

}  // namespace KestrelSDK::SdkEvents
