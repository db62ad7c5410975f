#pragma once
// The desktop stand-in for the maker's native SDK component. Install() makes it the platform
// behind the host bridge: the bridge class "com.kestrel.sdk.engine.KestrelSdkEngineBridge" then
// creates a component that signs in a local account, takes test payments for the catalog's
// products, keeps a cloud copy and redeems gift codes from its configuration
// ("config/kessdk_direct_config.json"), calling back on a thread of its own. Its own files live
// in "kessdk_direct/" under the data directory. It knows nothing of the game: only the bridge's
// method names, JSON payloads and proxies.
//
// Switches (the configuration's "switches" object, overlaid by the JSON object in the
// environment variable KESSDK_DIRECT_SWITCHES) name a bridge method or an event and hold any of:
//   "throw": true          the call fails in the native layer (a Java exception);
//   "fail": true | "CODE"  the call's outcome is a failure (with that error code);
//   "delayMs": n           the outcome (or the event) comes n ms later;
//   "timeout": true        the outcome (or the event) never comes; finishPurchase is swallowed;
// and per call: "outcome" ("verified", "canceled", "pending") and "billingResponseCode" for
// startConsumablePurchase, "authorityMode" for the verification, "httpStatus" and "respondWith"
// (a raw envelope text) for requestStoreCatalog, "signsOutAnyway" for a failing signOut.
// The configuration's "account" ("userId", "displayName", "termsRequired"), "payments"
// ("enabled", "paymentDelayMs", "serverGrantResult"), "cloud" ("onBootstrap": "auto",
// "preferRemote" or "preferLocal"; "dirtyDelayMs"), "storeCatalog" and "giftCodes" ("code",
// "rewardJson" or "rewards", "usesPerAccount", "expired", "closed") say what it serves. Its
// "appKey" (or KESSDK_DIRECT_APP_KEY) is a secret: checked for presence, never logged.
//
// Its files are written whole or not at all (AtomicFile). A write that fails on a full or
// read-only disk is the failure of what it was for: the cloud sync state "failed"
// (CLOUD_NOT_STORED) instead of "uploaded", no payment started (startConsumablePurchase false),
// a finish "finish_not_stored" that leaves the order open, a gift code answered "SERVER_ERROR",
// a new local account not signed in (BootstrapBlocked ACCOUNT_NOT_STORED).

#include <string>
#include <vector>

namespace HostSdk {

// Installs the stand-in as the host-bridge platform (replacing any other). Both join the
// threads of components whose bridge was dropped (a dropped bridge never blocks its caller).
void Install();
void Uninstall();

// What the stand-in did, oldest first: "call:<method>" (with the reason for the cloud calls),
// "event:<name> <payload>", "dropped:<name> <payload>", "swallowed:finishPurchase <key>" and
// "catalog:<envelope>" lines.
std::vector<std::string> Journal();
void ClearJournal();
// Whether a journal line starts with the prefix (for example "event:PurchaseVerified").
size_t JournalCount(const std::string& prefix);

// Components still running (a dropped bridge stops its component).
size_t LiveComponents();

// The player signs in with another account through the component's own interface: the running
// component signs in as userId and reports it as at a bootstrap. False when none runs.
bool SwitchAccount(const std::string& userId, const std::string& displayName);

// The running component sends an event with this exact payload text (hostile payload tests).
bool SendRawEvent(const std::string& eventName, const std::string& payloadJson);

}  // namespace HostSdk
