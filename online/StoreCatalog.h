#pragma once
// One store catalog: the coin packs the shop sells, parsed and validated from its JSON text.
// {"revision":n,"iap":[{"productId":"...","priceUsd":"0.99","rewards":{"1":500}}]}; the revision
// is required in the cache and remote data and forbidden in the packaged fallback. A rejected
// text gives false with a short error text naming the first fault.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "save/MiniJson.h"
#include "save/Reward.h"

class StoreCatalog {
 public:
  struct Product {
    std::string productId;
    std::string priceUsd;  // exactly as in the catalog
    std::vector<Reward> rewards;

    std::string PriceLabel() const { return "$" + priceUsd; }
  };

  enum class Revision { Required = 0, Forbidden = 1 };

  int64_t revision = 0;
  std::vector<Product> iap;
  std::string SourceJson = "{\"iap\":[]}";

  static StoreCatalog Empty() { return StoreCatalog(); }

  // The first product with the id, or none.
  const Product* Find(std::string_view productId) const;

  static bool TryParse(std::string_view json, Revision revisionRule, StoreCatalog& catalog, std::string& error);
  static bool TryParse(const MiniJson::Value& root, std::string_view sourceJson, Revision revisionRule,
                       StoreCatalog& catalog, std::string& error);

  // Digits with at most one decimal point, at least one digit, above zero.
  static bool IsPositiveDecimal(std::string_view text);
};
