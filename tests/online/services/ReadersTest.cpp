// The readers of outside text: SDK payloads, store catalogs and envelopes, cloud envelopes, server
// rejections. Hostile input must give a clear error (or the documented default), never a crash.
#include <gtest/gtest.h>

#include <string>

#include "core/Errors.h"
#include "online/CloudSave.h"
#include "online/GiftCodeService.h"
#include "online/SdkPayload.h"
#include "online/StoreCatalog.h"
#include "online/StoreRemote.h"
#include "save/SaveManager.h"

namespace {

// Str turns each kind of value here into text: a string comes back bare, a number as written, a
// boolean with a capital first letter, an object as compact JSON. Null and an absent key both give
// empty text, so a caller can't tell them apart through Str.
TEST(SdkPayloadReading, TextAndFlagsOfEachKind) {
  const auto p = SdkPayload::Parse(R"({"s":"x","i":-12,"d":2.5,"t":true,"f":false,"n":null,"o":{"a":[1]},"ts":"true"})");
  EXPECT_EQ(SdkPayload::Str(p, "s"), "x");
  EXPECT_EQ(SdkPayload::Str(p, "i"), "-12");
  EXPECT_EQ(SdkPayload::Str(p, "d"), "2.5");
  EXPECT_EQ(SdkPayload::Str(p, "t"), "True");
  EXPECT_EQ(SdkPayload::Str(p, "f"), "False");
  EXPECT_EQ(SdkPayload::Str(p, "n"), "");
  EXPECT_EQ(SdkPayload::Str(p, "missing"), "");
  EXPECT_EQ(SdkPayload::Str(p, "o"), "{\"a\":[1]}");
  EXPECT_TRUE(SdkPayload::Bool(p, "t"));
  EXPECT_FALSE(SdkPayload::Bool(p, "ts"));  // only the JSON value true
  EXPECT_FALSE(SdkPayload::Bool(p, "i"));
}

// Parse must return something that Str and Bool can still query for each of these texts, giving
// empty text and false.
TEST(SdkPayloadReading, HostileTextReadsAsEmpty) {
  // The brackets nest 100000 levels deep, a strain on a reader that recurses once per level. The
  // braces instead break the grammar at the second character, since a key must follow the first.
  // 1e999 is well-formed JSON but lies beyond the range of a double.
  for (const std::string& text : {std::string(""), std::string("not json"), std::string("[1]"), std::string("\"s\""),
                                  std::string(200000, '{'), std::string("{\"a\":") + std::string(100000, '['),
                                  std::string("{\"a\":1e999}")}) {
    const auto p = SdkPayload::Parse(text);
    EXPECT_EQ(SdkPayload::Str(p, "ok"), "");
    EXPECT_FALSE(SdkPayload::Bool(p, "ok"));
  }
  // 4 << 20 is 4194304 characters; the equal sizes show that a long value is not cut short.
  const std::string huge(4 << 20, 'x');
  EXPECT_EQ(SdkPayload::Str(SdkPayload::Parse("{\"k\":\"" + huge + "\"}"), "k").size(), huge.size());
}

TEST(StoreCatalogParsing, AcceptsTheFormatAndKeepsTheSource) {
  // The two raw literals join without a gap, so the text holds no white space outside its strings.
  // The unknown key "extra" must be accepted, and SourceJson must still contain it because it
  // keeps the input text itself.
  const std::string text = R"({"revision":3,"iap":[{"productId":"a","priceUsd":"0.99","rewards":{"1":500,"100":2}},)"
                           R"({"productId":"b","priceUsd":"12","rewards":{"101":1},"extra":true}]})";
  StoreCatalog c;
  std::string error;
  ASSERT_TRUE(StoreCatalog::TryParse(text, StoreCatalog::Revision::Required, c, error)) << error;
  EXPECT_EQ(c.revision, 3);
  // ASSERT rather than EXPECT, because the lines below index into iap and would read past its end
  // if an entry were missing.
  ASSERT_EQ(c.iap.size(), 2u);
  EXPECT_EQ(c.iap[0].PriceLabel(), "$0.99");
  // The reward keys are JSON strings but come out as integer ids, so "1":500 becomes {1, 500}.
  EXPECT_EQ(c.iap[0].rewards, (std::vector<Reward>{{1, 500}, {100, 2}}));
  EXPECT_EQ(c.Find("b")->priceUsd, "12");
  EXPECT_EQ(c.Find("zzz"), nullptr);
  EXPECT_EQ(c.SourceJson, text);
  EXPECT_EQ(StoreCatalog::Empty().SourceJson, "{\"iap\":[]}");
}

TEST(StoreCatalogParsing, RejectsEachFaultWithItsMessage) {
  // The rule decides how a revision key is treated: Required demands one within range, Forbidden
  // refuses its presence even when the value would be valid.
  struct Case {
    const char* json;
    StoreCatalog::Revision rule;
    const char* error;
  };
  using R = StoreCatalog::Revision;
  // 2147483648 is one above the largest 32-bit signed integer, so it fails like -1 and the string
  // "1". Rewards that are absent or null count as missing, while an object that is empty or holds
  // the id 7 counts as invalid. A productId of two spaces counts as not given.
  const Case cases[] = {
      {"{", R::Required, "invalid json: "},
      {"[]", R::Required, "root must be an object"},
      {R"({"iap":[]})", R::Required, "revision must be an integer in 0..2147483647"},
      {R"({"revision":-1,"iap":[]})", R::Required, "revision must be an integer in 0..2147483647"},
      {R"({"revision":2147483648,"iap":[]})", R::Required, "revision must be an integer in 0..2147483647"},
      {R"({"revision":"1","iap":[]})", R::Required, "revision must be an integer in 0..2147483647"},
      {R"({"revision":1,"iap":[]})", R::Forbidden, "revision is not allowed in the local fallback"},
      {R"({"revision":1,"iap":{}})", R::Required, "iap must be an array"},
      {R"({"iap":[1]})", R::Forbidden, "iap[0] must be an object"},
      {R"({"iap":[{"productId":"  ","priceUsd":"1","rewards":{"1":1}}]})", R::Forbidden, "iap[0].productId is required"},
      {R"({"iap":[{"productId":"a","priceUsd":"1","rewards":{"1":1}},{"productId":"a","priceUsd":"1","rewards":{"1":1}}]})",
       R::Forbidden, "duplicate productId a"},
      {R"({"iap":[{"productId":"a","priceUsd":"1"}]})", R::Forbidden, "iap[0].rewards: missing"},
      {R"({"iap":[{"productId":"a","priceUsd":"1","rewards":null}]})", R::Forbidden, "iap[0].rewards: missing"},
      {R"({"iap":[{"productId":"a","priceUsd":"1","rewards":{"7":1}}]})", R::Forbidden, "iap[0].rewards: invalid"},
      {R"({"iap":[{"productId":"a","priceUsd":"1","rewards":{}}]})", R::Forbidden, "iap[0].rewards: invalid"},
  };
  for (const Case& c : cases) {
    StoreCatalog catalog;
    // 77 is a marker that none of the inputs contains, so any write to the catalog before the
    // failure would show.
    catalog.revision = 77;
    std::string error;
    EXPECT_FALSE(StoreCatalog::TryParse(c.json, c.rule, catalog, error)) << c.json;
    // rfind with position 0 tests for a prefix. "invalid json: " needs this, since further detail
    // may follow it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.json << " -> " << error;
    EXPECT_EQ(catalog.revision, 77);  // untouched on failure
  }
}

TEST(StoreCatalogParsing, PricesAreStrictPositiveDecimalStrings) {
  // Zero is refused in each spelling, and so are signs, exponents, surrounding spaces, thousands
  // separators and hex, even where a lenient number parser would take them.
  for (const char* bad : {"0", "-1", "1e2", " 1.00", "1.00 ", "1,000", "0.00", ".", "", "1..2", "+1", "0x10"}) {
    const std::string json = std::string(R"({"iap":[{"productId":"a","priceUsd":")") + bad + R"(","rewards":{"1":1}}]})";
    StoreCatalog c;
    std::string error;
    EXPECT_FALSE(StoreCatalog::TryParse(json, StoreCatalog::Revision::Forbidden, c, error)) << bad;
    EXPECT_EQ(error, "iap[0].priceUsd must be a positive decimal string") << bad;
  }
  StoreCatalog c;
  std::string error;
  // A JSON number is refused too: 0.99 without quotes fails although "0.99" is accepted.
  EXPECT_FALSE(StoreCatalog::TryParse(R"({"iap":[{"productId":"a","priceUsd":0.99,"rewards":{"1":1}}]})",
                                      StoreCatalog::Revision::Forbidden, c, error));
  for (const char* good : {"0.99", "12", "0.5", "100.00"}) EXPECT_TRUE(StoreCatalog::IsPositiveDecimal(good)) << good;
}

TEST(StoreEnvelope, UnwrapsDataAndNamesEachFailure) {
  // Each envelope is checked twice: first what ReadEnvelope extracts or reports, then whether
  // IsRetryable would have that report tried again.
  struct Case {
    const char* envelope;
    const char* data;   // expected catalog text, or null
    const char* error;  // expected error when no data
    bool retryable;
  };
  // An error reads as a name, a slash and the HTTP status. A non-empty error_code supplies the
  // name ahead of the status, so 502 with UNAUTHORIZED gives UNAUTHORIZED/502 and is not retried.
  // A status that isn't a number reads as 0, and an absent code fails just as 7 does. For
  // STORE_HTTP names the number inside the name decides the retry: STORE_HTTP_404/500 is final,
  // while STORE_HTTP_500/599 is retryable.
  const Case cases[] = {
      {R"({"httpStatus":200,"code":0,"message":"ok","data":{"revision":2,"iap":[]},"error_code":""})",
       R"({"revision":2,"iap":[]})", "", false},
      {"not json", nullptr, "BAD_ENVELOPE", false},
      {"[1]", nullptr, "BAD_ENVELOPE", false},
      {R"({"httpStatus":0,"code":-1,"message":"sdk not initialized","data":{},"error_code":"SDK_NOT_READY"})", nullptr,
       "SDK_NOT_READY/0", false},
      {R"({"httpStatus":404,"code":0,"data":{}})", nullptr, "HTTP/404", false},
      {R"({"httpStatus":503,"code":0,"data":{}})", nullptr, "HTTP/503", true},
      {R"({"httpStatus":200,"code":0})", nullptr, "NO_DATA/200", false},
      {R"({"httpStatus":200,"code":0,"data":[1]})", nullptr, "NO_DATA/200", false},
      {R"({"httpStatus":200,"code":7,"data":{}})", nullptr, "CODE/200", false},
      {R"({"httpStatus":200,"data":{}})", nullptr, "CODE/200", false},
      {R"({"httpStatus":"200","code":0,"data":{}})", nullptr, "HTTP/0", false},
      {R"({"httpStatus":0,"error_code":"NETWORK_ERROR"})", nullptr, "NETWORK_ERROR/0", true},
      {R"({"httpStatus":502,"error_code":"UNAUTHORIZED"})", nullptr, "UNAUTHORIZED/502", false},
      {R"({"httpStatus":500,"error_code":"STORE_HTTP_404"})", nullptr, "STORE_HTTP_404/500", false},
      {R"({"httpStatus":599,"error_code":"STORE_HTTP_500"})", nullptr, "STORE_HTTP_500/599", true},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto data = StoreRemote::ReadEnvelope(c.envelope, error);
    if (c.data != nullptr) {
      // ASSERT guards the dereference on the next line, since reading an empty optional is
      // undefined.
      ASSERT_TRUE(data.has_value()) << c.envelope << " -> " << error;
      EXPECT_EQ(*data, c.data);
    } else {
      EXPECT_FALSE(data.has_value()) << c.envelope;
      EXPECT_EQ(error, c.error) << c.envelope;
    }
    EXPECT_EQ(StoreRemote::IsRetryable(error), c.retryable) << error;
  }
  EXPECT_FALSE(StoreRemote::IsRetryable(""));
  // Twenty nines don't fit in 64 bits, so the status must be judged not retryable rather than
  // overflow or throw.
  EXPECT_FALSE(StoreRemote::IsRetryable("HTTP/99999999999999999999"));
}

TEST(GiftCodeRejections, ServerMessagesMapToTexts) {
  struct Case {
    const char* code;
    const char* message;
    const char* text;
  };
  // For SERVER_REJECTED the message picks the text, whatever its letter case. EMPTY_INPUT also
  // looks at the message: "Code Too Long" gives the invalid text, and no message gives the empty
  // text. Codes and messages that match nothing end at TextTryLater, which is also the answer when
  // both are empty.
  const Case cases[] = {
      {"SERVER_REJECTED", "Code NOT FOUND", GiftCodeService::TextInvalid},
      {"SERVER_REJECTED", "you have reached the usage limit reached", GiftCodeService::TextUsed},
      {"SERVER_REJECTED", "兑换码已过期", GiftCodeService::TextExpired},
      {"SERVER_REJECTED", "activity closed", GiftCodeService::TextEnded},
      {"SERVER_REJECTED", "code cannot be empty", GiftCodeService::TextEmpty},
      {"SERVER_REJECTED", "", GiftCodeService::TextTryLater},
      {"SERVER_REJECTED", "something odd", GiftCodeService::TextTryLater},
      {"REDEEM_INVALID_CODE", "", GiftCodeService::TextInvalid},
      {"ACTIVITY_UNAVAILABLE", "", GiftCodeService::TextEnded},
      {"AUTH_NETWORK", "", GiftCodeService::TextNetwork},
      {"NETWORK_ERROR", "", GiftCodeService::TextNetwork},
      {"EMPTY_INPUT", "Code Too Long", GiftCodeService::TextInvalid},
      {"EMPTY_INPUT", "", GiftCodeService::TextEmpty},
      {"REDEEM_BUSY", "", GiftCodeService::TextTryLater},
      {"", "", GiftCodeService::TextTryLater},
  };
  for (const Case& c : cases) EXPECT_EQ(GiftCodeService::FailureText(c.code, c.message), c.text) << c.code << " " << c.message;
}

// SaveManager is reached through static calls, so its state outlives a test. Resetting on both
// sides keeps an earlier test's save out and leaves none for the next.
class CloudEnvelope : public ::testing::Test {
 protected:
  void SetUp() override { SaveManager::Reset(); }
  void TearDown() override { SaveManager::Reset(); }
};

TEST_F(CloudEnvelope, ReadFailuresNameTheFault) {
  struct Case {
    std::string json;
    const char* error;
  };
  // The version must be a JSON integer: 1.0 is a float and counts as absent, whereas 2, 0 and -5
  // are read and refused by number. The save must be a real object, not a string holding one. A
  // wrong type and a coin count too large for a 32-bit integer share one message.
  const Case cases[] = {
      {"[]", "cloud snapshot is not a JSON object"},
      {R"({"save":{}})", "cloud snapshot has no schemaVersion"},
      {R"({"schemaVersion":"1","save":{}})", "cloud snapshot has no schemaVersion"},
      {R"({"schemaVersion":1.0,"save":{}})", "cloud snapshot has no schemaVersion"},
      {R"({"schemaVersion":2,"save":{}})", "unsupported cloud schemaVersion 2"},
      {R"({"schemaVersion":0,"save":{}})", "unsupported cloud schemaVersion 0"},
      {R"({"schemaVersion":-5,"save":{}})", "unsupported cloud schemaVersion -5"},
      {R"({"schemaVersion":1})", "cloud snapshot has no save object"},
      {R"({"schemaVersion":1,"save":"{}"})", "cloud snapshot has no save object"},
      {R"({"schemaVersion":1,"save":{"coins":"lots"}})", "cloud snapshot could not be read"},
      {R"({"schemaVersion":1,"save":{"coins":99999999999}})", "cloud snapshot could not be read"},
  };
  for (const Case& c : cases) {
    // Only FormatError is caught, so another exception type fails the test. ADD_FAILURE is reached
    // when nothing was thrown, and the loop goes on to the remaining cases.
    try {
      CloudSave::MigrateSnapshot(c.json);
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const FormatError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.json;
    }
  }
  // Only the exception type is pinned for text that doesn't parse, not its wording.
  EXPECT_THROW(CloudSave::MigrateSnapshot("not json"), FormatError);
  EXPECT_THROW(CloudSave::HasPersistableData(std::string(100000, '[')), FormatError);
}

TEST_F(CloudEnvelope, BuildMigrateAndProgress) {
  SaveManager::Load();
  const std::string built = CloudSave::BuildSnapshot();
  // Only the start is compared, which fixes the key order without tying the test to each save
  // field.
  EXPECT_EQ(built.rfind("{\"schemaVersion\":1,\"save\":{\"version\":1,", 0), 0u);
  EXPECT_EQ(built.substr(built.size() - 2), "}}");
  // A snapshot already at the current version must pass through byte for byte.
  EXPECT_EQ(CloudSave::MigrateSnapshot(built), built);
  // A bare empty object is accepted and becomes a new save with 200 coins, although {"save":{}}
  // without a schemaVersion is an error.
  const std::string fresh = CloudSave::MigrateSnapshot("{}");
  EXPECT_EQ(fresh.rfind("{\"schemaVersion\":1,\"save\":{\"version\":1,\"updatedAtUnixMs\":0,\"coins\":200,", 0), 0u);

  EXPECT_FALSE(CloudSave::HasPersistableData("{}"));
  // A changed setting alone is not progress, so this save has nothing worth keeping; reaching
  // level 2 below is enough.
  SaveData quiet;
  quiet.sound = false;
  EXPECT_FALSE(CloudSave::HasPersistableData(CloudSave::Wrap(SaveManager::ToJson(quiet))));
  SaveData further;
  further.level = 2;
  EXPECT_TRUE(CloudSave::HasPersistableData(CloudSave::Wrap(SaveManager::ToJson(further))));
  EXPECT_TRUE(CloudSave::HasPersistableData(R"({"schemaVersion":1,"save":{"level":1,"items":[3,5]}})"));  // coins read as 0
}

}  // namespace
