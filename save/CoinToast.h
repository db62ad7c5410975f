#pragma once
// CoinToast: a toast whenever coins go up. Coin gains that follow each other merge into one toast
// under the merge key "coin", reading "coin +" and the running total ("coin +1,500"); decreases
// and item changes show nothing. The toast host plugs itself in with SetPresenter and turns a
// Request into its toast options one for one; until then gains are simply not shown.
// Install() subscribes once; later calls do nothing. Reset() undoes both, for tests.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Event.h"

struct ItemChange;

class CoinToast {
 public:
  // What the toast host is asked to show: no text of its own, merged by key, the merged total
  // turned into the text by mergeText.
  struct Request {
    std::string mergeKey;
    int32_t mergeValue = 0;
    std::function<std::string(int32_t)> mergeText;
  };
  using Presenter = std::function<void(const Request&)>;

  static void Install();
  static void SetPresenter(Presenter presenter);
  // "coin +" and the total with comma thousands separators.
  static std::string Text(int32_t total);
  // An integer with comma thousands separators and no decimals: 1,500, -12,000.
  static std::string Thousands(int64_t value);

  static void Reset();

 private:
  static void OnChanged(const ItemChange& change);
};
