#pragma once
// ItemIds: the registry of the game's goods: one currency (Coins, id 1) and two consumables
// (Hint 100, Undo 101) stored by slot (id - 100) in SaveData::items. Only `id` and `name` drive
// behaviour; the other columns are carried for callers (icons, the store).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class ItemIds {
 public:
  static constexpr int32_t Coin = 1;
  static constexpr int32_t Hint = 100;
  static constexpr int32_t Undo = 101;

  enum class Kind { Currency = 0, Consumable = 1 };
  enum class Store { Wallet = 0, Inventory = 1 };

  struct Entry {
    int32_t id;
    Kind kind;
    std::string_view name;   // display name
    std::string_view icon;   // icon key
    Store grantTo;
    bool displayable;
    bool permission;
  };

  static constexpr std::array<Entry, 3> Table{{
      {Coin, Kind::Currency, "Coins", "Coin", Store::Wallet, true, false},
      {Hint, Kind::Consumable, "Hint", "Hint", Store::Inventory, true, false},
      {Undo, Kind::Consumable, "Undo", "Back", Store::Inventory, true, false},
  }};

  // The entry of an id, or nullptr.
  static const Entry* Find(int32_t id);
  static bool IsKnown(int32_t id) { return Find(id) != nullptr; }
  // The entry's name, or "Item " + id for an unregistered id.
  static std::string DisplayName(int32_t id);
  // The consumable slot of an id (0 Hint, 1 Undo), or -1.
  static int ItemSlot(int32_t id);
  static int32_t FromSlot(int slot) { return slot + 100; }
};
