/*
 * Translates between the snapshot JSON and single preference entries. BuildSnapshot reads the
 * entries with a baseline for each absent one, and ApplySnapshot writes back the members it finds.
 * ApplyDirectReward changes the same coins and transaction list, so the next snapshot carries
 * both. All state is in the preferences and none in the object. SetInt and SetList do not save by
 * themselves; the calling method saves once after its last write.
 */
#include "online/sample/SampleSnapshotProvider.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/prefs/PlayerPrefs.h"

namespace KestrelSDK::Samples {

namespace {

using Tree = nlohmann::ordered_json;

std::string Key(const std::string& name) { return std::string(SampleSnapshotProvider::Prefix) + name; }

// Backslashes doubled and quotation marks escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Array(const std::vector<std::string>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + Quoted(list[i]);
  return out + "]";
}

// Keeps the first of equal items in their order and drops empty ones: "a", "", "b", "a" gives "a",
// "b".
std::vector<std::string> Unique(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  for (const auto& item : items)
    if (!item.empty() && std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
  return out;
}

int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A JSON number as an int, truncated and held to the int range; none for anything else.
bool ToInt(const Tree& value, int& out) {
  // BuildSnapshot writes flags such as noAds as true or false, while the preferences hold them as
  // 1 or 0.
  if (value.is_boolean()) {
    out = value.get<bool>() ? 1 : 0;
    return true;
  }
  if (!value.is_number()) return false;
  const double d = value.get<double>();
  if (std::isnan(d)) return false;
  // Clamped before the cast, since casting a double outside the int range is undefined: 3000000000
  // gives 2147483647, and -2.7 gives -2. NaN is turned away above because std::clamp would let it
  // through.
  out = static_cast<int>(std::clamp(std::trunc(d), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
  return true;
}

// The pointer refers into the tree and is valid only while that tree lives. Null for a missing
// member or a non-object lets callers step down level by level.
const Tree* Member(const Tree& node, const char* key) {
  if (!node.is_object()) return nullptr;
  const auto it = node.find(key);
  return it == node.end() ? nullptr : &*it;
}

}  // namespace

int SampleSnapshotProvider::GetInt(const std::string& name, int baseline) {
  return PlayerPrefs::GetInt(Key(name), baseline);
}

void SampleSnapshotProvider::SetInt(const std::string& name, int value) { PlayerPrefs::SetInt(Key(name), value); }

int64_t SampleSnapshotProvider::SavedAt() {
  // Stored as text because Unix milliseconds do not fit an int. Text that is no number, or too
  // large a one, reads as 0.
  const std::string text = PlayerPrefs::GetString(Key("savedAt"), "0");
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    return 0;
  }
}

std::vector<std::string> SampleSnapshotProvider::GetList(const std::string& name) {
  std::vector<std::string> out;
  const std::string text = PlayerPrefs::GetString(Key(name), "");
  size_t start = 0;
  // The last piece ends at size(), which puts start one past it and ends the loop. "a;;b" splits
  // into "a", "" and "b", and Unique removes the empty piece, as it does for empty text.
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return Unique(out);
}

// An item must not contain a semicolon, because GetList would read it back as two.
void SampleSnapshotProvider::SetList(const std::string& name, const std::vector<std::string>& list) {
  std::string text;
  for (const auto& item : Unique(list)) text += (text.empty() ? "" : ";") + item;
  PlayerPrefs::SetString(Key(name), text);
}

std::string SampleSnapshotProvider::BuildSnapshot() {
  const auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  const auto n = [](int64_t v) { return std::to_string(v); };
  // On an empty store this yields level 3, 120 coins and savedAt 0. The coin baseline has to equal
  // the one in ApplyDirectReward, or a first reward would start from another balance than the
  // snapshot showed.
  return "{\"schemaVersion\":1,\"progress\":{\"curLevel\":" + n(GetInt("curLevel", 3)) +
         ",\"maxLevel\":" + n(GetInt("maxLevel", 3)) + ",\"tutorialStep\":" + n(GetInt("tutorialStep", 5)) +
         ",\"currentSkinIndex\":" + n(GetInt("currentSkinIndex", 0)) + "},\"flags\":{\"noAds\":" +
         b(GetInt("noAds", 0) != 0) + ",\"itemUnlockStates\":{\"skin_a\":" + b(GetInt("skinAUnlocked", 1) != 0) +
         "},\"skinStates\":{\"skin_a\":" + n(GetInt("skinAState", 2)) + "}},\"wallet\":{\"coins\":" +
         n(GetInt("coins", 120)) + ",\"itemCounts\":{\"booster_1\":" + n(GetInt("booster1", 2)) +
         "},\"savedAt\":" + n(SavedAt()) + "},\"processedTransactions\":" + Array(GetList(KeyTransactions)) +
         ",\"processedGrants\":" + Array(GetList(KeyGrants)) + "}";
}

bool SampleSnapshotProvider::HasPersistableData(const std::string&) {
  // The argument is ignored and presence alone counts, so a stored noAds of 0 is enough.
  for (const char* name : {"savedAt", "curLevel", "noAds", KeyTransactions, KeyGrants})
    if (PlayerPrefs::HasKey(Key(name))) return true;
  return false;
}

void SampleSnapshotProvider::ApplySnapshot(const std::string& dataJson) {
  const Tree root = Tree::parse(dataJson, nullptr, false);
  // Thrown before the first write, so unreadable data leaves the stored state as it was.
  if (root.is_discarded() || !root.is_object()) throw std::runtime_error("sample snapshot is not a JSON object");
  const auto copyInt = [](const Tree* node, const char* member, const char* name) {
    int value = 0;
    // A missing member or one of the wrong type leaves its stored value alone.
    if (const Tree* v = node ? Member(*node, member) : nullptr; v && ToInt(*v, value)) SetInt(name, value);
  };
  const Tree* progress = Member(root, "progress");
  for (const char* name : {"curLevel", "maxLevel", "tutorialStep", "currentSkinIndex"}) copyInt(progress, name, name);
  const Tree* flags = Member(root, "flags");
  copyInt(flags, "noAds", "noAds");
  copyInt(flags ? Member(*flags, "itemUnlockStates") : nullptr, "skin_a", "skinAUnlocked");
  copyInt(flags ? Member(*flags, "skinStates") : nullptr, "skin_a", "skinAState");
  const Tree* wallet = Member(root, "wallet");
  copyInt(wallet, "coins", "coins");
  copyInt(wallet ? Member(*wallet, "itemCounts") : nullptr, "booster_1", "booster1");
  if (const Tree* saved = wallet ? Member(*wallet, "savedAt") : nullptr; saved && saved->is_number_integer())
    PlayerPrefs::SetString(Key("savedAt"), std::to_string(saved->get<int64_t>()));
  for (const char* list : {KeyTransactions, KeyGrants}) {
    const Tree* items = Member(root, list);
    if (!items || !items->is_array()) continue;
    std::vector<std::string> values;
    for (const Tree& item : *items)
      if (item.is_string()) values.push_back(item.get<std::string>());
    // Replaces the stored list and does not merge with it; an empty array clears it.
    SetList(list, values);
  }
  PlayerPrefs::Save();
}

bool SampleSnapshotProvider::ApplyDirectReward(const std::string& transactionKey, const std::string& rewardJson) {
  if (transactionKey.empty()) return false;
  std::vector<std::string> processed = GetList(KeyTransactions);
  // A key granted before still returns true, so the caller goes on to finish the purchase.
  if (std::find(processed.begin(), processed.end(), transactionKey) != processed.end()) return true;
  const Tree reward = Tree::parse(rewardJson, nullptr, false);
  const Tree* gold = reward.is_discarded() ? nullptr : Member(reward, "gold");
  int amount = 0;
  // is_number keeps out booleans, which ToInt would count as 1. A reward without a positive gold
  // amount adds nothing, yet its key is recorded below.
  if (gold && gold->is_number() && ToInt(*gold, amount) && amount > 0) {
    const int64_t coins = static_cast<int64_t>(GetInt("coins", 120)) + amount;
    // Added in 64 bits and then capped: 120 plus 50 gives 170, and 2147483600 plus 100 gives
    // 2147483647.
    SetInt("coins", static_cast<int>(std::min<int64_t>(coins, INT_MAX)));
    // Grows even when the clock was set back: with 1000 stored and the clock at 900 it becomes
    // 1001.
    PlayerPrefs::SetString(Key("savedAt"), std::to_string(std::max(NowUnixMs(), SavedAt() + 1)));
  }
  processed.push_back(transactionKey);
  SetList(KeyTransactions, processed);
  PlayerPrefs::Save();
  return true;
}

}  // namespace KestrelSDK::Samples
