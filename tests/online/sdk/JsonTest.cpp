/*
 * Checks the writing of flat JSON objects, string escaping and fresh hex ids, and then the reading
 * of a purchase payload into a PurchaseResult. The reader is expected to fall back to default
 * values on input it cannot use, without throwing.
 */
#include <gtest/gtest.h>

#include <string>

#include "online/sdk/Json.h"
#include "online/sdk/PurchaseResult.h"

using namespace KestrelSDK;

TEST(SdkJson, ObjectWritesPairsInOrderWithEachKind) {
  EXPECT_EQ(Json::Object({{"ok", false}, {"errorCode", std::string("CONFIG_INVALID")}}),
            "{\"ok\":false,\"errorCode\":\"CONFIG_INVALID\"}");
  // The types are spelled out so that the kind of each value is not left to implicit conversion;
  // std::monostate is written as null.
  EXPECT_EQ(Json::Object({{"a", int64_t{-3}}, {"b", 0.5}, {"c", std::monostate{}}, {"d", true}}),
            "{\"a\":-3,\"b\":0.5,\"c\":null,\"d\":true}");
  EXPECT_EQ(Json::Object({}), "{}");
}

TEST(SdkJson, EscapeTouchesOnlyBackslashQuoteAndLineBreaks) {
  // The tab and the slash come out exactly as they went in.
  EXPECT_EQ(Json::Escape("a\\b\"c\nd\re\tf/"), "a\\\\b\\\"c\\nd\\re\tf/");
  EXPECT_EQ(Json::Object({{"k", std::string("say \"hi\"\n")}}), "{\"k\":\"say \\\"hi\\\"\\n\"}");
}

TEST(SdkJson, GuidIsThirtyTwoLowerHexDigitsAndFresh) {
  const std::string a = Json::NewGuidHex(), b = Json::NewGuidHex();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(SdkPurchaseResult, ReadsEveryMember) {
  // rewardJson is JSON held in a string, so its inner quotes are unescaped on reading, while
  // projection is a real object and comes back as its JSON text.
  const auto r = PurchaseResult::Parse(
      R"({"transactionKey":"t1","source":"recovery","authorityMode":"DIRECT_GAMECENTER",)"
      R"("productId":"p","rewardJson":"{\"gold\":5}","grantId":"g1","projection":{"a":[1,2]}})");
  EXPECT_EQ(r.TransactionKey, "t1");
  EXPECT_EQ(r.Source, "recovery");
  EXPECT_EQ(r.AuthorityMode, "DIRECT_GAMECENTER");
  EXPECT_EQ(r.ProductId, "p");
  EXPECT_EQ(r.RewardJson.value_or("-"), "{\"gold\":5}");
  EXPECT_EQ(r.GrantId.value_or("-"), "g1");
  EXPECT_EQ(r.ProjectionJson.value_or("-"), "{\"a\":[1,2]}");
}

TEST(SdkPurchaseResult, HostilePayloadsGiveDefaults) {
  // About a million open brackets (1 << 20 = 1048576), nesting deep enough to exhaust the stack of
  // a parser that recurses without a limit.
  const std::string huge(1 << 20, '[');
  for (const std::string& text : {std::string(""), std::string("not json"), std::string("[1,2]"),
                                  std::string("{\"transactionKey\":5,\"source\":null,\"rewardJson\":{}}"),
                                  huge, std::string("{\"a\":\"\xff\xfe\"}")}) {
    const auto r = PurchaseResult::Parse(text);
    EXPECT_EQ(r.TransactionKey, "");
    // The default source is "purchase" and not empty, and it also replaces an explicit null, as in
    // the fourth text.
    EXPECT_EQ(r.Source, "purchase");
    EXPECT_FALSE(r.RewardJson.has_value());
    EXPECT_FALSE(r.GrantId.has_value());
  }
}
