/*
 * Checks how reward texts become lists of item id and amount. Both readers take only whole amounts
 * from 1 to 2147483647 and merge repeated items into the first entry. ParseStrict gives up on the
 * first fault with an error text, while ParseServer accepts several shapes and names, skips bad
 * entries with a warning and keeps the rest. No save files are involved, so the tests need no
 * fixture.
 */
#include "save/RewardParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "save/ItemIds.h"

namespace {

using Rewards = std::vector<Reward>;

TEST(RewardParser, TryAmount) {
  // A wanted 0 stands for a refusal. 3.0 is refused although it is whole, because the codec reads
  // a number with a point as a double.
  const std::pair<const char*, int32_t> cases[] = {
      {"1", 1}, {"2147483647", 2147483647}, {"0", 0}, {"-3", 0}, {"2147483648", 0},
      {"2.5", 0}, {"3.0", 0}, {"\"5\"", 0}, {"true", 0}, {"null", 0},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    // Starting at -1 shows that a refusal sets the amount to 0 and does not leave it as it was.
    int32_t amount = -1;
    EXPECT_EQ(RewardParser::TryAmount(MiniJson::Parse(text), amount), want != 0);
    EXPECT_EQ(amount, want);
  }
}

TEST(RewardParser, Merge) {
  std::string error;
  const Rewards list{{1, 10}, {100, 2}};
  EXPECT_EQ(RewardParser::Merge(list, {101, 1}, error), (Rewards{{1, 10}, {100, 2}, {101, 1}}));
  EXPECT_EQ(RewardParser::Merge(list, {1, 5}, error), (Rewards{{1, 15}, {100, 2}}));
  EXPECT_TRUE(error.empty());
  // 2 + 2147483646 is one past the 32-bit maximum. The list comes back unchanged, and the error
  // text alone tells that the reward was not added.
  EXPECT_EQ(RewardParser::Merge(list, {100, 2147483646}, error), list);
  EXPECT_EQ(error, "reward overflow for item 100");
}

TEST(RewardParser, ParseStrict) {
  struct Case {
    const char* json;
    Rewards rewards;
    const char* error;  // nullptr: success
  };
  // Keys are read as numbers, with spaces and a plus sign allowed, so " +101 " and "101" are the
  // same item: 1 + 4 = 5, at the place of the first. The overflow case likewise merges "1" with "
  // 1", and its valid hint entry is dropped with the rest.
  const Case cases[] = {
      {R"({"1":500,"100":2})", {{1, 500}, {100, 2}}, nullptr},
      {R"({" +101 ":1,"1":2,"101":4})", {{101, 5}, {1, 2}}, nullptr},
      {R"({"abc":1})", {}, "unknown item id 'abc'"},
      {R"({"7":1})", {}, "unknown item id '7'"},
      {R"({"1":2.5})", {}, "bad amount for item 1"},
      {R"({"1":0})", {}, "bad amount for item 1"},
      {R"({"100":"2"})", {}, "bad amount for item 100"},
      {R"({"1":2147483647,"100":1," 1":1})", {}, "reward overflow for item 1"},
      {"{}", {}, "rewards must be a non-empty object"},
      {"[]", {}, "rewards must be a non-empty object"},
      {"null", {}, "rewards must be a non-empty object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Both outputs start with leftovers, which must be gone on success and on failure.
    Rewards rewards{{9, 9}};
    std::string error = "stale";
    const bool ok = RewardParser::ParseStrict(MiniJson::Parse(c.json), rewards, error);
    EXPECT_EQ(ok, c.error == nullptr);
    EXPECT_EQ(rewards, c.rewards);
    EXPECT_EQ(error, c.error ? c.error : "");
  }
}

TEST(RewardParser, ParseServerShapes) {
  struct Case {
    const char* json;
    Rewards rewards;
  };
  // Names ignore case, and gold, credit and coins all mean item 1. A wrapper key hides what stands
  // beside it: with "items":5 the coin entry is not read, and "rewards" wins over "itemMap". An id
  // may be written 100.0, though an amount may not.
  const Case cases[] = {
      {R"({"rewards":{"COINS":30,"undo":1}})", {{1, 30}, {101, 1}}},
      {R"([{"item_id":1,"item_count":20},{"item_id":"100","item_count":1},{"item_id":1,"item_count":5}])",
       {{1, 25}, {100, 1}}},
      {R"({"items":[{"item_id":101,"item_count":2},{"item_id":1},7,{"item_id":100.0,"item_count":3}]})",
       {{101, 2}, {100, 3}}},
      {R"({"items":5,"coin":9})", {}},
      {R"({"item_id":"gold","item_count":4})", {{1, 4}}},
      {R"({"itemMap":{"1":10},"rewards":{"100":1}})", {{100, 1}}},
      {R"({"item_map":{"credits":3,"Hint":2}})", {{1, 3}, {100, 2}}},
      {R"({"gold":1,"Credit":2,"coin":3})", {{1, 6}}},
      {R"({})", {}},
      {R"("coins")", {}},
      {"42", {}},
      {"", {}},
      {" \n\t ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Log::Capture capture;
    EXPECT_EQ(RewardParser::ParseServer(c.json), c.rewards);
    // Blank text counts as no reward and not as a broken one, so it must not raise this warning.
    EXPECT_FALSE(capture.Has("unparsable"));
  }
}

// Three wrappers or arrays around the coin entry are opened; with a fourth the result is empty.
TEST(RewardParser, ParseServerStopsBelowTheThirdLevel) {
  EXPECT_EQ(RewardParser::ParseServer(R"({"reward":{"rewards":{"reward":{"coin":5}}}})"), (Rewards{{1, 5}}));
  EXPECT_EQ(RewardParser::ParseServer(R"({"reward":{"rewards":{"reward":{"rewards":{"coin":5}}}}})"), Rewards{});
  EXPECT_EQ(RewardParser::ParseServer(R"([[[{"coin":5}]]])"), (Rewards{{1, 5}}));
  EXPECT_EQ(RewardParser::ParseServer(R"([[[[{"coin":5}]]]])"), Rewards{});
  // Far deeper than the codec allows: refused as unparsable, no crash.
  Log::Capture capture;
  EXPECT_EQ(RewardParser::ParseServer(std::string(100000, '[') + std::string(100000, ']')), Rewards{});
  EXPECT_TRUE(capture.Has(Log::Level::Warning, "[Reward] server reward unparsable, skipped"));
}

TEST(RewardParser, ParseServerWarnings) {
  struct Case {
    const char* json;
    Rewards rewards;
    const char* warning;
  };
  // A numeric key such as 7 is reported as an invalid entry, an unknown name such as gems as an
  // unregistered key. On overflow the amount collected so far stays. An id that is not text is
  // shown as text in the warning: null as nothing, true as True.
  const Case cases[] = {
      {"{not json", {}, "[Reward] server reward unparsable, skipped"},
      {R"({"gems":5,"coin":1})", {{1, 1}}, "[Reward] unregistered reward key skipped: gems"},
      {R"({"7":5})", {}, "[Reward] invalid reward entry skipped: 7"},
      {R"({"hint":0})", {}, "[Reward] invalid reward entry skipped: hint"},
      {R"({"undo":"1"})", {}, "[Reward] invalid reward entry skipped: undo"},
      {R"({"coin":2147483647,"gold":1})", {{1, 2147483647}}, "[Reward] reward overflow for item 1"},
      {R"([{"item_id":null,"item_count":1}])", {}, "[Reward] unregistered reward key skipped: "},
      {R"([{"item_id":true,"item_count":1}])", {}, "[Reward] unregistered reward key skipped: True"},
      {R"([{"item_id":1.5,"item_count":1}])", {}, "[Reward] unregistered reward key skipped: 1.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Log::Capture capture;
    EXPECT_EQ(RewardParser::ParseServer(c.json), c.rewards);
    EXPECT_TRUE(capture.Has(Log::Level::Warning, c.warning));
  }
}

}  // namespace
