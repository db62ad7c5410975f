/*
 * Runs a purchase in two halves: Buy saves a snapshot and asks the backend to start, and an On...
 * call or KeepUnverified later reports the outcome. The snapshots in the save hold what was
 * offered, started holds the ids begun by this process, and unwritten holds the keys of grants
 * whose save failed. TakeStarted removes the id it finds, so a second report for the same purchase
 * counts as background.
 */
#include "online/PurchaseService.h"

#include <algorithm>
#include <chrono>

#include "engine/Log.h"
#include "online/OnlineShell.h"
#include "online/sdk/Json.h"
#include "save/Inventory.h"
#include "save/RewardParser.h"
#include "save/SaveManager.h"

Event<> PurchaseService::BusyChanged;

namespace {

int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const char* Flag(bool value) { return value ? "True" : "False"; }

}  // namespace

void PurchaseService::Show(const std::string& text) { OnlineShell::Toast(text, "purchase"); }

// The field changes before the event goes out, so listeners reading Busy see the new value;
// setting the same value again raises nothing.
void PurchaseService::SetBusy(bool value) {
  if (busy == value) return;
  busy = value;
  BusyChanged.Raise();
}

bool PurchaseService::TakeStarted(const std::string& id) {
  if (id.empty()) return false;
  return started.erase(id) > 0;
}

void PurchaseService::RemoveSnapshot(const std::string& id) {
  if (id.empty()) return;
  auto& list = SaveManager::Data().pendingPurchases;
  const size_t before = list.size();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const PendingPurchase& p) { return p.clientPurchaseId == id; }),
             list.end());
  if (list.size() != before) SaveManager::Save("purchase_snapshot_removed");
}

void PurchaseService::Finish(const std::string& transactionKey, bool consumed) {
  if (auto backend = Backend) backend->Finish(transactionKey, consumed);
}

std::string PurchaseService::Describe(const std::vector<Reward>& rewards) {
  std::string out;
  for (const Reward& r : rewards) {
    if (!out.empty()) out += ',';
    out += std::to_string(r.itemId) + "x" + std::to_string(r.amount);
  }
  return out;
}

bool PurchaseService::CanPurchase() {
  auto backend = Backend;
  return backend && backend->CanPurchase() && !busy;
}

void PurchaseService::Buy(const StoreCatalog::Product& product) {
  auto backend = Backend;
  if (busy || !backend || !backend->CanPurchase()) {
    Show(TextUnableToStart);
    return;
  }
  PendingPurchase snapshot;
  snapshot.clientPurchaseId = KestrelSDK::Json::NewGuidHex();
  snapshot.accountId = backend->AccountId();
  snapshot.productId = product.productId;
  snapshot.rewards = product.rewards;
  snapshot.createdAtUnixMs = NowUnixMs();
  const std::string id = snapshot.clientPurchaseId;

  auto& list = SaveManager::Data().pendingPurchases;
  // The snapshot must be on disk before the backend starts, since OnVerified refuses an order
  // without a matching one. If the save fails it is erased from memory, so no later save stores an
  // offer that was never started.
  list.push_back(snapshot);
  if (!SaveManager::Save("purchase_snapshot")) {
    auto& again = SaveManager::Data().pendingPurchases;
    again.erase(std::remove_if(again.begin(), again.end(), [&](const PendingPurchase& p) { return p.clientPurchaseId == id; }),
                again.end());
    Show(TextUnableToStart);
    return;
  }
  SetBusy(true);
  // Noted before Start, so an outcome reported from inside that call still counts as foreground.
  started.insert(id);
  if (backend->Start(product.productId, id)) return;

  started.erase(id);
  auto& again = SaveManager::Data().pendingPurchases;
  again.erase(std::remove_if(again.begin(), again.end(), [&](const PendingPurchase& p) { return p.clientPurchaseId == id; }),
              again.end());
  SaveManager::Save("purchase_start_failed");
  SetBusy(false);
  Show(TextUnableToStart);
}

// The snapshot stays, because a later OnVerified for the same id needs it.
void PurchaseService::OnPending(const std::string& clientPurchaseId) {
  SetBusy(false);
  if (TakeStarted(clientPurchaseId)) Show(TextPaymentError);
}

void PurchaseService::OnCanceled(const std::string& clientPurchaseId) {
  SetBusy(false);
  TakeStarted(clientPurchaseId);
  RemoveSnapshot(clientPurchaseId);
  Show(TextCanceled);
}

// Unless canceled or beforePayment is set, the snapshot stays for a possible later OnVerified. A
// billing error for an id not in started shows no toast; canceled wins over billingError in the
// choice of text.
void PurchaseService::OnFailed(const std::string& clientPurchaseId, bool canceled, bool beforePayment, bool billingError) {
  SetBusy(false);
  const bool foreground = TakeStarted(clientPurchaseId);
  if (canceled || beforePayment) RemoveSnapshot(clientPurchaseId);
  if (billingError && !foreground) return;
  Show(canceled ? TextCanceled : billingError ? TextPaymentError : TextUnableToStart);
}

void PurchaseService::OnPaymentUiClosed() { SetBusy(false); }

void PurchaseService::KeepUnverified(const std::string& clientPurchaseId, const std::string& transactionKey) {
  SetBusy(false);
  if (TakeStarted(clientPurchaseId)) Show(TextPaymentError);
  if (!transactionKey.empty()) Finish(transactionKey, false);
}

bool PurchaseService::OnVerified(const std::string& clientPurchaseId, const std::string& transactionKey,
                                 const std::string& productId, const std::string& serverRewardJson) {
  SetBusy(false);
  const bool foreground = TakeStarted(clientPurchaseId);
  if (transactionKey.empty()) {
    Log::Error("[Purchase] verified without transactionKey");
    return false;
  }
  // A repeated report grants nothing again. A key in unwritten is saved once more, and the order
  // is closed as consumed only if that succeeds; a key not in it counts as written.
  if (SaveManager::IsTransactionGranted(transactionKey)) {
    RemoveSnapshot(clientPurchaseId);
    const bool onDisk = !unwritten.count(transactionKey) || SaveManager::Save("purchase");
    if (onDisk) unwritten.erase(transactionKey);
    Finish(transactionKey, onDisk);
    return true;
  }
  const auto& pending = SaveManager::Data().pendingPurchases;
  const auto match = std::find_if(pending.begin(), pending.end(), [&](const PendingPurchase& p) {
    return !clientPurchaseId.empty() && p.clientPurchaseId == clientPurchaseId;
  });
  auto backend = Backend;
  // A missing snapshot, another product or another account refuses the grant and leaves the order
  // open; without a backend the account is not compared.
  if (match == pending.end() || match->productId != productId || (backend && match->accountId != backend->AccountId())) {
    Log::Error("[Purchase] no matching snapshot for " + productId + ", order kept for recovery");
    if (foreground) Show(TextContactSupport);
    Finish(transactionKey, false);
    return false;
  }
  // The server's list wins; the offer saved by Buy stands in when it yields nothing. The offer is
  // copied, as the grant erases the snapshot match points to.
  std::vector<Reward> rewards = RewardParser::ParseServer(serverRewardJson);
  if (rewards.empty()) {
    rewards = match->rewards;
    Log::Warning("[Purchase] server reward empty, using store snapshot " + Describe(rewards));
  } else {
    Log::Info("[Purchase] reward source=server " + Describe(rewards));
  }
  // The order may only be closed once the grant is on disk; Grant's result does not say that.
  bool written = false;
  // Counts only saves with the reason passed to Grant below. The lambda refers to a local, so it
  // must be unsubscribed before the function returns.
  const auto watch = SaveManager::Saved.Subscribe([&](const std::string& reason) { written |= reason == "purchase"; });
  const bool granted = Inventory::Grant(rewards, "purchase", [&](SaveData& record) {
    SaveManager::MarkTransactionGranted(transactionKey);
    auto& list = record.pendingPurchases;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const PendingPurchase& p) { return p.clientPurchaseId == clientPurchaseId; }),
               list.end());
  });
  SaveManager::Saved.Unsubscribe(watch);
  Log::Info("[Purchase] verified " + productId + " granted=" + Flag(granted) + " foreground=" + Flag(foreground));
  if (foreground) Show(granted ? TextSuccess : TextContactSupport);
  if (granted && !written) {
    unwritten.insert(transactionKey);
    Log::Error("[Purchase] grant of " + transactionKey + " not written, order kept for recovery");
  }
  Finish(transactionKey, granted && written);
  return granted;
}

// unwritten is kept, so its orders stay open until a save succeeds; purchases begun earlier now
// count as background.
void PurchaseService::ResetForColdStart() {
  started.clear();
  SetBusy(false);
}

void PurchaseService::Reset() {
  Backend.reset();
  started.clear();
  unwritten.clear();
  busy = false;
  BusyChanged.Clear();
}
