/*
 * Checks the item counts of the player together with the save file and the change events they lead
 * to. The fixture loads a default record and then listens to both SaveManager::Saved and
 * Inventory::Changed, so a test can compare memory, disk and the order of the reports. A spend or
 * grant first changes the record, then saves it once, then reports each changed item. The item
 * registry and the coin toast, which listens for coin gains, are tested here too.
 */
#include "save/Inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save/CoinToast.h"
#include "save/ItemIds.h"
#include "../SaveTestSupport.h"

namespace {

namespace fs = std::filesystem;

class InventoryTest : public SaveDirTest {
 protected:
  // The base SetUp comes first, as Load must already see the fresh directory. The handlers are
  // added after Load, so the lists hold only what the test itself causes.
  void SetUp() override {
    SaveDirTest::SetUp();
    SaveManager::Load();
    SaveManager::Saved.Subscribe([this](const std::string& reason) {
      saves.push_back(reason);
      events.push_back("saved:" + reason);
    });
    Inventory::Changed.Subscribe([this](const ItemChange& c) {
      changes.push_back(c);
      events.push_back("changed:" + std::to_string(c.itemId));
    });
  }
  // Both handlers append to events, which shows their order across the two kinds; saves and
  // changes hold each kind apart.
  std::vector<std::string> saves, events;
  std::vector<ItemChange> changes;
};

// A slot is the index into SaveData::items: id 100 is slot 0 and 101 is slot 1. Coins have no slot
// because the record keeps them in a field of their own.
TEST(ItemIds, Registry) {
  ASSERT_EQ(ItemIds::Table.size(), 3u);
  EXPECT_EQ(ItemIds::Table[0].id, 1);
  EXPECT_EQ(ItemIds::Table[2].icon, "Back");
  EXPECT_EQ(ItemIds::Find(100)->name, "Hint");
  EXPECT_EQ(ItemIds::Find(7), nullptr);
  EXPECT_TRUE(ItemIds::IsKnown(101));
  EXPECT_FALSE(ItemIds::IsKnown(102));
  EXPECT_EQ(ItemIds::DisplayName(1), "Coins");
  EXPECT_EQ(ItemIds::DisplayName(101), "Undo");
  EXPECT_EQ(ItemIds::DisplayName(-3), "Item -3");
  EXPECT_EQ(ItemIds::ItemSlot(100), 0);
  EXPECT_EQ(ItemIds::ItemSlot(101), 1);
  EXPECT_EQ(ItemIds::ItemSlot(102), -1);
  EXPECT_EQ(ItemIds::ItemSlot(1), -1);
  // The smallest 32-bit integer: subtracting 100 from it in 32 bits would overflow, so the range
  // has to be checked before the slot is computed.
  EXPECT_EQ(ItemIds::ItemSlot(-2147483647 - 1), -1);
  EXPECT_EQ(ItemIds::FromSlot(1), 101);
}

// The first values are those of a default record. Write changes only the record it is given,
// ignores the unknown id 7, and neither saves nor reports.
TEST_F(InventoryTest, GetAndWrite) {
  EXPECT_EQ(Inventory::Get(ItemIds::Coin), 200);
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), 3);
  EXPECT_EQ(Inventory::Get(ItemIds::Undo), 5);
  EXPECT_EQ(Inventory::Get(7), 0);
  SaveData record;
  Inventory::Write(record, ItemIds::Undo, 9);
  Inventory::Write(record, 7, 9);
  Inventory::Write(record, ItemIds::Coin, 10);
  EXPECT_EQ(record.items, (std::vector<int32_t>{3, 9}));
  EXPECT_EQ(record.coins, 10);
  EXPECT_TRUE(saves.empty());
  EXPECT_TRUE(changes.empty());
}

TEST_F(InventoryTest, TrySpendSavesThenReports) {
  EXPECT_TRUE(Inventory::TrySpend(ItemIds::Hint, 1, "hint"));
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"saved:hint", "changed:100"}));
  EXPECT_EQ(changes[0].oldValue, 3);
  EXPECT_EQ(changes[0].newValue, 2);
  EXPECT_EQ(changes[0].Delta(), -1);
  EXPECT_EQ(changes[0].source, "hint");
  EXPECT_EQ(SaveManager::FromJson(ReadText(SaveManager::PathMain()))->items[0], 2);

  events.clear();
  EXPECT_FALSE(Inventory::TrySpend(7, 1, "x"));
  EXPECT_FALSE(Inventory::TrySpend(ItemIds::Coin, 0, "x"));
  EXPECT_FALSE(Inventory::TrySpend(ItemIds::Coin, -5, "x"));
  // One coin more than the 200 held is refused as a whole; spending exactly 200 is allowed and
  // leaves 0.
  EXPECT_FALSE(Inventory::TrySpend(ItemIds::Coin, 201, "x"));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(Inventory::TrySpend(ItemIds::Coin, 200, "extra_moves"));
  EXPECT_EQ(Inventory::Get(ItemIds::Coin), 0);
}

// The two coin entries are merged into one change, 200 + 100 + 50 = 350, so listeners get a single
// event for coins.
TEST_F(InventoryTest, GrantAddsEveryItemInOneSaveThenReportsInFirstAppearanceOrder) {
  EXPECT_TRUE(Inventory::Grant({{ItemIds::Coin, 100}, {ItemIds::Hint, 1}, {ItemIds::Coin, 50}}, "purchase"));
  EXPECT_EQ(Inventory::Get(ItemIds::Coin), 350);
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), 4);
  EXPECT_EQ(events, (std::vector<std::string>{"saved:purchase", "changed:1", "changed:100"}));
  EXPECT_EQ(changes[0].oldValue, 200);
  EXPECT_EQ(changes[0].newValue, 350);
  EXPECT_EQ(changes[1].oldValue, 3);
  EXPECT_EQ(changes[1].newValue, 4);
}

// The callback edits the record before the save, so the price, the transaction key and the item
// reach the disk together: 200 - 40 = 160 coins and 5 + 1 = 6 undos. Only the granted items raise
// a change event.
TEST_F(InventoryTest, GrantCallbackLandsInTheSameWriteAndIsNotReported) {
  const bool ok = Inventory::Grant({{ItemIds::Undo, 1}}, "shop_item", [](SaveData& record) {
    record.coins -= 40;
    record.grantedTransactions.push_back("tx1");
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(saves, (std::vector<std::string>{"shop_item"}));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].itemId, ItemIds::Undo);
  const auto onDisk = SaveManager::FromJson(ReadText(SaveManager::PathMain()));
  EXPECT_EQ(onDisk->coins, 160);
  EXPECT_EQ(onDisk->items[1], 6);
  EXPECT_EQ(onDisk->grantedTransactions, (std::vector<std::string>{"tx1"}));
}

TEST_F(InventoryTest, EmptyGrantRunsTheCallbackAndSavesWithoutEvents) {
  bool called = false;
  EXPECT_TRUE(Inventory::Grant({}, "redeem", [&](SaveData&) { called = true; }));
  EXPECT_TRUE(called);
  EXPECT_EQ(saves, (std::vector<std::string>{"redeem"}));
  EXPECT_TRUE(changes.empty());
}

// The whole list is checked before anything is applied, so a valid hint ahead of a bad entry is
// not granted either. In the last list the coins fail only as a sum: 1000 + 2147482647 is exactly
// the 32-bit maximum, and the further 1 goes past it.
TEST_F(InventoryTest, BadGrantsChangeNothing) {
  SaveManager::Data().coins = 1000;
  const std::vector<std::vector<Reward>> bad = {
      {{ItemIds::Coin, 0}},
      {{5, 1}},
      {{ItemIds::Hint, 1}, {ItemIds::Coin, -1}},
      {{ItemIds::Coin, 2147483000}},
      {{ItemIds::Hint, 1}, {ItemIds::Coin, 2147482647}, {ItemIds::Coin, 1}},
  };
  for (const auto& rewards : bad) {
    bool called = false;
    EXPECT_FALSE(Inventory::Grant(rewards, "purchase", [&](SaveData&) { called = true; }));
    EXPECT_FALSE(called);
  }
  EXPECT_EQ(Inventory::Get(ItemIds::Coin), 1000);
  EXPECT_EQ(Inventory::Get(ItemIds::Hint), 3);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(fs::exists(SaveManager::PathMain()));
  // Exactly up to the limit is fine.
  EXPECT_TRUE(Inventory::Grant({{ItemIds::Coin, 2147482647}}, "purchase"));
  EXPECT_EQ(Inventory::Get(ItemIds::Coin), 2147483647);
}

TEST_F(InventoryTest, AFailedSaveKeepsTheGrantInMemory) {
  // A directory under the temporary file's name makes it impossible to open that file for writing,
  // so Save fails. Grant still returns true and reports the change.
  fs::create_directory(SaveManager::PathTemp());
  EXPECT_TRUE(Inventory::Grant({{ItemIds::Coin, 5}}, "level_win"));
  EXPECT_EQ(Inventory::Get(ItemIds::Coin), 205);
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(InventoryTest, CoinToastShowsMergedCoinGainsOnly) {
  std::vector<CoinToast::Request> shown;
  CoinToast::SetPresenter([&](const CoinToast::Request& r) { shown.push_back(r); });
  CoinToast::Install();
  CoinToast::Install();  // once only
  Inventory::Grant({{ItemIds::Coin, 30}}, "level_win");
  Inventory::TrySpend(ItemIds::Coin, 10, "extra_moves");
  Inventory::Grant({{ItemIds::Hint, 1}}, "shop_item");
  Inventory::Grant({{ItemIds::Coin, 50}}, "redeem");
  // Four grants and spends give two toasts: the spend and the hint are filtered out, and the
  // second Install did not add a second listener.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].mergeKey, "coin");
  EXPECT_EQ(shown[0].mergeValue, 30);
  EXPECT_EQ(shown[1].mergeValue, 50);
  // The host merges the values and asks for the text of the total.
  EXPECT_EQ(shown[1].mergeText(30 + 50), "coin +80");
  EXPECT_EQ(CoinToast::Text(1500), "coin +1,500");

  CoinToast::Reset();
  Inventory::Grant({{ItemIds::Coin, 1}}, "level_win");
  EXPECT_EQ(shown.size(), 2u);
}

TEST(CoinToast, ThousandsSeparators) {
  // In -100 the sign must not count as a digit, or a comma would follow it. The last value is the
  // smallest 64-bit integer, whose positive counterpart does not fit the type.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1500, "1,500"}, {-1500, "-1,500"},
      {-100, "-100"}, {2147483647, "2,147,483,647"}, {-9223372036854775807 - 1, "-9,223,372,036,854,775,808"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(CoinToast::Thousands(value), text);
}

}  // namespace
