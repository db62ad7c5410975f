/*
 * Builds lists of item and amount pairs from JSON along two routes that share one id parser, one
 * amount check and one merge step. The strict route stops at the first bad entry, empties its
 * output and hands back an error text. The lenient route walks the tree recursively, tries the
 * known shapes in a fixed order, and logs and drops entries it cannot use. No state is kept
 * between calls: the list under construction is passed along and replaced after each successful
 * merge.
 */
#include "save/RewardParser.h"

#include <algorithm>
#include <limits>

#include "core/Numbers.h"
#include "engine/Log.h"
#include "save/ItemIds.h"

// Keys must stay lower case, because AddLenient lowers the incoming key before the lookup. "Gold"
// and "coins" both end at ItemIds::Coin and so merge into one entry.
const std::map<std::string, int32_t, std::less<>> RewardParser::Aliases = {
    {"gold", ItemIds::Coin},   {"coin", ItemIds::Coin}, {"coins", ItemIds::Coin},
    {"credit", ItemIds::Coin}, {"credits", ItemIds::Coin},
    {"hint", ItemIds::Hint},   {"undo", ItemIds::Undo},
};

namespace {

// A decimal 32-bit integer with optional blanks around it and a sign.
bool TryParseId(std::string_view text, int32_t& id) {
  try {
    // The exception leaves before the assignment, so on failure `id` keeps the caller's value.
    id = Numbers::ParseInt(text, "item id");
    return true;
  } catch (const FormatError&) {
    return false;
  }
}

// Only A to Z change, whatever the locale; the bytes of multi-byte UTF-8 characters pass through
// untouched.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// An item id value as culture-free text: integers as digits, strings as they are, doubles in
// their shortest form, null as the empty string.
std::string InvariantText(const MiniJson::Value& v) {
  // AddLenient takes its key as text, so an item_id of 3 and one of "3" must come out the same
  // here.
  switch (v.kind()) {
    case MiniJson::Kind::Null: return "";
    // Neither word is a number or an alias, so such an entry ends as a logged skip.
    case MiniJson::Kind::Bool: return v.AsBool() ? "True" : "False";
    case MiniJson::Kind::Int: return std::to_string(v.AsInt());
    case MiniJson::Kind::Double: return MiniJson::FormatDouble(v.AsDouble());
    case MiniJson::Kind::String: return v.AsString();
    default: return v.TypeName();
  }
}

}  // namespace

bool RewardParser::TryAmount(const MiniJson::Value& value, int32_t& amount) {
  amount = 0;
  if (!value.IsInt()) return false;
  const int64_t v = value.AsInt();
  // The range is tested in 64 bits before narrowing; 2147483648 cast to 32 bits would turn
  // negative.
  if (v < 1 || v > std::numeric_limits<int32_t>::max()) return false;
  amount = static_cast<int32_t>(v);
  return true;
}

// `error` is written only on overflow and not cleared on success, so a caller that tests it must
// pass in an empty string.
std::vector<Reward> RewardParser::Merge(const std::vector<Reward>& list, Reward reward, std::string& error) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Reward& r) { return r.itemId == reward.itemId; });
  std::vector<Reward> copy = list;
  if (it == list.end()) {
    copy.push_back(reward);
    return copy;
  }
  // Widened before adding: 2147483647 + 1 gives 2147483648 here and is refused, where a 32-bit sum
  // would overflow.
  const int64_t sum = static_cast<int64_t>(it->amount) + reward.amount;
  if (sum > std::numeric_limits<int32_t>::max()) {
    error = "reward overflow for item " + std::to_string(reward.itemId);
    return list;
  }
  // `it` points into `list`, so its offset is used to reach the same entry in the copy.
  copy[it - list.begin()].amount = static_cast<int32_t>(sum);
  return copy;
}

bool RewardParser::ParseStrict(const MiniJson::Value& node, std::vector<Reward>& rewards, std::string& error) {
  rewards.clear();
  error.clear();
  // Entries gathered before the failure are dropped too, so the caller never gets part of an
  // offer.
  auto fail = [&](std::string text) {
    rewards.clear();
    error = std::move(text);
    return false;
  };
  if (!node.IsObject() || node.AsObject().empty()) return fail("rewards must be a non-empty object");
  for (const auto& [key, value] : node.AsObject()) {
    int32_t id = 0;
    // Aliases are not consulted on this route: a key "gold" is an error here.
    if (!TryParseId(key, id) || !ItemIds::IsKnown(id)) return fail("unknown item id '" + key + "'");
    int32_t amount = 0;
    if (!TryAmount(value, amount)) return fail("bad amount for item " + key);
    std::string mergeError;
    // Different keys can give one id, since blanks are allowed: "1" with 5 and " 1" with 7 become
    // one entry of 12.
    rewards = Merge(rewards, Reward{id, amount}, mergeError);
    if (!mergeError.empty()) return fail(mergeError);
  }
  return true;
}

std::vector<Reward> RewardParser::ParseServer(std::string_view json) {
  std::vector<Reward> list;
  if (MiniJson::IsBlank(json)) return list;
  MiniJson::Value root;
  if (!MiniJson::TryParse(json, root)) {
    Log::Warning("[Reward] server reward unparsable, skipped");
    return list;
  }
  CollectLenient(&root, list, 0);
  return list;
}

void RewardParser::CollectLenient(const MiniJson::Value* node, std::vector<Reward>& into, int depth) {
  // The root is depth 0, so depth 3 is the last one read: object, "rewards" object, "reward"
  // array, element. Deeper nodes and nulls are dropped without a log line.
  if (depth > 3 || node == nullptr || node->IsNull()) return;
  if (node->IsArray()) {
    for (const auto& element : node->AsArray()) CollectLenient(&element, into, depth + 1);
    return;
  }
  if (!node->IsObject() || node->AsObject().empty()) return;
  const MiniJson::Object& object = node->AsObject();
  // The first wrapper found in this order decides the node, and its other members are ignored:
  // {"rewards": {...}, "gold": 9} reads only the inner object.
  for (const char* wrapper : {"rewards", "reward", "item_map", "itemMap"}) {
    if (const MiniJson::Value* inner = object.Find(wrapper)) {
      CollectLenient(inner, into, depth + 1);
      return;
    }
  }
  // True means both members were present, even if AddLenient then refused the entry. That keeps
  // the fallback below from reading "item_id" itself as an item key.
  auto addPair = [&](const MiniJson::Value& entry) {
    const MiniJson::Value* id = entry.Find("item_id");
    const MiniJson::Value* count = entry.Find("item_count");
    if (!id || !count) return false;
    AddLenient(InvariantText(*id), *count, into);
    return true;
  };
  if (const MiniJson::Value* items = object.Find("items")) {
    if (items->IsArray())
      for (const auto& element : items->AsArray()) addPair(element);
    return;
  }
  if (addPair(*node)) return;
  // No known shape matched, so the object is taken as a plain map from id or alias to amount.
  for (const auto& [key, value] : object) AddLenient(key, value, into);
}

void RewardParser::AddLenient(const std::string& key, const MiniJson::Value& value, std::vector<Reward>& into) {
  int32_t id = 0;
  // Numbers are tried first, aliases second.
  if (!TryParseId(key, id)) {
    const auto alias = Aliases.find(LowerAscii(key));
    if (alias == Aliases.end()) {
      Log::Warning("[Reward] unregistered reward key skipped: " + key);
      return;
    }
    id = alias->second;
  }
  int32_t amount = 0;
  if (!ItemIds::IsKnown(id) || !TryAmount(value, amount)) {
    Log::Warning("[Reward] invalid reward entry skipped: " + key);
    return;
  }
  std::string error;
  // The result is held apart so that an overflow leaves `into` with what it had before this entry.
  std::vector<Reward> merged = Merge(into, Reward{id, amount}, error);
  if (!error.empty()) {
    Log::Warning("[Reward] " + error);
    return;
  }
  into = std::move(merged);
}
