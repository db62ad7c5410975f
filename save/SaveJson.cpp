/*
 * Converts a save record to JSON text and back through nlohmann::json trees. Writing fills an
 * ordered tree key by key and dumps it. Reading parses the text into a tree, then ReadRecord walks
 * it with helpers that pass the key path down and throw at the first wrong value; TryMap turns the
 * exception into the error text. A new field needs a line in Write and a branch in ReadRecord with
 * the same key, since a key without a branch is silently ignored.
 */
#include "save/SaveJson.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <nlohmann/json.hpp>

namespace SaveJson {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// ---- Writing ------------------------------------------------------------------------------------

ordered_json RewardsJson(const std::vector<Reward>& rewards) {
  // Made an array explicitly: a default-constructed value is null, and an empty list would be
  // written as null instead of [].
  ordered_json list = ordered_json::array();
  for (const auto& r : rewards) {
    ordered_json o = ordered_json::object();
    o["itemId"] = r.itemId;
    o["amount"] = r.amount;
    list.push_back(std::move(o));
  }
  return list;
}

ordered_json PurchasesJson(const std::vector<PendingPurchase>& purchases) {
  ordered_json list = ordered_json::array();
  for (const auto& p : purchases) {
    ordered_json o = ordered_json::object();
    o["clientPurchaseId"] = p.clientPurchaseId;
    o["accountId"] = p.accountId;
    o["productId"] = p.productId;
    // Nested as real JSON, unlike the reward text of a redeem entry, which stays a string.
    o["rewards"] = RewardsJson(p.rewards);
    o["createdAtUnixMs"] = p.createdAtUnixMs;
    list.push_back(std::move(o));
  }
  return list;
}

ordered_json RedeemsJson(const std::vector<PendingRedeem>& redeems) {
  ordered_json list = ordered_json::array();
  for (const auto& r : redeems) {
    ordered_json o = ordered_json::object();
    o["transactionKey"] = r.transactionKey;
    o["accountId"] = r.accountId;
    // Stored as a string value, so the JSON inside it is escaped: {"gold":5} is written as
    // "{\"gold\":5}" and reads back as the same text.
    o["rewardJson"] = r.rewardJson;
    o["createdAtUnixMs"] = r.createdAtUnixMs;
    list.push_back(std::move(o));
  }
  return list;
}

// ---- Reading ------------------------------------------------------------------------------------

// A value of the wrong form; the text names the key path ("pendingPurchases[2].amount: ...").
struct MappingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Does not return, so the readers can go on after a check as if it had passed. The exception is
// caught in TryMap.
[[noreturn]] void Fail(const std::string& path, const char* what) { throw MappingError(path + ": " + what); }

template <typename Int>
Int ReadInt(const json& v, const std::string& path) {
  if (v.is_null()) return 0;
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  const char* what = sizeof(Int) == 4 ? "expected a 32-bit integer" : "expected a 64-bit integer";
  // The parser stores non-negative integers as unsigned, and is_number_integer() is true for those
  // as well, so this branch must come first. Read as int64_t, 18446744073709551615 would become -1
  // and pass the range check.
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    // For a 32-bit field, 2147483647 passes and 2147483648 fails.
    if (u > static_cast<uint64_t>(hi)) Fail(path, what);
    return static_cast<Int>(u);
  }
  // Numbers with a fraction or exponent, such as 5.0, are floating point to the parser and are
  // refused, as are integers too large for 64 bits.
  if (!v.is_number_integer()) Fail(path, what);
  const auto i = v.get<int64_t>();
  // Parsed text reaches this point only with negative numbers, so the lower bound is the one that
  // matters: -2147483649 fails for a 32-bit field.
  if (i < lo || i > hi) Fail(path, what);
  return static_cast<Int>(i);
}

bool ReadBool(const json& v, const std::string& path) {
  if (v.is_null()) return false;
  if (!v.is_boolean()) Fail(path, "expected true or false");
  return v.get<bool>();
}

std::string ReadString(const json& v, const std::string& path) {
  if (v.is_null()) return {};
  if (!v.is_string()) Fail(path, "expected a string");
  return v.get<std::string>();
}

// Calls read(element, elementPath) for each element of an array; null is the empty list.
template <typename Read>
void ForEach(const json& v, const std::string& path, Read read) {
  if (v.is_null()) return;
  if (!v.is_array()) Fail(path, "expected an array");
  size_t k = 0;
  // The position becomes part of the path, so a bad third trust value is reported as "trust[2]".
  for (const auto& element : v) read(element, path + "[" + std::to_string(k++) + "]");
}

std::vector<int32_t> ReadIntList(const json& v, const std::string& path) {
  std::vector<int32_t> out;
  // Only a size hint for real arrays; a wrong type is left for ForEach to report.
  if (v.is_array()) out.reserve(v.size());
  // A null element becomes 0 and keeps its place: [3,null,2] reads as 3, 0, 2. Skipping it would
  // shift the later entries of lists that are indexed by slot, level or character.
  ForEach(v, path, [&](const json& e, const std::string& p) { out.push_back(ReadInt<int32_t>(e, p)); });
  return out;
}

std::vector<std::string> ReadStringList(const json& v, const std::string& path) {
  std::vector<std::string> out;
  if (v.is_array()) out.reserve(v.size());
  ForEach(v, path, [&](const json& e, const std::string& p) { out.push_back(ReadString(e, p)); });
  return out;
}

// Calls read(key, value, memberPath) for each member of an object; null reads as no members.
template <typename Read>
void ForEachMember(const json& v, const std::string& path, Read read) {
  if (v.is_null()) return;
  if (!v.is_object()) Fail(path, "expected an object");
  // At the root the path is empty and the key stands alone, "coins"; inside an envelope member it
  // becomes "save.coins".
  for (const auto& [key, value] : v.items()) read(key, value, path.empty() ? key : path + "." + key);
}

std::vector<Reward> ReadRewards(const json& v, const std::string& path) {
  std::vector<Reward> out;
  // Each array element adds one entry, even a null or empty object, which leaves the reward at its
  // defaults. Types and the 32-bit range are checked here, but not whether the item is known or
  // the amount positive.
  ForEach(v, path, [&](const json& e, const std::string& p) {
    Reward r;
    ForEachMember(e, p, [&](const std::string& key, const json& value, const std::string& mp) {
      if (key == "itemId") r.itemId = ReadInt<int32_t>(value, mp);
      else if (key == "amount") r.amount = ReadInt<int32_t>(value, mp);
    });
    out.push_back(r);
  });
  return out;
}

std::vector<PendingPurchase> ReadPurchases(const json& v, const std::string& path) {
  std::vector<PendingPurchase> out;
  // The path grows with each level, so a bad amount is reported as, for example,
  // "pendingPurchases[2].rewards[0].amount". One such value fails the whole read, not just this
  // purchase.
  ForEach(v, path, [&](const json& e, const std::string& p) {
    PendingPurchase pp;
    ForEachMember(e, p, [&](const std::string& key, const json& value, const std::string& mp) {
      if (key == "clientPurchaseId") pp.clientPurchaseId = ReadString(value, mp);
      else if (key == "accountId") pp.accountId = ReadString(value, mp);
      else if (key == "productId") pp.productId = ReadString(value, mp);
      else if (key == "rewards") pp.rewards = ReadRewards(value, mp);
      else if (key == "createdAtUnixMs") pp.createdAtUnixMs = ReadInt<int64_t>(value, mp);
    });
    out.push_back(std::move(pp));
  });
  return out;
}

std::vector<PendingRedeem> ReadRedeems(const json& v, const std::string& path) {
  std::vector<PendingRedeem> out;
  ForEach(v, path, [&](const json& e, const std::string& p) {
    PendingRedeem pr;
    ForEachMember(e, p, [&](const std::string& key, const json& value, const std::string& mp) {
      // The key chain does not depend on order, and an unknown key falls through it without
      // effect.
      if (key == "transactionKey") pr.transactionKey = ReadString(value, mp);
      else if (key == "accountId") pr.accountId = ReadString(value, mp);
      else if (key == "rewardJson") pr.rewardJson = ReadString(value, mp);
      else if (key == "createdAtUnixMs") pr.createdAtUnixMs = ReadInt<int64_t>(value, mp);
    });
    out.push_back(std::move(pr));
  });
  return out;
}

SaveData ReadRecord(const json& root, const std::string& path) {
  // A null root has to be refused here, because ForEachMember reads null as no members and would
  // yield an all-zero record that looks like a successful read. The name "save" stands in when
  // there is no path to report.
  if (!root.is_object()) Fail(path.empty() ? "save" : path, "expected an object");
  // Starting from the defaults instead would show 200 coins and sound switched on for a file that
  // holds neither key.
  SaveData d = SaveData::Zero();
  ForEachMember(root, path, [&](const std::string& key, const json& v, const std::string& p) {
    if (key == "version") d.version = ReadInt<int32_t>(v, p);
    else if (key == "updatedAtUnixMs") d.updatedAtUnixMs = ReadInt<int64_t>(v, p);
    else if (key == "coins") d.coins = ReadInt<int32_t>(v, p);
    else if (key == "items") d.items = ReadIntList(v, p);
    else if (key == "level") d.level = ReadInt<int32_t>(v, p);
    else if (key == "stars") d.stars = ReadIntList(v, p);
    else if (key == "runsPlayed") d.runsPlayed = ReadInt<int32_t>(v, p);
    else if (key == "seenPrologue") d.seenPrologue = ReadBool(v, p);
    else if (key == "seenInterludes") d.seenInterludes = ReadIntList(v, p);
    else if (key == "seenSealTip") d.seenSealTip = ReadBool(v, p);
    else if (key == "riddlesSolved") d.riddlesSolved = ReadIntList(v, p);
    else if (key == "farewells") d.farewells = ReadStringList(v, p);
    else if (key == "trust") d.trust = ReadIntList(v, p);
    else if (key == "trustEndings") d.trustEndings = ReadIntList(v, p);
    else if (key == "sound") d.sound = ReadBool(v, p);
    else if (key == "music") d.music = ReadBool(v, p);
    else if (key == "grantedTransactions") d.grantedTransactions = ReadStringList(v, p);
    else if (key == "pendingPurchases") d.pendingPurchases = ReadPurchases(v, p);
    else if (key == "pendingRedeems") d.pendingRedeems = ReadRedeems(v, p);
  });
  return d;
}

// Parses with the depth limit; nlohmann's own errors and ours both end up as the error text.
bool ParseText(std::string_view text, json& root, std::string& error) {
  const json::parser_callback_t limit = [](int depth, json::parse_event_t, json&) {
    // Throwing ends the parse at once; returning false would only discard the current value and
    // carry on with the rest.
    if (depth > MaxDepth) throw MappingError("nesting deeper than " + std::to_string(MaxDepth) + " levels");
    return true;
  };
  // The parser stops at a NUL byte as if the text ended there; no JSON text holds one.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    error = "NUL byte at offset " + std::to_string(nul);
    return false;
  }
  try {
    root = json::parse(text.begin(), text.end(), limit);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

template <typename Map>
bool TryMap(std::string_view text, SaveData& out, std::string& error, Map map) {
  json root;
  if (!ParseText(text, root, error)) return false;
  try {
    // The assignment runs only after the whole record has mapped, so a failure at any key leaves
    // the caller's record as it was.
    out = map(root);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace

std::string Write(const SaveData& d) {
  // ordered_json keeps the order of insertion, so the order of these lines is the key order in the
  // file; plain json would sort the keys by name.
  ordered_json j = ordered_json::object();
  j["version"] = d.version;
  j["updatedAtUnixMs"] = d.updatedAtUnixMs;
  j["coins"] = d.coins;
  // Lists of numbers and strings convert directly, and an empty one becomes [].
  j["items"] = d.items;
  j["level"] = d.level;
  j["stars"] = d.stars;
  j["runsPlayed"] = d.runsPlayed;
  j["seenPrologue"] = d.seenPrologue;
  j["seenInterludes"] = d.seenInterludes;
  j["seenSealTip"] = d.seenSealTip;
  j["riddlesSolved"] = d.riddlesSolved;
  j["farewells"] = d.farewells;
  j["trust"] = d.trust;
  j["trustEndings"] = d.trustEndings;
  j["sound"] = d.sound;
  j["music"] = d.music;
  j["grantedTransactions"] = d.grantedTransactions;
  // The pending lists hold structs, for which no automatic conversion is defined here, so they go
  // through their own builders.
  j["pendingPurchases"] = PurchasesJson(d.pendingPurchases);
  j["pendingRedeems"] = RedeemsJson(d.pendingRedeems);
  // Strings that are not UTF-8 (a lone surrogate kept from a \u escape) are written with U+FFFD
  // rather than failing the whole save.
  return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

bool TryRead(std::string_view text, SaveData& out, std::string& error) {
  // The empty path makes error texts start with the bare key.
  return TryMap(text, out, error, [](const json& root) { return ReadRecord(root, ""); });
}

bool TryReadMember(std::string_view text, std::string_view member, SaveData& out, std::string& error) {
  return TryMap(text, out, error, [&](const json& root) {
    const std::string name(member);
    // The order of the tests matters: operator[] on a const object requires the key to exist, so
    // contains() must come before the null test.
    if (!root.is_object() || !root.contains(name) || root[name].is_null()) Fail(name, "missing");
    // The member name becomes the path prefix, giving errors such as "save.coins: expected a
    // 32-bit integer". A member that is present but not an object is refused inside ReadRecord.
    return ReadRecord(root[name], name);
  });
}

}  // namespace SaveJson
