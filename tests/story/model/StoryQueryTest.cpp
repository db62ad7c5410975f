// The story queries: lookups, receivers, candles, keepsakes, portraits, cards, farewells,
// clues, chapters and planted answers.

#include <gtest/gtest.h>

#include <string>

#include "look/Theme.h"
#include "story/Story.h"

namespace {

// Checks the Story queries against small JSON scripts written in the tests themselves. Each test
// loads a script, then asks static Story functions and compares indexes, texts or pointers with
// what the script holds. Characters are named by their position in the script's list, so
// reordering the JSON changes the expected numbers. The loaded script is global state: a later
// load within a test replaces the earlier one, and TearDown resets it so that nothing leaks into
// the next test.
class StoryQuery : public ::testing::Test {
 protected:
  void TearDown() override { Story::Reset(); }
  static void Use(const std::string& json) { Story::UseJson(json); }
};

// Indexes: 0 ada, 1 bran, 2 vex, 3 the second ada. Level 1 lists its cast as vex, bran, ada, the
// reverse of the character order, so tests can tell the two orders apart. Level 4 has no portrait,
// and level 5 is left out to serve as the missing entry.
constexpr const char* Cast = R"({
  "characters":[{"id":"ada","slot":"lady","name":"Ada"},{"id":"bran","name":"Bran"},
                {"id":"vex","name":"Vex","villain":true},{"id":"ada","name":"Second Ada"}],
  "levels":[
    {"level":1,"portrait":"p1","characters":["vex","bran","ada"],"trust_need":3,
     "outro":[{"text":"plain"}],"outro_trust":[{"text":"trusted"}]},
    {"level":2,"portrait":"p2","characters":["vex"],"keepsake_of":"vex","trust_need":3,"outro":[{"text":"plain"}]},
    {"level":3,"portrait":"p3","characters":["ada","bran"]},
    {"level":4,"characters":["vex"]},
    {"level":60,"portrait":"p60","characters":["bran"],"trust_need":1}]})";

TEST_F(StoryQuery, CharacterLookups) {
  Use(Cast);
  // Slot and id both lead to the same character: "lady" and "ada" give 0.
  EXPECT_EQ(Story::IndexOf("lady"), 0);
  EXPECT_EQ(Story::IndexOf("ada"), 0);  // the first match wins
  EXPECT_EQ(Story::IndexOf("Ada"), -1);  // ordinal comparison
  EXPECT_EQ(Story::Find("nobody"), nullptr);
  EXPECT_TRUE(Story::HasTrust(1));
  EXPECT_FALSE(Story::HasTrust(2));
  // -1 is what IndexOf returns on a miss and 4 is one past the last character. Both answer false,
  // so an index need not be range-checked first.
  EXPECT_FALSE(Story::HasTrust(-1));
  EXPECT_FALSE(Story::HasTrust(4));
}

TEST_F(StoryQuery, Receivers) {
  Use(Cast);
  // Deliberately not ascending: a group answer of {1, 0} shows that receivers keep the order of
  // the cast.
  const std::vector<int32_t> cast = {2, 1, 0};
  auto to = [&](std::optional<std::string> who) {
    Story::Option option;
    option.trust = 1;
    option.to = std::move(who);
    return Story::Receivers(option, cast);
  };
  EXPECT_EQ(to(std::nullopt), std::vector<int32_t>{1});  // the first trusted cast member
  EXPECT_EQ(to(""), std::vector<int32_t>{1});
  EXPECT_EQ(to("both"), (std::vector<int32_t>{1, 0}));  // the villain is dropped
  EXPECT_EQ(to("all"), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(to("lady"), std::vector<int32_t>{0});
  // A character named directly still needs a trust track, so vex yields nobody, just like an
  // unknown id.
  EXPECT_EQ(to("vex"), std::vector<int32_t>{});
  EXPECT_EQ(to("nobody"), std::vector<int32_t>{});
  Story::Option outsider;
  outsider.to = "bran";
  EXPECT_EQ(Story::Receivers(outsider, {}), std::vector<int32_t>{1});  // need not be in the cast
  // With no receiver named and only the villain in the cast, there is no trusted member to fall
  // back on.
  EXPECT_EQ(Story::Receivers(Story::Option{}, {2}), std::vector<int32_t>{});
}

TEST_F(StoryQuery, LevelQueries) {
  Use(Cast);
  EXPECT_EQ(Story::For(5), nullptr);
  EXPECT_EQ(Story::PortraitOf(3), "p3");
  // Level 4 exists without a portrait and level 5 does not exist; callers get nullopt for both and
  // cannot tell them apart.
  EXPECT_EQ(Story::PortraitOf(4), std::nullopt);
  EXPECT_EQ(Story::PortraitOf(5), std::nullopt);
  EXPECT_EQ(Story::CastOf(1), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_TRUE(Story::CastOf(5).empty());
  // The arguments are level, then character index: level 3 has ada (0) and bran (1), but not vex
  // (2).
  EXPECT_TRUE(Story::Features(3, 1));
  EXPECT_FALSE(Story::Features(3, 2));
  EXPECT_FALSE(Story::Features(5, 0));
  EXPECT_EQ(Story::CharacterOf(2).name, "Vex");
  EXPECT_EQ(Story::CharacterOf(5).name, "Ada");  // no entry: the first character
  EXPECT_EQ(Story::NameOf(3), "Ada & Bran");
  EXPECT_EQ(Story::NameOf(2), "Vex");
  EXPECT_EQ(Story::NameOf(5), "Ada");
  EXPECT_EQ(Story::For(3)->Main(), 0);
}

TEST_F(StoryQuery, StandInCharacterWithoutCharacters) {
  // An empty object leaves the character list empty, so even the fallback to the first character
  // fails and CharacterOf must supply a placeholder.
  Use("{}");
  const Story::Character c = Story::CharacterOf(1);
  EXPECT_EQ(c.id, "");
  EXPECT_EQ(c.slot, "");
  EXPECT_EQ(c.name, "?");
  EXPECT_EQ(c.full, "?");
  EXPECT_EQ(c.title, "");
  EXPECT_EQ(c.color, Theme::Violet);
  EXPECT_TRUE(c.trust);
  EXPECT_EQ(Story::NameOf(1), "?");
  // Two farewells count even with no levels at all; the keepsake count is added on top, as the
  // Keepsakes test shows with 2 + 3.
  EXPECT_EQ(Story::FarewellCount(), 2);
}

TEST_F(StoryQuery, Keepsakes) {
  Use(Cast);
  // The cast is {2, 1, 0}: vex is skipped for lack of trust, so bran at index 1 owns it, not ada.
  EXPECT_EQ(Story::KeepsakeOwner(1), 1);  // first trusted cast member
  EXPECT_EQ(Story::KeepsakeOwner(2), 2);  // named, even without a trust track
  EXPECT_EQ(Story::KeepsakeOwner(4), -1);
  EXPECT_EQ(Story::KeepsakeOwner(5), -1);
  // Levels 1, 2 and 60 carry a trust_need. Level 3 has trusted characters but no trust_need, and
  // is not counted.
  EXPECT_EQ(Story::KeepsakeCount(), 3);  // every stored level, 60 included
  EXPECT_EQ(Story::FarewellCount(), 2 + 3);
  const Story::Level& one = *Story::For(1);
  // trust_need is 3 and the bound is inclusive: 2 still plays the plain outro, 3 plays the trusted
  // one.
  EXPECT_EQ(one.OutroFor(2)[0].text, "plain");
  EXPECT_EQ(one.OutroFor(3)[0].text, "trusted");
  EXPECT_EQ(Story::For(2)->OutroFor(99)[0].text, "plain");  // no trusted outro to play
  EXPECT_TRUE(Story::For(3)->OutroFor(99).empty());
}

TEST_F(StoryQuery, Candles) {
  // Loads a fresh script per call and returns the candles of the trusted character. The checks
  // inside must be EXPECT, because ASSERT needs a function returning void.
  auto candles = [](int trustCandles, int perCandle, int maxTrust) {
    std::string intro;
    // One choice point per unit of trust so MaxTrust is exactly maxTrust.
    for (int i = 0; i < maxTrust; ++i) intro += std::string(i ? "," : "") + R"({"choice":[{"trust":1}]})";
    Story::UseJson(R"({"characters":[{"id":"a"},{"id":"v","villain":true}],"trust_candles":)" +
                   std::to_string(trustCandles) + R"(,"trust_per_candle":)" + std::to_string(perCandle) +
                   R"(,"levels":[{"level":1,"portrait":"p","characters":["a"],"intro":[)" + intro + "]}]}");
    EXPECT_EQ(Story::Characters()[0].MaxTrust, maxTrust);
    // The villain gets no candles even when trust_candles fixes a number, and neither does an
    // index beyond the list.
    EXPECT_EQ(Story::CandlesOf(1), 0);
    EXPECT_EQ(Story::CandlesOf(7), 0);
    return Story::CandlesOf(0);
  };
  // With trust_candles 0 the number is derived: 7 / 2 = 3.5 becomes 4, 0 is raised to 1, and 40 /
  // 2 = 20 is capped at 10. A nonzero trust_candles wins, so the last case gives 5 rather than 4.
  EXPECT_EQ(candles(0, 2, 7), 4);
  EXPECT_EQ(candles(0, 2, 0), 1);
  EXPECT_EQ(candles(0, 2, 40), 10);
  EXPECT_EQ(candles(0, 3, 9), 3);
  EXPECT_EQ(candles(5, 2, 7), 5);
}

TEST_F(StoryQuery, LatestPortrait) {
  std::string levels;
  // Character b stands alone on nearly all levels, a is alone only on 20, and the two share 3 and
  // 30.
  for (int n = 1; n <= 50; ++n) {
    std::string cast = n == 20 ? R"(["a"])" : n == 3 || n == 30 ? R"(["a","b"])" : R"(["b"])";
    levels += std::string(n > 1 ? "," : "") + R"({"level":)" + std::to_string(n) +
              R"(,"portrait":"p","characters":)" + cast + "}";
  }
  // Level 7 appears a second time at the end with d and b. The answer 7 for d below shows that
  // this later entry counts.
  Use(R"({"characters":[{"id":"a"},{"id":"b"},{"id":"c"},{"id":"d"}],"levels":[)" + levels +
      R"(,{"level":51,"portrait":"p","characters":["c"]},{"level":7,"portrait":"p","characters":["d","b"]}]})");
  EXPECT_EQ(Story::LatestPortraitOf(0, 5), 20);   // a silhouette until level 20
  EXPECT_EQ(Story::LatestPortraitOf(0, 25), 20);
  EXPECT_EQ(Story::LatestPortraitOf(0, 50), 20);
  EXPECT_EQ(Story::LatestPortraitOf(1, 2), 2);
  EXPECT_EQ(Story::LatestPortraitOf(1, 3), 2);  // level 3 is shared: the last solo one stands
  EXPECT_EQ(Story::LatestPortraitOf(1, 0), 1);  // nothing yet: the first solo level
  EXPECT_EQ(Story::LatestPortraitOf(2, 50), 0);  // only beyond level 50
  EXPECT_EQ(Story::LatestPortraitOf(3, 9), 7);   // never solo: the last level featuring it
  // Level 7 is beyond the limit of 5. A solo level ahead may be returned, as 20 is for a, but a
  // shared one ahead may not.
  EXPECT_EQ(Story::LatestPortraitOf(3, 5), 0);
}

TEST_F(StoryQuery, CardsAndFarewells) {
  // Only the finale card is scripted, so the other keys fall back to built-in cards, and an
  // unknown key such as "intro" gives empty texts.
  Use(R"({"cards":{"finale":{"title":"F {name}","scene":"S"}},
          "farewells":{"ada":[{"text":"bye"}],"friends":[{"text":"old"}],"guest":[]}})");
  EXPECT_EQ(Story::CardFor("finale").title, "F {name}");
  struct Card { const char* key; const char* title; const char* scene; };
  for (const Card& c : {Card{"prologue", "Prologue", "Castle Greymoor, a stormy night"},
                        Card{"finale_guest", "Finale: Stay as Our Guest", "The great gate, at moonrise"},
                        Card{"finale_all", "Finale: The Whole Family", "The great gate, at dawn"},
                        Card{"epilogue", "Epilogue", "Castle Greymoor"}, Card{"intro", "", ""}}) {
    EXPECT_EQ(Story::CardFor(c.key).title, c.title) << c.key;
    EXPECT_EQ(Story::CardFor(c.key).scene, c.scene) << c.key;
  }
  Use("{}");
  // The {name} placeholder comes back unfilled, from the built-in card as from a scripted one.
  EXPECT_EQ(Story::CardFor("finale").title, "Finale: {name}");
  EXPECT_EQ(Story::CardFor("finale").scene, "The great gate, at dawn");

  Use(R"({"farewells":{"ada":[{"text":"bye"}],"friends":[{"text":"old"}],"guest":[]}})");
  EXPECT_EQ(Story::Farewell("ada")[0].text, "bye");
  // "friends" stands in when the script has no "family"; with both present, as in the next script,
  // "family" wins.
  EXPECT_EQ(Story::Farewell("family")[0].text, "old");
  EXPECT_TRUE(Story::Farewell("guest").empty());
  EXPECT_TRUE(Story::Farewell("nobody").empty());
  Use(R"({"farewells":{"family":[{"text":"new"}],"friends":[{"text":"old"}]}})");
  EXPECT_EQ(Story::Farewell("family")[0].text, "new");
}

TEST_F(StoryQuery, CluesAndChapters) {
  // Both riddles have a clue for level 2, so the lookup there shows that the earlier riddle takes
  // precedence.
  Use(R"({"riddles":[
      {"id":4,"levels":[1,2,3],"clues":[{"level":2,"text":"first"},{"level":0,"text":"start"}],"answer":"a","options":["a"]},
      {"id":9,"levels":[4,5],"clues":[{"level":2,"text":"later"},{"level":5,"text":"five"}],"answer":"a","options":["a"]}]})");
  const Story::Riddle* riddle = nullptr;
  const Story::Clue* clue = Story::ClueAt(2, riddle);
  ASSERT_NE(clue, nullptr);
  EXPECT_EQ(clue->text, "first");
  EXPECT_EQ(riddle->id, 4);
  clue = Story::ClueAt(5, riddle);
  ASSERT_NE(clue, nullptr);
  EXPECT_EQ(riddle->id, 9);
  EXPECT_EQ(Story::ClueAt(0, riddle)->text, "start");
  // The miss must also clear the out parameter, which still pointed at riddle 4 from the call
  // before.
  EXPECT_EQ(Story::ClueAt(3, riddle), nullptr);
  EXPECT_EQ(riddle, nullptr);

  const auto chapters = Story::Chapters();
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[1].index, 1);
  // Compared by address: a chapter points into the Riddles list instead of holding its own copy.
  EXPECT_EQ(chapters[1].riddle, &Story::Riddles()[1]);
  EXPECT_EQ(chapters[1].levels, (std::vector<int32_t>{4, 5}));

  Use("{}");
  const auto plain = Story::Chapters();
  // Without riddles the 50 levels are cut into threes: 16 full chapters cover 48 levels, and the
  // 17th holds 49 and 50. Index 15 starts at 15 * 3 + 1 = 46.
  ASSERT_EQ(plain.size(), 17u);
  EXPECT_EQ(plain[0].levels, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(plain[15].levels, (std::vector<int32_t>{46, 47, 48}));
  EXPECT_EQ(plain[16].levels, (std::vector<int32_t>{49, 50}));
  EXPECT_EQ(plain[16].index, 16);
  EXPECT_EQ(plain[16].riddle, nullptr);
}

TEST_F(StoryQuery, PlantedAnswers) {
  Use(R"({"planted_taunts":[{"after":0,"text":"zero"},{"after":10,"text":"ten A"},{"after":10,"text":"ten B"}],
          "riddles":[{"answer":"a","options":["a"]},
                     {"answer":"a","options":["a"],"planted_mark":true,"taunt":{"who":"vex","text":"mine"}}]})");
  const Story::Riddle* plain = &Story::Riddles()[0];
  const Story::Riddle* marked = &Story::Riddles()[1];
  // With no planted_mark_after in the script, the mark needs more than 36; a riddle's own
  // planted_mark shows it from 0.
  EXPECT_FALSE(Story::ShowPlantedMark(plain, 36));
  EXPECT_TRUE(Story::ShowPlantedMark(plain, 37));
  EXPECT_TRUE(Story::ShowPlantedMark(marked, 0));
  EXPECT_FALSE(Story::ShowPlantedMark(nullptr, 50));
  // The highest threshold not above the count is chosen: 12 reaches 10, while 5 only reaches 0.
  // Two taunts share 10, and the first listed wins.
  EXPECT_EQ(Story::PlantedTaunt(plain, 12).text, "ten A");
  EXPECT_EQ(Story::PlantedTaunt(plain, 5).text, "zero");
  EXPECT_EQ(Story::PlantedTaunt(nullptr, 10).text, "ten A");
  EXPECT_EQ(Story::PlantedTaunt(marked, 12).text, "mine");

  Use(R"({"planted_taunts":[{"after":3,"text":"three"}],"planted_mark_after":5,
          "riddles":[{"answer":"a","options":["a"]}]})");
  // The scripted limit is exclusive as well: 5 is not enough, 6 is.
  EXPECT_FALSE(Story::ShowPlantedMark(&Story::Riddles()[0], 5));
  EXPECT_TRUE(Story::ShowPlantedMark(&Story::Riddles()[0], 6));
  // A count of 2 lies below the only threshold, 3, so a built-in line is returned.
  const Story::Line pip = Story::PlantedTaunt(nullptr, 2);
  EXPECT_EQ(pip.who, "pip");
  EXPECT_EQ(pip.face, "base");
  EXPECT_EQ(pip.text, "That one was planted! Eep!");
}

}  // namespace
