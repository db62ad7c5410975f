#pragma once
// Reward: the item-and-amount pair every source of goods speaks in (wins, the shop, purchases,
// gift codes). A valid reward names a registered item (ItemIds) and has an amount of at least 1;
// the readers and Inventory::Grant check that, this value does not.

#include <cstdint>

struct Reward {
  int32_t itemId = 0;
  int32_t amount = 0;

  friend bool operator==(const Reward&, const Reward&) = default;
};
