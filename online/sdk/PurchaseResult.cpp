/*
 * Parses a purchase payload into a JSON tree and copies out the known members one by one, so a
 * missing or wrongly typed member does not spoil the others.
 */
#include "online/sdk/PurchaseResult.h"

#include <nlohmann/json.hpp>

namespace KestrelSDK {

namespace {

using Tree = nlohmann::ordered_json;

std::optional<std::string> StringMember(const Tree& root, const char* key) {
  const auto it = root.find(key);
  if (it == root.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

PurchaseResult PurchaseResult::Parse(const std::string& payloadJson) {
  PurchaseResult result;
  result.Source = "purchase";
  // With exceptions turned off, malformed text gives a discarded value and the defaults are
  // returned.
  Tree root = Tree::parse(payloadJson, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return result;
  result.TransactionKey = StringMember(root, "transactionKey").value_or("");
  // An empty string in the payload still replaces the default.
  if (auto source = StringMember(root, "source")) result.Source = *source;
  result.AuthorityMode = StringMember(root, "authorityMode").value_or("");
  result.ProductId = StringMember(root, "productId").value_or("");
  result.RewardJson = StringMember(root, "rewardJson");
  result.GrantId = StringMember(root, "grantId");
  // A projection of any type but null is kept: the string x becomes "x" with its quotation marks,
  // while null leaves ProjectionJson unset.
  const auto projection = root.find("projection");
  if (projection != root.end() && !projection->is_null())
    result.ProjectionJson = projection->dump(-1, ' ', false, Tree::error_handler_t::replace);
  return result;
}

}  // namespace KestrelSDK
