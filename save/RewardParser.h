#pragma once
// RewardParser: JSON to rewards. ParseStrict reads the store catalog's reward object (keys are
// item ids, values positive integers) and refuses anything else with an error text. ParseServer
// reads whatever the server sends with a purchase or a gift code: several known shapes, item
// names as aliases, nesting up to three levels below the root; bad entries are skipped with a
// warning and it never fails. Rewards of the same item are merged, never past 2147483647.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "save/MiniJson.h"
#include "save/Reward.h"

class RewardParser {
 public:
  // Lower-case item names the server may use instead of ids.
  static const std::map<std::string, int32_t, std::less<>> Aliases;

  static bool ParseStrict(const MiniJson::Value& node, std::vector<Reward>& rewards, std::string& error);
  static std::vector<Reward> ParseServer(std::string_view json);
  // The list with the reward added to its item's entry (or appended); on an overflow the input
  // list unchanged and `error` set.
  static std::vector<Reward> Merge(const std::vector<Reward>& list, Reward reward, std::string& error);
  // True for a JSON integer from 1 to 2147483647.
  static bool TryAmount(const MiniJson::Value& value, int32_t& amount);

  static void CollectLenient(const MiniJson::Value* node, std::vector<Reward>& into, int depth);
  static void AddLenient(const std::string& key, const MiniJson::Value& value, std::vector<Reward>& into);
};
