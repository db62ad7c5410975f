#pragma once
// SaveData: all of a player's progress in one plain record, with the purchase and gift-code
// bookkeeping that makes granting idempotent (the ledger of granted transaction keys and the
// pending lists). SaveManager holds the one live instance and stores it as one JSON file.
// A default-constructed record is a brand-new player; Zero() is the record with every field at
// its zero value, which is what reading starts from (absent keys stay zero, migration repairs).

#include <cstdint>
#include <string>
#include <vector>

#include "save/Reward.h"

// A purchase snapshot taken before payment and not yet granted.
struct PendingPurchase {
  std::string clientPurchaseId;  // the game's own id for the attempt
  std::string accountId;
  std::string productId;
  std::vector<Reward> rewards;   // what the offer promised when it was bought
  int64_t createdAtUnixMs = 0;

  friend bool operator==(const PendingPurchase&, const PendingPurchase&) = default;
};

// A gift-code receipt received and not yet granted.
struct PendingRedeem {
  std::string transactionKey;
  std::string accountId;
  std::string rewardJson;        // the server's reward text, verbatim
  int64_t createdAtUnixMs = 0;

  friend bool operator==(const PendingRedeem&, const PendingRedeem&) = default;
};

struct SaveData {
  static constexpr int32_t CurrentVersion = 1;
  static constexpr int32_t StartCoins = 200;
  static constexpr int32_t MaxCharacters = 16;

  // The starting consumable counts of the balance, one per item slot (a fresh copy).
  static std::vector<int32_t> StartItems();
  // Every field at the zero value of its type: 0, false, empty.
  static SaveData Zero();

  int32_t version = CurrentVersion;
  int64_t updatedAtUnixMs = 0;          // wall-clock time of the last write, UTC milliseconds
  int32_t coins = StartCoins;
  std::vector<int32_t> items = StartItems();  // by slot: 0 Hint, 1 Undo
  int32_t level = 1;                    // next level to play; 51 once all 50 are cleared
  std::vector<int32_t> stars;           // best stars, entry level - 1
  int32_t runsPlayed = 0;
  bool seenPrologue = false;
  std::vector<int32_t> seenInterludes;  // level numbers
  bool seenSealTip = false;
  std::vector<int32_t> riddlesSolved;   // riddle ids
  std::vector<std::string> farewells;   // character ids
  std::vector<int32_t> trust = std::vector<int32_t>(MaxCharacters, 0);  // by character index
  std::vector<int32_t> trustEndings;    // level numbers
  bool sound = true;
  bool music = true;
  std::vector<std::string> grantedTransactions;  // oldest first
  std::vector<PendingPurchase> pendingPurchases;
  std::vector<PendingRedeem> pendingRedeems;

  // Trust of a character index; 0 outside the array.
  int32_t TrustOf(int character) const;
  // Whether the record differs from a brand-new one in anything that matters (settings, version
  // and time stamp do not count).
  bool HasProgress() const;
  template <typename List>
  static bool Any(const List& list) {
    return !list.empty();
  }

  friend bool operator==(const SaveData&, const SaveData&) = default;
};
