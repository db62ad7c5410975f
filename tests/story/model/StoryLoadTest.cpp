// Loading the story script: the fixture scripts field by field, the lenient defaults, the older
// keys, the structural faults and every loader message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "look/Theme.h"
#include "story/Story.h"
#include "story/StoryParser.h"

namespace {

namespace fs = std::filesystem;

// Feeds scripts to the story loader and checks the model it builds, the defaults it fills in and
// the messages it logs. Most tests pass JSON text through Use, while a few point the resource root
// at a temporary directory to go through the file path. Setting the text does not load it: the
// first query does, or an explicit Load, so a log capture must be in place before that. The model
// is global, and the test class resets it after each test. Three outcomes are kept apart: odd
// values fall back quietly or with a warning, structural faults keep what came before, and
// unreadable text leaves the story empty.
std::string Fixture(const char* name) {
  return *Paths::ReadFile(fs::path(MJ_TEST_DATA) / ".." / "fixtures" / name);
}

// Replaces the script and clears the model. Parsing waits until something asks for the story.
void Use(const std::string& json) { Story::UseJson(json); }

// Loads `json` and returns every line the loader logged.
std::vector<Log::Capture::Entry> LoadLogging(const std::string& json) {
  // The capture opens before the text is set, and Load is called outright, so the messages arrive
  // while it is listening and not at some later query.
  Log::Capture capture;
  Use(json);
  Story::Load();
  return capture.Entries();
}

// The texts of the logged lines, each expected to be a warning.
std::vector<std::string> WarningTexts(const std::vector<Log::Capture::Entry>& log) {
  std::vector<std::string> texts;
  for (const auto& e : log) {
    // An expectation and not an assertion, so the remaining texts are still collected for the
    // caller to compare.
    EXPECT_EQ(e.level, Log::Level::Warning) << e.text;
    texts.push_back(e.text);
  }
  return texts;
}

// Resets after each test so that a script set here does not stay loaded for whatever runs next.
class StoryLoad : public ::testing::Test {
 protected:
  void TearDown() override { Story::Reset(); }
};

TEST_F(StoryLoad, FullFixtureFillsTheModel) {
  const auto log = LoadLogging(Fixture("story_full.json"));
  // front() is evaluated only when the check fails, and then the log has at least one entry.
  EXPECT_TRUE(log.empty()) << log.front().text;

  const auto& chars = Story::Characters();
  ASSERT_EQ(chars.size(), 4u);
  const auto& ada = chars[0];
  EXPECT_EQ(ada.index, 0);
  EXPECT_EQ(ada.id, "ada");
  EXPECT_EQ(ada.slot, "lady");
  EXPECT_EQ(ada.full, "Lady Ada Greymoor");
  EXPECT_EQ(ada.title, "the Painter");
  // Each pair of hex digits is one channel divided by 255. With six digits the alpha is 1;
  // chars[2] below has eight, and the last pair sets it.
  EXPECT_EQ(ada.color, (Color{0xC8 / 255.f, 0x24 / 255.f, 0x3C / 255.f, 1.f}));
  EXPECT_TRUE(ada.trust);
  EXPECT_EQ(chars[1].full, "Bran");  // full falls back to the name
  EXPECT_EQ(chars[2].slot, "c3");    // slot default ignores the explicit id
  EXPECT_FALSE(chars[2].trust);
  EXPECT_FLOAT_EQ(chars[2].color.a, 0xCC / 255.f);
  EXPECT_TRUE(chars[3].villain);
  EXPECT_FALSE(chars[3].trust);
  // Intro choice points only: Ada 3 (level 1) + 2 (level 2); Bran 2 (level 2) + 2 (level 4).
  EXPECT_EQ(ada.MaxTrust, 5);
  EXPECT_EQ(chars[1].MaxTrust, 4);
  EXPECT_EQ(chars[2].MaxTrust, 0);

  EXPECT_EQ(Story::TrustPerCandle(), 2);
  EXPECT_EQ(Story::PlantedMarkAfter(), 36);
  EXPECT_EQ(Story::TrustCandles(), 0);
  // The second argument is the fallback, so getting anything other than "x" shows that the
  // script's text was found.
  EXPECT_EQ(Story::PipUi("seal_tip", "x"), "Sealed jars melt when others fill.");
  // The placeholders come back as written; this query does not fill them in.
  EXPECT_EQ(Story::PipUi("sealed", "x"), "{n} more jar{s} to fill first.");
  ASSERT_EQ(Story::PlantedTaunts().size(), 2u);
  EXPECT_EQ(Story::PlantedTaunts()[1].after, 4);
  EXPECT_EQ(Story::PlantedTaunts()[1].line.face, "talk");

  ASSERT_EQ(Story::Prologue().size(), 3u);
  EXPECT_EQ(Story::Prologue()[0].who, "");
  EXPECT_EQ(Story::Prologue()[0].art, "storm_gate");
  EXPECT_EQ(Story::Prologue()[2].face, "base");
  EXPECT_EQ(Story::Epilogue().size(), 1u);

  ASSERT_EQ(Story::Interludes().size(), 2u);
  EXPECT_EQ(Story::Interludes()[0].before, 3);
  EXPECT_EQ(Story::Interludes()[0].card.scene, "The east wing");
  EXPECT_EQ(Story::Interludes()[1].card.title, "Part Three");  // card read from the element itself

  EXPECT_EQ(Story::Farewells().size(), 4u);
  EXPECT_EQ(Story::CardFor("finale").scene, "The gate");  // card under "card"
  EXPECT_EQ(Story::CardFor("prologue").scene, "A stormy night");

  const Story::Level* one = Story::For(1);
  ASSERT_NE(one, nullptr);
  // Comparing an optional with a text also fails when it is unset, so no separate check is needed.
  EXPECT_EQ(one->portrait, "pic_01");
  EXPECT_EQ(one->chapter, "Chapter One");
  EXPECT_EQ(one->scene, "The gallery");
  // The cast stores indexes into Characters(), not ids, so 0 is ada.
  EXPECT_EQ(one->cast, std::vector<int32_t>{0});
  ASSERT_EQ(one->intro.size(), 2u);
  const Story::Line& choice = one->intro[1];
  ASSERT_TRUE(choice.IsChoice());
  EXPECT_EQ(choice.who, "");
  EXPECT_EQ(choice.text, "");
  ASSERT_EQ(choice.choice->size(), 3u);
  const Story::Option& second = (*choice.choice)[1];
  EXPECT_EQ(second.trust, 1);
  EXPECT_EQ(second.to, "ada");
  ASSERT_NE(second.reply, nullptr);
  EXPECT_EQ(second.reply->face, "blush");
  // An answer that names no receiver stays unset, so it can be told from one that names somebody.
  EXPECT_FALSE((*choice.choice)[0].to.has_value());
  // Negative trust is kept as written and not raised to 0.
  EXPECT_EQ((*choice.choice)[2].trust, -2);
  EXPECT_EQ(one->trustNeed, 3);
  EXPECT_EQ(one->keepsake, "Silver brush");
  // The owner is an index as well; level 3 below has none and gets -1.
  EXPECT_EQ(one->keepsakeOf, 0);
  EXPECT_EQ(one->outroTrust.size(), 1u);
  EXPECT_EQ(Story::For(3)->cast, std::vector<int32_t>{1});  // from "character"
  EXPECT_EQ(Story::For(3)->keepsakeOf, -1);
  EXPECT_EQ(Story::For(2)->cast, (std::vector<int32_t>{0, 1}));  // "knight" is Bran's slot

  ASSERT_EQ(Story::Riddles().size(), 2u);
  const Story::Riddle& r1 = Story::Riddles()[0];
  EXPECT_EQ(r1.id, 1);
  EXPECT_EQ(r1.title, "The Painted Door");
  EXPECT_EQ(r1.roomId, "gallery");
  EXPECT_EQ(r1.roomName, "The Gallery");
  EXPECT_EQ(r1.levels, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(r1.First(), 1);
  EXPECT_EQ(r1.Last(), 3);
  EXPECT_EQ(r1.clues.size(), 3u);
  ASSERT_EQ(r1.options.size(), 3u);
  EXPECT_FALSE(r1.options[0].planted);
  EXPECT_TRUE(r1.options[1].planted);
  EXPECT_TRUE(r1.plantedMark);
  ASSERT_TRUE(r1.taunt.has_value());
  EXPECT_EQ(r1.taunt->who, "morwen");
  const Story::Riddle& r2 = Story::Riddles()[1];
  EXPECT_EQ(r2.id, 2);
  EXPECT_EQ(r2.roomId, "room2");
  EXPECT_EQ(r2.roomName, "");
  EXPECT_FALSE(r2.title.has_value());
  EXPECT_FALSE(r2.taunt.has_value());

  // A set, so art used twice appears once, and the comparison does not depend on where in the
  // script it was met.
  EXPECT_EQ(Story::UsedArt(), (std::set<std::string, std::less<>>{"east_wing", "silver_brush", "storm_gate"}));
}

TEST_F(StoryLoad, OlderKeysStillRead) {
  EXPECT_TRUE(LoadLogging(Fixture("story_legacy.json")).empty());
  const Story::Level* one = Story::For(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->trustNeed, 2);        // "heart_need"
  EXPECT_EQ(one->outroTrust.size(), 1u);  // "outro_heart"
  EXPECT_EQ((*one->intro[0].choice)[1].trust, 4);  // "love"
  EXPECT_EQ(Story::Characters()[1].MaxTrust, 4);
  ASSERT_EQ(Story::Interludes().size(), 2u);
  EXPECT_EQ(Story::Interludes()[0].before, 16);
  EXPECT_EQ(Story::Interludes()[0].card.title, "Part Two");
  EXPECT_EQ(Story::Interludes()[0].card.scene, "Castle Greymoor");
  EXPECT_EQ(Story::Interludes()[1].before, 34);
  EXPECT_EQ(Story::Interludes()[1].card.title, "Part Three");
  EXPECT_EQ(Story::Farewell("ada").size(), 1u);          // from "confessions"
  EXPECT_EQ(Story::Farewell("family").size(), 1u);       // "friends"
  EXPECT_EQ(Story::Farewell("family")[0].text, "Everyone waves.");
}

TEST_F(StoryLoad, NewKeysWinOverOlderOnes) {
  // Each older key holds a value that would show if it were read. The newer key wins by being
  // present, even when it is empty or 0: trust_need 0 beats heart_need 5, and an empty outro_trust
  // beats a filled outro_heart.
  Use(R"({"characters":[{"id":"a"}],
          "interludes":[{"before":2}], "interlude":[{"text":"old"}],
          "farewells":[], "confessions":{"a":[{"text":"x"}]},
          "levels":[{"level":1,"portrait":"p","characters":["a"],
            "outro_trust":[], "outro_heart":[{"text":"old"}], "trust_need":0, "heart_need":5,
            "intro":[{"choice":[{"text":"t","trust":1,"love":9}]}]}]})");
  ASSERT_EQ(Story::Interludes().size(), 1u);
  EXPECT_EQ(Story::Interludes()[0].before, 2);
  EXPECT_TRUE(Story::Farewells().empty());
  EXPECT_TRUE(Story::For(1)->outroTrust.empty());
  EXPECT_EQ(Story::For(1)->trustNeed, 0);
  EXPECT_EQ((*Story::For(1)->intro[0].choice)[0].trust, 1);
}

TEST_F(StoryLoad, MissingResourceLogsOnceAndStaysEmpty) {
  // An existing but empty root, so the script cannot be found there.
  const fs::path root = fs::temp_directory_path() / "mj_story_missing";
  fs::create_directories(root);
  ::setenv("MOONLIT_JARS_ROOT", root.c_str(), 1);
  Log::Capture capture;
  // Drops whatever was loaded earlier, so the query below has to look under the new root.
  Story::Reset();
  EXPECT_TRUE(Story::Characters().empty());
  EXPECT_TRUE(Story::Riddles().empty());
  EXPECT_EQ(Story::For(1), nullptr);
  ::unsetenv("MOONLIT_JARS_ROOT");
  fs::remove_all(root);
  // Three queries ran but only one error was logged: a failed load counts as done and is not tried
  // again.
  ASSERT_EQ(capture.Entries().size(), 1u);
  EXPECT_EQ(capture.Entries()[0].level, Log::Level::Error);
  EXPECT_EQ(capture.Entries()[0].text, "[Story] story json missing or broken");
}

TEST_F(StoryLoad, ReadsTheResourceWhenNoTextIsGiven) {
  const fs::path root = fs::temp_directory_path() / "mj_story_resource";
  fs::create_directories(root / "Assets" / "Resources" / "Story");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // loader opens it.
  std::ofstream(root / "Assets" / "Resources" / "Story" / "story_en.json")
      << R"({"characters":[{"id":"ada","name":"Ada"}]})";
  ::setenv("MOONLIT_JARS_ROOT", root.c_str(), 1);
  Story::Reset();
  // This query does the loading, so it must run while the variable and the file are still in
  // place.
  ASSERT_EQ(Story::Characters().size(), 1u);
  ::unsetenv("MOONLIT_JARS_ROOT");
  fs::remove_all(root);
  // The file is gone by now, so the name must come from the model in memory.
  EXPECT_EQ(Story::Characters()[0].name, "Ada");
}

// A script past the cap is not read at all, and the log says why.
TEST_F(StoryLoad, AScriptLargerThanTheCapIsNotRead) {
  const fs::path root = fs::temp_directory_path() / "mj_story_oversized";
  const fs::path file = root / "Assets" / "Resources" / "Story" / "story_en.json";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << R"({"characters":[{"id":"ada","name":"Ada"}]})";
  // One byte over the cap is the smallest size that is refused.
  fs::resize_file(file, StoryParser::MaxScriptBytes + 1);  // trailing zero bytes, never written out
  ::setenv("MOONLIT_JARS_ROOT", root.c_str(), 1);
  Log::Capture capture;
  Story::Reset();
  EXPECT_TRUE(Story::Characters().empty());
  ::unsetenv("MOONLIT_JARS_ROOT");
  fs::remove_all(root);
  // The error below is the same one that broken text gives. Only this warning proves that the size
  // was the reason.
  EXPECT_TRUE(capture.Has(Log::Level::Warning, "larger than " + std::to_string(StoryParser::MaxScriptBytes) + " bytes"));
  EXPECT_TRUE(capture.Has(Log::Level::Error, "[Story] story json missing or broken"));
}

TEST_F(StoryLoad, BrokenTextIsOneErrorAndNoRetry) {
  // Covers empty text, an object that is never closed, roots that are not objects, and a trailing
  // comma, which strict JSON does not allow.
  for (const char* text : {"", "{", "[1,2]", "\"story\"", "null", "{\"a\":1,}"}) {
    Log::Capture capture;
    Use(text);
    EXPECT_TRUE(Story::Characters().empty()) << text;
    EXPECT_TRUE(Story::Interludes().empty()) << text;
    // Both queries above needed the story, yet there is a single entry, so broken text is not
    // parsed again for each query.
    ASSERT_EQ(capture.Entries().size(), 1u) << text;
    EXPECT_EQ(capture.Entries()[0].level, Log::Level::Error);
    EXPECT_EQ(capture.Entries()[0].text, "[Story] story json missing or broken") << text;
  }
}

TEST_F(StoryLoad, UseJsonResetsEverything) {
  // Every number here differs from its default, so a value that survived the reset would be
  // noticed below.
  Use(R"({"characters":[{}],"trust_per_candle":5,"planted_mark_after":3,"trust_candles":4,
          "prologue":[{"text":"p","art":"a"}],"pip_ui":{"stuck":"s"}})");
  // This query loads the script. It has to come before the UsedArt check, which would otherwise
  // see an empty set.
  EXPECT_EQ(Story::TrustPerCandle(), 5);
  EXPECT_EQ(Story::UsedArt().size(), 1u);
  Use("{}");
  EXPECT_TRUE(Story::UsedArt().empty());  // UsedArt does not load, and the reset emptied it
  // Loads the empty object, which is valid and gives the defaults 2, 36 and 0.
  EXPECT_EQ(Story::TrustPerCandle(), 2);
  EXPECT_EQ(Story::PlantedMarkAfter(), 36);
  EXPECT_EQ(Story::TrustCandles(), 0);
  EXPECT_TRUE(Story::Characters().empty());
  EXPECT_TRUE(Story::Prologue().empty());
  EXPECT_EQ(Story::PipUi("stuck", "fallback"), "fallback");
}

TEST_F(StoryLoad, CharacterDefaults) {
  // The order of the eight entries matters, because missing ids and the default trust track both
  // depend on a character's place in the list.
  Use(R"({"characters":[
      {"id":"a","villain":true}, {"id":"b","color":"zz"}, {"name":7}, {"id":"d","trust":false},
      {"id":"e","color":"F0A"}, {"id":"f"}, {"id":"g","trust":true,"villain":true},
      {"id":"h","villain":"yes","color":"11223344"}]})");
  const auto& c = Story::Characters();
  ASSERT_EQ(c.size(), 8u);
  EXPECT_FALSE(c[0].trust);  // a villain has no trust track
  EXPECT_EQ(c[1].color, Theme::Violet);
  // A missing id is made from the place counted from 1, so the third entry becomes c3, and its
  // slot gets the same default.
  EXPECT_EQ(c[2].id, "c3");
  EXPECT_EQ(c[2].slot, "c3");
  // The name is the number 7, which is not turned into text. It falls to "?", and the full name
  // follows it.
  EXPECT_EQ(c[2].name, "?");
  EXPECT_EQ(c[2].full, "?");
  EXPECT_EQ(c[2].color, (Color{0x8A / 255.f, 0x3F / 255.f, 0xD1 / 255.f, 1.f}));
  EXPECT_FALSE(c[3].trust);
  // Three digits are doubled one by one: F0A becomes FF, 00, AA.
  EXPECT_EQ(c[4].color, (Color{1.f, 0.f, 0xAA / 255.f, 1.f}));
  EXPECT_FALSE(c[5].trust);  // the sixth character
  EXPECT_TRUE(c[6].trust);   // an explicit "trust" wins
  EXPECT_FALSE(c[7].trust);  // fifth and later: no track by default
  // "yes" is text and not a boolean, so the default of false is used.
  EXPECT_FALSE(c[7].villain);
  EXPECT_FLOAT_EQ(c[7].color.a, 0x44 / 255.f);
}

TEST_F(StoryLoad, ScalarCoercions) {
  const MiniJson::Value v = MiniJson::Parse(R"({
      "big": 4294967297, "neg": -4294967295, "frac": -3.7, "huge": 1e300, "tiny": -1e300,
      "exp": 2e3, "str": "12", "bool": true, "null": null, "arr": [1], "obj": {"a": 1},
      "text": "hi", "empty": "" })");
  const MiniJson::Object& m = v.AsObject();
  // 4294967297 is 2^32 + 1. Whole numbers keep their low 32 bits, which leaves 1; -4294967295 is
  // -2^32 + 1 and gives 1 as well.
  EXPECT_EQ(StoryParser::Int(m, "big", 9), 1);
  EXPECT_EQ(StoryParser::Int(m, "neg", 9), 1);
  // The fraction is cut off towards zero, so -3.7 becomes -3 and not -4.
  EXPECT_EQ(StoryParser::Int(m, "frac", 9), -3);
  // Numbers this large are held at the nearest 32-bit limit, unlike the whole numbers above, which
  // wrap round.
  EXPECT_EQ(StoryParser::Int(m, "huge", 9), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(StoryParser::Int(m, "tiny", 9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(StoryParser::Int(m, "exp", 9), 2000);
  // None of these holds a number, so Int gives its fallback each time, even for the text "12".
  // Each other reader accepts exactly one of the keys, the one with its own type.
  for (const char* key : {"str", "bool", "null", "arr", "obj", "absent"}) {
    EXPECT_EQ(StoryParser::Int(m, key, 9), 9) << key;
    EXPECT_EQ(StoryParser::Str(m, key, "fb"), key == std::string("str") ? "12" : "fb") << key;
    EXPECT_EQ(StoryParser::Bool(m, key, false), key == std::string("bool")) << key;
    EXPECT_EQ(StoryParser::List(m, key).size(), key == std::string("arr") ? 1u : 0u) << key;
  }
  EXPECT_EQ(StoryParser::Str(m, "big", "fb"), "fb");
  // An empty text is a value that is present, so the fallback is not used.
  EXPECT_EQ(StoryParser::Str(m, "empty", "fb"), "");
  // An empty fallback lets a caller tell a missing text from an empty one.
  EXPECT_EQ(StoryParser::Str(m, "null", std::nullopt), std::nullopt);
  EXPECT_EQ(StoryParser::Str(m, "text", std::nullopt), "hi");
}

TEST_F(StoryLoad, RootNumbersAndLines) {
  Use(R"({"trust_per_candle":0, "planted_mark_after":2.9, "trust_candles":"5",
          "prologue":[{"choice":[], "who":"pip", "text":"t", "art":"ignored"}, 7, null, "x",
                      {"text":"after"}, {"choice":"not an array"}]})");
  // Trust per candle is at least 1: both the 0 here and the -5 further down are raised to it.
  EXPECT_EQ(Story::TrustPerCandle(), 1);
  EXPECT_EQ(Story::PlantedMarkAfter(), 2);
  // The text "5" is not read as a number, so the default of 0 stays.
  EXPECT_EQ(Story::TrustCandles(), 0);
  const auto& lines = Story::Prologue();
  // Six elements went in and three are objects: the choice point, the line "after" and the line
  // whose choice is not an array.
  ASSERT_EQ(lines.size(), 3u);  // non-objects skipped silently
  EXPECT_TRUE(lines[0].IsChoice());
  // Once "choice" is there, the speaker, text and art given beside it are not taken over.
  EXPECT_EQ(lines[0].who, "");
  EXPECT_EQ(lines[0].text, "");
  EXPECT_EQ(lines[0].face, "base");
  EXPECT_FALSE(lines[0].art.has_value());
  EXPECT_EQ(lines[1].text, "after");
  EXPECT_TRUE(lines[2].IsChoice());  // the key counts, whatever it holds
  EXPECT_TRUE(lines[2].choice->empty());
  // Art on a choice point is not only left off the line but also kept out of the set of used art.
  EXPECT_TRUE(Story::UsedArt().empty());
  Use(R"({"trust_per_candle":-5})");
  EXPECT_EQ(Story::TrustPerCandle(), 1);
}

TEST_F(StoryLoad, OptionsAndReplies) {
  Use(R"({"characters":[{"id":"a"}], "levels":[{"level":1,"portrait":"p","characters":["a"],
      "intro":[{"choice":[
         {"text":"t", "trust":2.5, "to":"", "reply":{"choice":[{"text":"deep","trust":50}]}},
         {"love":4, "reply":"not a line", "to":5},
         {"trust":"3", "love":7}]}]}]})");
  const auto& options = *Story::For(1)->intro[0].choice;
  ASSERT_EQ(options.size(), 3u);
  // 2.5 is cut to 2.
  EXPECT_EQ(options[0].trust, 2);
  // An empty receiver is kept as empty text, while the number 5 in the next answer leaves the
  // receiver unset.
  EXPECT_EQ(options[0].to, "");
  ASSERT_NE(options[0].reply, nullptr);
  EXPECT_TRUE(options[0].reply->IsChoice());  // a reply may be a choice point itself
  // This answer has no "trust", so the older "love" supplies the 4.
  EXPECT_EQ(options[1].trust, 4);
  // A reply that is not an object is dropped without a fault, and its answer stays.
  EXPECT_EQ(options[1].reply, nullptr);
  EXPECT_FALSE(options[1].to.has_value());
  EXPECT_EQ(options[1].text, "");
  EXPECT_EQ(options[2].trust, 0);  // "trust" present but not a number: its default, not "love"
  // The nested reply choice does not raise the ceiling.
  EXPECT_EQ(Story::Characters()[0].MaxTrust, 4);
}

// A ceiling adds up the best answer of each intro choice point, for one character at a time. Trust
// in the outro and the prologue is set to 100 here so that counting it by mistake could not be
// missed.
TEST_F(StoryLoad, TrustCeilings) {
  Use(R"({"characters":[{"id":"a"},{"id":"b"},{"id":"v","villain":true}],
    "levels":[
      {"level":1,"portrait":"p","characters":["a","b"],"intro":[
        {"choice":[{"trust":3},{"trust":1}]},
        {"choice":[{"trust":-2},{"trust":0}]},
        {"choice":[{"trust":2,"to":"both"},{"trust":5,"to":"b"},{"trust":9,"to":"v"}]}],
       "outro":[{"choice":[{"trust":100}]}]},
      {"level":2,"portrait":"p","characters":["b"],"intro":[{"choice":[{"trust":9}]}]},
      {"level":2,"portrait":"p","characters":["b"],"intro":[{"choice":[{"trust":1}]}]}],
    "prologue":[{"choice":[{"trust":100,"to":"a"}]}]})");
  const auto& c = Story::Characters();
  // The first point gives 3 and the second 0, since -2 is the worse answer. The third gives 2
  // through "both", because the 5 there goes to b alone. Answers with no receiver count for a, the
  // first of the cast, and not for b.
  EXPECT_EQ(c[0].MaxTrust, 3 + 0 + 2);
  EXPECT_EQ(c[1].MaxTrust, 5 + 1);  // the second level 2 replaces the first
  // The 9 meant for v raises nothing.
  EXPECT_EQ(c[2].MaxTrust, 0);      // no trust track
}

TEST_F(StoryLoad, LevelCastAndWarnings) {
  const auto log = LoadLogging(R"({"characters":[{"id":"a","slot":"sa"},{"id":"b"}],
    "levels":[
      {"level":1,"portrait":"p","characters":["b","zed",null,"sa","b"]},
      {"level":2,"portrait":"p","characters":[],"character":"b"},
      {"level":3,"portrait":"p","characters":["a"],"character":"b"},
      {"level":4,"portrait":"p","characters":["nobody"],"character":"a"},
      {"level":5,"portrait":7,"character":"nobody"},
      {"level":6},
      {"portrait":"p","keepsake_of":"zzz"}]})");
  // "b" comes first and keeps its place, its repeat is dropped, and "sa" finds a by slot. The
  // unknown name and the null are left out, each with a warning.
  EXPECT_EQ(Story::For(1)->cast, (std::vector<int32_t>{1, 0}));
  // An empty list falls back to "character". Level 3 shows that a list with somebody in it wins,
  // and level 4 that a list of strangers alone falls back too.
  EXPECT_EQ(Story::For(2)->cast, std::vector<int32_t>{1});
  EXPECT_EQ(Story::For(3)->cast, std::vector<int32_t>{0});
  EXPECT_EQ(Story::For(4)->cast, std::vector<int32_t>{0});
  // An unknown name under "character" leaves the cast empty but, unlike one in the list, logs
  // nothing.
  EXPECT_TRUE(Story::For(5)->cast.empty());
  // A portrait that is not text counts as missing, which is why level 5 is among the warnings.
  EXPECT_FALSE(Story::For(5)->portrait.has_value());
  ASSERT_NE(Story::For(0), nullptr);  // "level" defaults to 0
  // An owner that matches nobody gives -1, without a warning.
  EXPECT_EQ(Story::For(0)->keepsakeOf, -1);
  // The comparison fixes the order as well as the wording: messages come in script order. The null
  // entry is reported with an empty name, hence the trailing space.
  EXPECT_EQ(WarningTexts(log), (std::vector<std::string>{
                       "[Story] level 1: unknown character zed",
                       "[Story] level 1: unknown character ",
                       "[Story] level 4: unknown character nobody",
                       "[Story] level 5 has no \"portrait\"",
                       "[Story] level 6 has no \"portrait\"",
                   }));
}

TEST_F(StoryLoad, RiddleDefaultsAndWarnings) {
  const auto log = LoadLogging(R"({"riddles":[
      {"id":7,"answer":"A","options":["A",{"text":"B"},7,{"name":"C"}],"planted":"B","levels":[1,2.0]},
      {"answer":"X","options":["Y"],"planted":"Z","room":"hall"},
      {"answer":"","room":{"name":"Hall"},"taunt":"not a line","planted_mark":1}]})");
  const auto& r = Story::Riddles();
  ASSERT_EQ(r.size(), 3u);
  // Entries without usable text are kept as empty options, so the places of the others do not
  // shift.
  ASSERT_EQ(r[0].options.size(), 4u);
  EXPECT_EQ(r[0].options[1].text, "B");
  // The riddle's "planted" names its option by text, here one that was written as an object.
  EXPECT_TRUE(r[0].options[1].planted);
  EXPECT_EQ(r[0].options[2].text, "");
  EXPECT_EQ(r[0].options[3].text, "");
  // 2.0 passes as a whole number; a value such as 5.5 is a structural fault in this list.
  EXPECT_EQ(r[0].levels, (std::vector<int32_t>{1, 2}));
  // Without an id a riddle takes its place counted from 1. The 7 given to the first one does not
  // change the count.
  EXPECT_EQ(r[1].id, 2);
  // A room is read only from an object, so the text "hall" is ignored and the default id is used.
  EXPECT_EQ(r[1].roomId, "room2");
  EXPECT_EQ(r[2].id, 3);  // third in the list
  EXPECT_EQ(r[2].roomId, "room3");
  EXPECT_EQ(r[2].roomName, "Hall");
  EXPECT_FALSE(r[2].taunt.has_value());
  // The number 1 is not a boolean, so the mark stays off.
  EXPECT_FALSE(r[2].plantedMark);
  // Without levels both ends are 0, which callers can ask for without checking for an empty list.
  EXPECT_EQ(r[2].First(), 0);
  EXPECT_EQ(r[2].Last(), 0);
  // Riddle 2 gets both warnings, the planted one first. Riddle 3 names no planted option, so only
  // its answer is reported.
  EXPECT_EQ(WarningTexts(log), (std::vector<std::string>{
                       "[Story] riddle 2: \"planted\" is not one of its options",
                       "[Story] riddle 2: the answer is not one of its options",
                       "[Story] riddle 3: the answer is not one of its options",
                   }));
}

TEST_F(StoryLoad, PipUiTextsAndUnknownKeys) {
  const auto log = LoadLogging(R"({"pip_ui":{"stuck":{"text":"S"},"hint_none":"",
      "bogus":"x","odd":5,"sealed":3,"tutorial":{"nope":1}}})");
  // A text may be given plainly or as an object with "text"; both end up the same.
  EXPECT_EQ(Story::PipUi("stuck", "f"), "S");
  EXPECT_EQ(Story::PipUi("hint_none", "f"), "f");  // stored but empty
  // A value of the wrong kind gives the fallback, and so does the object without "text" below.
  EXPECT_EQ(Story::PipUi("sealed", "f"), "f");
  EXPECT_EQ(Story::PipUi("tutorial", "f"), "f");
  // An unknown key is warned about but its text is still stored and can be asked for.
  EXPECT_EQ(Story::PipUi("bogus", "f"), "x");
  // Only the two unknown keys are reported. The unusable values under "sealed" and "tutorial" pass
  // without a word.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].level, Log::Level::Warning);
  EXPECT_EQ(log[0].text, "[Story] pip_ui: unknown key bogus");
  EXPECT_EQ(log[1].text, "[Story] pip_ui: unknown key odd");
}

// A structural fault ends the load with one error and keeps what was read before it.
TEST_F(StoryLoad, StructuralFaultsKeepWhatWasRead) {
  // One faulty script and what must be left of it once the load has stopped.
  struct Case {
    const char* json;
    size_t characters;
    size_t riddles;
    bool hasLevel1;
  };
  // An entry is kept only once it has been read in full: a second level that is not an object
  // leaves level 1 in place, but a fault in the cast of level 1 loses that level. Likewise the 5.5
  // in the second riddle loses that riddle and keeps the first. The last row shows that a fault
  // deep inside a reply also costs the whole level around it.
  const Case cases[] = {
      {R"({"characters":[{"id":"a"},3,{"id":"c"}]})", 1, 0, false},
      {R"({"characters":[{"id":"a"}],"planted_taunts":[null]})", 1, 0, false},
      {R"({"characters":[{"id":"a"}],"interludes":[{"before":1},"x"]})", 1, 0, false},
      {R"({"characters":[{"id":"a"}],"levels":[{"level":1,"portrait":"p"},[]]})", 1, 0, true},
      {R"({"characters":[{"id":"a"}],"levels":[{"level":1,"portrait":"p","characters":["a",5]}]})", 1, 0, false},
      {R"({"prologue":[{"choice":[{"text":"a"},"b"]}]})", 0, 0, false},
      {R"({"levels":[{"level":1,"portrait":"p"}],"riddles":[{"levels":[1],"answer":"a","options":["a"]},{"levels":[4,5.5]}]})", 0, 1, true},
      {R"({"riddles":[{"levels":["4"]}]})", 0, 0, false},
      {R"({"riddles":[{"levels":[null]}]})", 0, 0, false},
      {R"({"riddles":[{"clues":[{"level":1},true]}]})", 0, 0, false},
      {R"({"levels":[{"level":1,"portrait":"p","intro":[{"choice":[{"reply":{"choice":[1]}}]}]}]})", 0, 0, false},
  };
  for (const Case& c : cases) {
    const auto log = LoadLogging(c.json);
    // An assertion, since the entry is read right after it. One entry also means that nothing
    // further is logged once the fault has ended the load.
    ASSERT_EQ(log.size(), 1u) << c.json;
    EXPECT_EQ(log[0].level, Log::Level::Error) << c.json;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(log[0].text.rfind("[Story] story json: ", 0), 0u) << log[0].text;
    // Something has to follow the prefix, so that the message says what was wrong.
    EXPECT_GT(log[0].text.size(), std::string("[Story] story json: ").size()) << c.json;
    EXPECT_EQ(Story::Characters().size(), c.characters) << c.json;
    EXPECT_EQ(Story::Riddles().size(), c.riddles) << c.json;
    EXPECT_EQ(Story::For(1) != nullptr, c.hasLevel1) << c.json;
  }
}

TEST_F(StoryLoad, FaultMessageSaysWhere) {
  // The message gives the whole path with indexes from 0: the second level, its second intro line
  // and the second answer, which is the 7.
  const auto log = LoadLogging(R"({"levels":[{"level":1,"portrait":"p"},
      {"level":2,"portrait":"p","intro":[{"text":"a"},{"choice":[{},7]}]}]})");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text,
            "[Story] story json: levels[1].intro[1].choice[1] should be an object but is a whole number");
}

TEST_F(StoryLoad, NonObjectArraysAreNotFaults) {
  // An object array under a key holding something else is simply empty.
  EXPECT_TRUE(LoadLogging(R"({"characters":{"a":1},"levels":"none","riddles":5,
      "interludes":null,"planted_taunts":{},"farewells":{"a":"x","b":[1,{"text":"t"}]},
      "cards":{"c":"x","d":{"title":"T"}},"pip_ui":[1]})").empty());
  // A wrong kind of value for the whole list gives an empty list and an empty log. A wrong element
  // inside such a list is a fault instead.
  EXPECT_TRUE(Story::Characters().empty());
  EXPECT_TRUE(Story::Farewell("a").empty());
  // The key is stored even though its value gave no lines, so a key that is present does not
  // promise a farewell.
  EXPECT_EQ(Story::Farewells().count("a"), 1u);
  // Lists of lines skip elements that are not objects, so the 1 is passed over and the line after
  // it is kept.
  EXPECT_EQ(Story::Farewell("b").size(), 1u);
  // The card given as plain text is left out, and only "d" is stored.
  EXPECT_EQ(Story::Cards().size(), 1u);
  EXPECT_EQ(Story::CardFor("d").title, "T");
}

}  // namespace
