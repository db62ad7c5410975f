#pragma once
// The purchase payload of PurchaseVerified and ServerGrantResult, read once and then read-only.

#include <optional>
#include <string>

namespace KestrelSDK {

struct PurchaseResult {
  std::string TransactionKey;
  std::string Source;  // "purchase" when the payload names none
  std::string AuthorityMode;
  std::string ProductId;
  std::optional<std::string> RewardJson;
  std::optional<std::string> GrantId;
  std::optional<std::string> ProjectionJson;  // the member `projection` written back as JSON

  // Never throws: text that is not a JSON object gives the defaults.
  static PurchaseResult Parse(const std::string& payloadJson);
};

}  // namespace KestrelSDK
