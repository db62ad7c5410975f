/*
 * Reads and changes balances in the record that SaveManager::Data() returns. TrySpend and Grant
 * follow one order: check everything, Write the new values, save, then raise Changed, so listeners
 * run after the record is updated. A refusal returns before the first Write, and so neither saves
 * nor raises anything.
 */
#include "save/Inventory.h"

#include <cstdint>
#include <limits>

#include "save/ItemIds.h"
#include "save/SaveManager.h"

Event<const ItemChange&> Inventory::Changed;

void Inventory::Reset() { Changed.Clear(); }

int32_t Inventory::Get(int32_t itemId) {
  const SaveData& d = SaveManager::Data();
  if (itemId == ItemIds::Coin) return d.coins;
  const int slot = ItemIds::ItemSlot(itemId);
  if (slot < 0 || static_cast<size_t>(slot) >= d.items.size()) return 0;
  return d.items[slot];
}

void Inventory::Write(SaveData& record, int32_t itemId, int32_t value) {
  if (itemId == ItemIds::Coin) {
    record.coins = value;
    return;
  }
  const int slot = ItemIds::ItemSlot(itemId);
  if (slot < 0) return;
  // Slot 1 on an empty list grows it to two entries, with slot 0 set to 0.
  if (static_cast<size_t>(slot) >= record.items.size()) record.items.resize(slot + 1, 0);
  record.items[slot] = value;
}

bool Inventory::TrySpend(int32_t itemId, int32_t amount, const std::string& source) {
  // A negative amount would otherwise pass the balance test and add goods.
  if (amount <= 0) return false;
  const int32_t old = Get(itemId);
  if (old < amount) return false;
  const int32_t now = old - amount;
  Write(SaveManager::Data(), itemId, now);
  SaveManager::Save(source);
  Changed.Raise(ItemChange{itemId, old, now, source});
  return true;
}

bool Inventory::Grant(const std::vector<Reward>& rewards, const std::string& source,
                      const std::function<void(SaveData&)>& alsoInSameSave) {
  for (const auto& r : rewards)
    if (!ItemIds::IsKnown(r.itemId) || r.amount < 1) return false;

  struct Total {
    int32_t itemId;
    int32_t old;
    int64_t value;
  };
  std::vector<Total> totals;  // distinct items in order of first appearance
  for (const auto& r : rewards) {
    Total* t = nullptr;
    for (auto& existing : totals)
      if (existing.itemId == r.itemId) t = &existing;
    // Repeated items share one total: coins at 10 with rewards of 50 and 50 give one event, 10 to
    // 110.
    if (!t) {
      const int32_t old = Get(r.itemId);
      totals.push_back({r.itemId, old, old});
      t = &totals.back();
    }
    t->value += r.amount;
    // Tested after each addition, while value is still 64-bit and before anything is written.
    if (t->value > std::numeric_limits<int32_t>::max()) return false;
  }

  SaveData& record = SaveManager::Data();
  for (const auto& t : totals) Write(record, t.itemId, static_cast<int32_t>(t.value));
  if (alsoInSameSave) alsoInSameSave(record);
  SaveManager::Save(source);  // a failed write is logged there; the grant stands in memory
  for (const auto& t : totals) Changed.Raise(ItemChange{t.itemId, t.old, static_cast<int32_t>(t.value), source});
  return true;
}
