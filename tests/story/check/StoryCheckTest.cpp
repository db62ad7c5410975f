// storycheck: the summary a story writer reads and the exit codes a build can rely on.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/Paths.h"
#include "story/Story.h"
#include "tools/storycheck/StoryCheck.h"

namespace {

namespace fs = std::filesystem;

// Runs the storycheck tool inside the test process and compares its exit code and printed report
// with the expected text. Main goes through the command line with file paths, while Check hands
// script text straight to the checker; both capture the output in an Outcome. The checker loads
// its script into the global Story state, so both helpers reset that state before they return and
// one run cannot colour the next. Reports are searched for fragments, which makes their exact
// wording and spacing part of what is tested. Code 0 is a pass, 1 a script that fails, and 2 a
// command line or file that cannot be used.
std::string FixturePath(const char* name) {
  return (fs::path(MJ_TEST_DATA) / ".." / "fixtures" / name).string();
}

// Result of one run. Check has no error stream to capture, so err can hold text only after Main.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Takes args by value because the program name has to go in front: argv[0] is not an argument, and
// the tests pass just the real ones.
Outcome Main(std::vector<std::string> args) {
  args.insert(args.begin(), "storycheck");
  // These pointers borrow the characters of the strings in args, so args must not change from here
  // until the call returns.
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int code = StoryCheck::Main(static_cast<int>(argv.size()), argv.data(), out, err);
  Story::Reset();
  return {code, out.str(), err.str()};
}

// The flag complete plays the part of --complete on the command line. The text needs no file,
// which suits scripts built inside a test.
Outcome Check(const std::string& json, bool complete) {
  std::ostringstream out;
  const int code = StoryCheck::Check(json, complete, out);
  Story::Reset();
  return {code, out.str(), ""};
}

bool Has(const Outcome& run, const std::string& text) { return run.out.find(text) != std::string::npos; }

TEST(StoryCheck, FixturePassesWithItsSummary) {
  const Outcome run = Main({FixturePath("story_full.json")});
  EXPECT_EQ(run.code, 0) << run.out;
  // Each fragment is looked up on its own, so their order is not tested. The row for 7-50 shows
  // that neighbouring levels without an entry are folded into one range, and that such a gap does
  // not fail a run without --complete.
  for (const char* part : {"Messages from the loader:\n  (none)", "Characters (4):", "0  ada (slot lady)  \"Ada\"  trust track: yes, max trust 5, candles 3",
                           "3  morwen (slot c4)  \"Morwen\"  villain  trust track: no", "Levels 1 to 50:",
                           " 1  portrait pic_01  cast ada", " 7-50  NO ENTRY", "Chapters (2):",
                           "answer \"Paint\" is among the options", "\"Tears\" (planted)",
                           "Interludes (2):", "before level 3  \"Part Two\" / \"The east wing\"",
                           "Choice points without options: none", "ada: 1 line", "guest: 1 line",
                           "family: 1 line", "Summary: 0 errors, 0 warnings"})
    EXPECT_TRUE(Has(run, part)) << part << "\n" << run.out;
}

TEST(StoryCheck, LegacyFixtureLoadsCleanly) {
  const Outcome run = Main({FixturePath("story_legacy.json")});
  EXPECT_EQ(run.code, 0) << run.out;
  // The farewell is stored under the older key, and the report names that key beside the current
  // one.
  EXPECT_TRUE(Has(run, "family: 1 line (as \"friends\")")) << run.out;
  // A missing farewell is listed but leaves the exit code at 0 here, because --complete was not
  // given.
  EXPECT_TRUE(Has(run, "bran: MISSING")) << run.out;
  EXPECT_TRUE(Has(run, "Chapters (17):")) << run.out;
}

TEST(StoryCheck, CompleteListsEveryGap) {
  // The same fixture passes without the flag, so the exit code of 1 comes from --complete alone.
  const Outcome run = Main({FixturePath("story_full.json"), "--complete"});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(Has(run, "  levels 7-50 have no entry\n")) << run.out;
}

TEST(StoryCheck, ErrorsFailAndAreShown) {
  const Outcome broken = Check("{", false);
  EXPECT_EQ(broken.code, 1);
  EXPECT_TRUE(Has(broken, "  error: [Story] story json missing or broken\n")) << broken.out;
  // The second element is a number where an object is needed. Indexes in the message count from 0,
  // hence characters[1].
  const Outcome fault = Check(R"({"characters":[{"id":"a"},1]})", false);
  EXPECT_EQ(fault.code, 1);
  EXPECT_TRUE(Has(fault, "  error: [Story] story json: characters[1] should be an object")) << fault.out;
  EXPECT_TRUE(Has(fault, "Characters (1):")) << fault.out;  // what was read is still summarised
}

TEST(StoryCheck, WarningsAloneDoNotFail) {
  // Two warnings are planted: level 1 lacks a portrait, and the answer "x" is missing from the
  // options. The empty cast of level 1 adds no third one.
  const Outcome run = Check(R"({"levels":[{"level":1}],"riddles":[{"answer":"x","options":["y"]}]})", false);
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(Has(run, "  warning: [Story] level 1 has no \"portrait\"\n")) << run.out;
  EXPECT_TRUE(Has(run, "answer \"x\" is NOT among the options")) << run.out;
  EXPECT_TRUE(Has(run, "Summary: 0 errors, 2 warnings")) << run.out;
}

TEST(StoryCheck, NotesChaptersThatSkipLevels) {
  // The chapters cover 1-2, 4-5 and 6. Only the second breaks the run, since 3 was due after 2.
  const Outcome run = Check(R"({"riddles":[{"levels":[1,2],"answer":"a","options":["a"]},
      {"levels":[4,5],"answer":"a","options":["a"]},{"levels":[6],"answer":"a","options":["a"]}]})", false);
  const std::string note = "note: these levels do not follow on from the previous chapter";
  const size_t first = run.out.find(note);
  ASSERT_NE(first, std::string::npos) << run.out;
  // The note has to stand after the heading of the chapter it is about. If that heading were
  // missing, find would give npos and this check would fail too.
  EXPECT_GT(first, run.out.find("2  levels 4-5"));
  EXPECT_EQ(run.out.find(note, first + 1), std::string::npos) << run.out;  // 6 follows 4-5
  EXPECT_EQ(run.code, 0);
}

// A script complete in everything but one gap fails --complete naming that gap.
TEST(StoryCheck, CompleteFailsOnEachKindOfGap) {
  // Builds a script of 50 levels in which each argument is raw JSON pasted in as it stands.
  // Passing a different level7 swaps that whole entry, and the other 49 stay the same.
  auto script = [](const std::string& level7, const std::string& riddle, const std::string& farewells,
                   const std::string& prologue) {
    std::string levels;
    for (int n = 1; n <= 50; ++n) {
      levels += n > 1 ? "," : "";
      levels += n == 7 ? level7
                       : R"({"level":)" + std::to_string(n) + R"(,"portrait":"p","characters":["ada"]})";
    }
    return R"({"characters":[{"id":"ada"},{"id":"vex","villain":true}],"levels":[)" + levels +
           R"(],"riddles":[)" + riddle + R"(],"farewells":)" + farewells + R"(,"prologue":)" + prologue + "}";
  };
  const std::string level7 = R"({"level":7,"portrait":"p","characters":["ada"]})";
  const std::string riddle = R"({"answer":"a","options":["a"],"levels":[1,2]})";
  // The family farewell goes under its older key "friends". The villain vex has none, and the
  // script still counts as complete.
  const std::string farewells = R"({"ada":[{"text":"x"}],"guest":[{"text":"x"}],"friends":[{"text":"x"}]})";
  // Full trust for Ada or none: her own finale or the family's.
  const std::string prologue = R"([{"text":"x"},{"choice":[{"text":"a","trust":12},{"text":"b"}]}])";
  // Asks for 13 trust when the prologue offers 12 at most, so the keepsake is one point out of
  // reach. Two rows of the table use it, as it also puts the guest finale out of reach.
  const std::string keepsake7 = R"({"level":7,"portrait":"p","characters":["ada"],"trust_need":13,
      "keepsake":"k","outro_trust":[{"text":"x"}]})";

  // The unchanged script has to pass first. Otherwise a failure below could come from something
  // other than the one changed part.
  const Outcome good = Check(script(level7, riddle, farewells, prologue), true);
  EXPECT_EQ(good.code, 0) << good.out;
  EXPECT_TRUE(Has(good, "Complete: yes")) << good.out;

  struct Gap {
    std::string json;
    const char* message;
  };
  // The first row gives the seventh entry the number 8, so level 7 is absent though the list still
  // has 50 entries. The row with "ada":[] shows that a farewell key holding an empty list counts
  // as no farewell.
  const Gap gaps[] = {
      {script(R"({"level":8,"portrait":"p","characters":["ada"]})", riddle, farewells, prologue), "  level 7 has no entry\n"},
      {script(R"({"level":7,"characters":["ada"]})", riddle, farewells, prologue), "  level 7 has no portrait\n"},
      {script(R"({"level":7,"portrait":"p"})", riddle, farewells, prologue), "  level 7 has no cast\n"},
      {script(level7, R"({"answer":"b","options":["a"]})", farewells, prologue), "  riddle 1: the answer is not among its options\n"},
      {script(level7, riddle, R"({"ada":[{"text":"x"}],"friends":[{"text":"x"}]})", prologue), "  no farewell for guest\n"},
      {script(level7, riddle, R"({"ada":[{"text":"x"}],"guest":[{"text":"x"}]})", prologue), "  no farewell for family\n"},
      {script(level7, riddle, R"({"ada":[],"guest":[{"text":"x"}],"family":[{"text":"x"}]})", prologue), "  no farewell for ada\n"},
      {script(level7, riddle, farewells, R"([{"text":"x"},{"choice":[{"text":"a","reply":{"choice":[]}}]}])"),
       "  prologue line 2 answer 1 reply line 1: a choice point without options\n"},
      {script(level7, riddle, farewells, R"([{"text":"x"}])"), "  no choices reach the named finale\n"},
      {script(level7, riddle, farewells, R"([{"choice":[{"text":"a","trust":12}]}])"),
       "  no choices reach the family finale\n"},
      {script(keepsake7, riddle, farewells, prologue), "  the keepsake of level 7 can never be earned\n"},
      {script(keepsake7, riddle, farewells, prologue), "  no choices reach the guest finale\n"},
  };
  for (const Gap& gap : gaps) {
    const Outcome run = Check(gap.json, true);
    EXPECT_EQ(run.code, 1) << gap.message;
    EXPECT_TRUE(Has(run, gap.message)) << gap.message << "\n" << run.out;
    // The same text must pass without the flag, which proves that the gap is a matter of
    // completeness and not a loader error.
    EXPECT_EQ(Check(gap.json, false).code, 0) << gap.message;
  }
}

// Every answer counts, a reply's own choice point included; a keepsake is judged after its
// level's intro.
TEST(StoryCheck, ReportsTheFinalesAndKeepsakesSomeAnswersReach) {
  // Answer a gives ada 12. Answer b gives bo 2, and its nested choice adds 1 or 10, so bo ends
  // with 3 or 12. The keepsake of level 2 needs 12 from ada, so only answer a earns it.
  const Outcome run = Check(R"({"characters":[{"id":"ada"},{"id":"bo"}],"levels":[
      {"level":1,"characters":["ada","bo"],"intro":[{"choice":[{"text":"a","trust":12,"to":"ada"},
        {"text":"b","trust":2,"to":"bo","reply":{"choice":[{"text":"c","trust":1,"to":"bo"},
                                                         {"text":"d","trust":10,"to":"bo"}]}}]}]},
      {"level":2,"characters":["ada"],"trust_need":12,"keepsake":"k","outro_trust":[{"text":"x"}]}]})",
                            false);
  EXPECT_TRUE(Has(run, "  finales: guest yes family yes named yes\n  keepsakes: 1 of 1\n")) << run.out;
  // With no choice point anywhere trust stays at 0, below the 1 that the keepsake needs. The
  // family finale is still reached.
  const Outcome none = Check(R"({"characters":[{"id":"ada"}],"levels":[
      {"level":3,"characters":["ada"],"trust_need":1,"keepsake":"k","outro_trust":[{"text":"x"}]}]})", false);
  EXPECT_TRUE(Has(none, "  finales: guest NO family yes named NO\n  keepsakes: 0 of 1\n"
                        "  level 3: keepsake can never be earned\n")) << none.out;
}

TEST(StoryCheck, UsageAndUnreadableFile) {
  // No file, an unknown option and two files are all usage errors. They give 2, so a build can
  // tell them from a script that fails with 1.
  EXPECT_EQ(Main({}).code, 2);
  EXPECT_EQ(Main({"--bogus", FixturePath("story_full.json")}).code, 2);
  EXPECT_EQ(Main({"a.json", "b.json"}).code, 2);
  const Outcome missing = Main({"/nonexistent/story.json"});
  EXPECT_EQ(missing.code, 2);
  // The message goes to the error stream and names the path as it was given.
  EXPECT_NE(missing.err.find("cannot read /nonexistent/story.json"), std::string::npos);
}

}  // namespace
