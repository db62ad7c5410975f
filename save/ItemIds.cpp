/*
 * Looks ids up by scanning the fixed table and maps consumable ids to slots by arithmetic.
 */
#include "save/ItemIds.h"

#include "core/Balance.h"

const ItemIds::Entry* ItemIds::Find(int32_t id) {
  for (const auto& entry : Table)
    if (entry.id == id) return &entry;
  return nullptr;
}

std::string ItemIds::DisplayName(int32_t id) {
  const Entry* entry = Find(id);
  return entry ? std::string(entry->name) : "Item " + std::to_string(id);
}

int ItemIds::ItemSlot(int32_t id) {
  // Widened first, since subtracting 100 from the lowest int32_t ids would overflow.
  const int64_t slot = static_cast<int64_t>(id) - 100;
  return slot >= 0 && slot < Balance::ItemCount ? static_cast<int>(slot) : -1;
}
