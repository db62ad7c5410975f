#pragma once
// Inventory: the only way coins and consumables change. Works on SaveManager::Data(): every
// change is written with its reason (the source) and then reported on Changed, synchronously, in
// subscription order. Grant is all or nothing: a bad reward or an overflow changes nothing.
// Main thread only. Reset() drops every listener, for tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "save/Reward.h"
#include "save/SaveData.h"

struct ItemChange {
  int32_t itemId = 0;
  int32_t oldValue = 0;
  int32_t newValue = 0;
  std::string source;

  int32_t Delta() const { return newValue - oldValue; }
};

class Inventory {
 public:
  // Coins for 1, the slot's count for 100 and 101, 0 for any other id.
  static int32_t Get(int32_t itemId);
  // Stores the value into the record; other ids are ignored. No save, no event.
  static void Write(SaveData& record, int32_t itemId, int32_t value);
  // Spends `amount` (at least 1) when there is enough; saves with `source`, then raises Changed.
  static bool TrySpend(int32_t itemId, int32_t amount, const std::string& source);
  // Adds every reward, or nothing. `alsoInSameSave` runs on the record before the one save, so
  // the caller's own bookkeeping lands in the same write; its changes are not reported.
  static bool Grant(const std::vector<Reward>& rewards, const std::string& source,
                    const std::function<void(SaveData&)>& alsoInSameSave = {});

  static Event<const ItemChange&> Changed;

  static void Reset();
};
