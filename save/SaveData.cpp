/*
 * Supplies the starting and all-zero forms of a save record and the two queries on it, trust by
 * character and whether there is progress to keep.
 */
#include "save/SaveData.h"

#include <algorithm>

#include "core/Balance.h"

std::vector<int32_t> SaveData::StartItems() {
  return std::vector<int32_t>(Balance::StartItems.begin(), Balance::StartItems.end());
}

SaveData SaveData::Zero() {
  SaveData d;
  // Only fields whose defaults are not already zero or empty are reset; a new field with another
  // default needs a line here.
  d.version = 0;
  d.coins = 0;
  d.items.clear();
  d.level = 0;
  d.trust.clear();
  d.sound = false;
  d.music = false;
  return d;
}

int32_t SaveData::TrustOf(int character) const {
  // The negative test comes first, because the cast would turn -1 into a huge index.
  if (character < 0 || static_cast<size_t>(character) >= trust.size()) return 0;
  return trust[character];
}

bool SaveData::HasProgress() const {
  if (level > 1 || Any(stars) || runsPlayed > 0 || seenPrologue || seenSealTip || coins != StartCoins) return true;
  if (Any(seenInterludes) || Any(riddlesSolved) || Any(farewells) || Any(trustEndings)) return true;
  // A new record holds sixteen zeros, so values are tested rather than emptiness.
  if (std::any_of(trust.begin(), trust.end(), [](int32_t t) { return t != 0; })) return true;
  const std::vector<int32_t> start = StartItems();
  for (size_t slot = 0; slot < items.size(); ++slot) {
    // A slot beyond the starting list counts as progress even at 0; slots missing from a short
    // list are not compared.
    if (slot >= start.size() || items[slot] != start[slot]) return true;
  }
  return Any(grantedTransactions) || Any(pendingPurchases) || Any(pendingRedeems);
}
