/*
 * Parses and checks a store catalog in one pass that stops at the first fault. The text overload
 * turns a syntax error into an error message and hands the parsed tree to the second overload,
 * which does the checks. Products collect in a local catalog that replaces the caller's only at
 * the very end, so a rejected text leaves the caller's catalog as it was.
 */
#include "online/StoreCatalog.h"

#include <cctype>
#include <set>

#include "core/Errors.h"
#include "save/RewardParser.h"

const StoreCatalog::Product* StoreCatalog::Find(std::string_view productId) const {
  for (const Product& p : iap)
    if (p.productId == productId) return &p;
  return nullptr;
}

// Accepts "0.99", ".5" and "5."; rejects "0.00" for having no non-zero digit, "." for having no
// digit, and "-1", "1e3" or " 1" for their other characters. Empty text is rejected as well.
bool StoreCatalog::IsPositiveDecimal(std::string_view text) {
  bool digit = false, point = false, nonZero = false;
  for (char c : text) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      nonZero = nonZero || c != '0';
    } else {
      return false;
    }
  }
  return digit && nonZero;
}

bool StoreCatalog::TryParse(std::string_view json, Revision revisionRule, StoreCatalog& catalog, std::string& error) {
  MiniJson::Value root;
  try {
    root = MiniJson::Parse(json);
  } catch (const FormatError& e) {
    error = std::string("invalid json: ") + e.what();
    return false;
  }
  return TryParse(root, json, revisionRule, catalog, error);
}

namespace {

bool IsBlank(const std::string& text) {
  // The unsigned type matters: std::isspace is undefined for negative values, which bytes of
  // non-ASCII text can be where char is signed. Empty text counts as blank.
  for (unsigned char c : text)
    if (!std::isspace(c)) return false;
  return true;
}

}  // namespace

bool StoreCatalog::TryParse(const MiniJson::Value& root, std::string_view sourceJson, Revision revisionRule,
                            StoreCatalog& catalog, std::string& error) {
  if (!root.IsObject()) {
    error = "root must be an object";
    return false;
  }
  StoreCatalog parsed;
  const MiniJson::Value* revision = root.Find("revision");
  if (revisionRule == Revision::Required) {
    // The type is tested before AsInt reads the value, so keep this order.
    if (revision == nullptr || !revision->IsInt() || revision->AsInt() < 0 || revision->AsInt() > 2147483647) {
      error = "revision must be an integer in 0..2147483647";
      return false;
    }
    parsed.revision = revision->AsInt();
  } else if (revision != nullptr) {
    // Even a null revision is refused here; an accepted fallback keeps revision 0.
    error = "revision is not allowed in the local fallback";
    return false;
  }
  const MiniJson::Value* iap = root.Find("iap");
  // An empty array passes and gives a catalog with no products.
  if (iap == nullptr || !iap->IsArray()) {
    error = "iap must be an array";
    return false;
  }
  std::set<std::string, std::less<>> seen;
  const MiniJson::Array& items = iap->AsArray();
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string at = "iap[" + std::to_string(i) + "]";
    const MiniJson::Value& item = items[i];
    if (!item.IsObject()) {
      error = at + " must be an object";
      return false;
    }
    const MiniJson::Value* id = item.Find("productId");
    if (id == nullptr || !id->IsString() || IsBlank(id->AsString())) {
      error = at + ".productId is required";
      return false;
    }
    // Ids are compared exactly, so two that differ only in case or spaces are both accepted.
    if (!seen.insert(id->AsString()).second) {
      error = "duplicate productId " + id->AsString();
      return false;
    }
    const MiniJson::Value* price = item.Find("priceUsd");
    if (price == nullptr || !price->IsString() || !IsPositiveDecimal(price->AsString())) {
      error = at + ".priceUsd must be a positive decimal string";
      return false;
    }
    const MiniJson::Value* rewardsNode = item.Find("rewards");
    if (rewardsNode == nullptr || rewardsNode->IsNull()) {
      error = at + ".rewards: missing";
      return false;
    }
    Product product{id->AsString(), price->AsString(), {}};
    std::string rewardError;
    if (!RewardParser::ParseStrict(*rewardsNode, product.rewards, rewardError)) {
      error = at + ".rewards: invalid";
      return false;
    }
    parsed.iap.push_back(std::move(product));
  }
  // Keeps the text as received instead of writing it out again: StoreCatalogService stores it in
  // the cache and compares it to tell whether the content changed.
  parsed.SourceJson = std::string(sourceJson);
  catalog = std::move(parsed);
  return true;
}
