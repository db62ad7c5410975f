// The reward readers on arbitrary bytes: the lenient one never fails and yields only valid,
// merged rewards; the strict one either succeeds with valid rewards or gives an error text.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/Log.h"
#include "save/ItemIds.h"
#include "save/RewardParser.h"

namespace {
void CheckRewards(const std::vector<Reward>& rewards) {
  std::set<int32_t> ids;
  for (const auto& r : rewards) {
    if (!ItemIds::IsKnown(r.itemId) || r.amount < 1 || !ids.insert(r.itemId).second) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::SetSink([](Log::Level, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckRewards(RewardParser::ParseServer(text));

  MiniJson::Value node;
  if (!MiniJson::TryParse(text, node)) return 0;
  std::vector<Reward> rewards;
  std::string error;
  if (RewardParser::ParseStrict(node, rewards, error)) {
    if (!error.empty()) std::abort();
    CheckRewards(rewards);
  } else if (error.empty() || !rewards.empty()) {
    std::abort();
  }
  return 0;
}
