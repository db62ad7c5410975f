/*
 * Turns inventory change events into toast requests: Install connects OnChanged to
 * Inventory::Changed, and OnChanged hands each coin gain to the presenter.
 */
#include "save/CoinToast.h"

#include <optional>

#include "save/Inventory.h"
#include "save/ItemIds.h"

namespace {
std::optional<Event<const ItemChange&>::Token> subscription;
CoinToast::Presenter presenter;
}  // namespace

void CoinToast::Install() {
  if (subscription) return;
  subscription = Inventory::Changed.Subscribe(&CoinToast::OnChanged);
}

void CoinToast::SetPresenter(Presenter p) { presenter = std::move(p); }

void CoinToast::Reset() {
  if (subscription) Inventory::Changed.Unsubscribe(*subscription);
  subscription.reset();
  presenter = nullptr;
}

void CoinToast::OnChanged(const ItemChange& change) {
  // newValue above oldValue keeps Delta positive, and an empty std::function would throw when
  // called.
  if (change.itemId != ItemIds::Coin || change.newValue <= change.oldValue || !presenter) return;
  presenter(Request{"coin", change.Delta(), &CoinToast::Text});
}

std::string CoinToast::Text(int32_t total) { return "coin +" + Thousands(total); }

std::string CoinToast::Thousands(int64_t value) {
  std::string digits = std::to_string(value);
  const size_t start = value < 0 ? 1 : 0;
  // Works from the right, so -12000 gets one comma at index 3; start keeps -500 from becoming
  // -,500.
  for (size_t k = digits.size(); k > start + 3; k -= 3) digits.insert(k - 3, ",");
  return digits;
}
