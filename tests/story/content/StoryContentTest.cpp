// The shipped story script "Story/story_en": it must pass storycheck --complete without a
// warning, and hold together with the rest of the content: each level's portrait is the
// resident the painter paints for it, the riddle doors close the chapters in story order with
// a clue per level and a planted decoy, every speaker and face is one the story screen knows,
// and every keepsake and each of the three finales can actually be reached with the trust on
// offer.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "core/Balance.h"
#include "engine/Paths.h"
#include "story/Story.h"
#include "story/StoryReach.h"
#include "tools/portraitpainter/Portrait.h"
#include "tools/storycheck/StoryCheck.h"

namespace {

// Checks the shipped script against the level count, the portrait painter's residents and the
// trust thresholds, so content that drifts apart fails here. Resetting Story before each test
// drops any script left by other tests, and the next query then loads the shipped resource. The
// tests go from the checker's verdict through portraits, chapters and spoken lines to trust. The
// last one asks StoryReach which finales and keepsakes a first play-through can reach.
class ShippedStory : public ::testing::Test {
 protected:
  void SetUp() override { Story::Reset(); }
  void TearDown() override { Story::Reset(); }
};

TEST_F(ShippedStory, PassesTheCheckerCompleteAndClean) {
  const auto text = Paths::ReadTextResource(std::string(Story::ResourcePath));
  ASSERT_TRUE(text.has_value());
  std::ostringstream out;
  // Exit code 0 still allows warnings, so the summary line is searched as well to rule them out.
  EXPECT_EQ(StoryCheck::Check(*text, true, out), 0) << out.str();
  EXPECT_NE(out.str().find("Summary: 0 errors, 0 warnings"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Complete: yes"), std::string::npos) << out.str();
}

TEST_F(ShippedStory, EachLevelShowsItsPaintedResident) {
  const auto& residents = Portrait::Residents();
  ASSERT_EQ(int(residents.size()), Balance::Levels);
  std::set<std::string> keys;
  for (int level = 1; level <= Balance::Levels; ++level) {
    SCOPED_TRACE(level);
    const Story::Level* l = Story::For(level);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->portrait.has_value());
    // Levels count from 1 and residents from 0, so level 1 must show residents[0].
    EXPECT_EQ(*l->portrait, residents[level - 1].key);
    // insert reports false for a key that is already in the set, which catches two levels sharing
    // a portrait.
    EXPECT_TRUE(keys.insert(*l->portrait).second) << "portrait used twice";
    ASSERT_FALSE(l->cast.empty());
    // The cast holds indexes into Characters(), and its first entry has to be the character whose
    // id is the portrait key.
    EXPECT_EQ(Story::Characters()[l->cast[0]].id, *l->portrait) << "the resident leads the cast";
    EXPECT_FALSE(l->intro.empty());
    EXPECT_FALSE(l->outro.empty());
  }
}

TEST_F(ShippedStory, RiddleDoorsCloseTheChaptersInOrder) {
  // The level at which the next chapter must start. A chapter covering 1 to 3 moves it to 4, so a
  // gap, an overlap or a wrong order shows up at the following riddle.
  int next = 1;
  for (const auto& r : Story::Riddles()) {
    SCOPED_TRACE(r.id);
    ASSERT_FALSE(r.levels.empty());
    EXPECT_EQ(r.First(), next);
    for (size_t i = 0; i < r.levels.size(); ++i) EXPECT_EQ(r.levels[i], next + int(i));
    next = r.Last() + 1;
    // An assert, because the loop below indexes levels by the clue's position.
    ASSERT_EQ(r.clues.size(), r.levels.size());
    for (size_t i = 0; i < r.clues.size(); ++i) EXPECT_EQ(r.clues[i].level, r.levels[i]);
    int answers = 0, planted = 0;
    for (const auto& o : r.options) {
      answers += o.text == r.answer;
      planted += o.planted;
      EXPECT_FALSE(o.planted && o.text == r.answer);
    }
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(planted, 1);
    EXPECT_TRUE(r.taunt.has_value());
    EXPECT_FALSE(r.solved.empty());
  }
  // Ending one past the last level proves that the chapters together cover all the levels.
  EXPECT_EQ(next, Balance::Levels + 1);
  // The part cards open the second and third arcs.
  std::set<int> before;
  for (const auto& i : Story::Interludes()) before.insert(i.before);
  EXPECT_EQ(before, (std::set<int>{Balance::ArcOneEnd + 1, Balance::ArcTwoEnd + 1}));
}

// Checks one list of lines and calls itself for replies. The argument where only labels the
// failure messages.
void CheckLines(const std::vector<Story::Line>& lines, const std::string& where) {
  static const std::set<std::string> faces{"base", "blush", "talk"};
  for (const auto& line : lines) {
    if (line.choice) {
      EXPECT_FALSE(line.choice->empty()) << where;
      for (const auto& o : *line.choice) {
        EXPECT_GE(o.trust, 0) << where << ": no answer takes trust away";
        // An answer must name its receiver, and that character must have a trust track. The test
        // of o.to comes first because the name is read through it.
        EXPECT_TRUE(o.to && Story::HasTrust(Story::IndexOf(*o.to))) << where << ": " << o.text;
        // The reply is wrapped in a list of one, so it meets the same rules, even when it is a
        // choice point itself.
        if (o.reply) CheckLines({*o.reply}, where);
      }
      // A choice point has no speaker or text of its own, so the checks below would not fit it.
      continue;
    }
    const bool known = line.who.empty() || line.who == Story::Pip || line.who == Story::Player ||
                       Story::Find(line.who) != nullptr;
    EXPECT_TRUE(known) << where << ": speaker " << line.who;
    EXPECT_TRUE(faces.count(line.face)) << where << ": face " << line.face;
    EXPECT_FALSE(line.text.empty()) << where;
    // size() counts bytes, so a character that takes several bytes in UTF-8 uses up more than one
    // of the 110.
    EXPECT_LE(line.text.size(), 110u) << where << ": too long for the dialogue box: " << line.text;
  }
}

TEST_F(ShippedStory, EveryLineHasAKnownSpeakerAndFitsTheBox) {
  CheckLines(Story::Prologue(), "prologue");
  CheckLines(Story::Epilogue(), "epilogue");
  for (const auto& i : Story::Interludes()) CheckLines(i.lines, "interlude " + std::to_string(i.before));
  for (const auto& [id, lines] : Story::Farewells()) CheckLines(lines, "farewell " + id);
  for (const auto& [n, l] : Story::Levels()) {
    CheckLines(l.intro, "level " + std::to_string(n) + " intro");
    CheckLines(l.outro, "level " + std::to_string(n) + " outro");
    CheckLines(l.outroTrust, "level " + std::to_string(n) + " trust outro");
  }
  for (const auto& r : Story::Riddles()) CheckLines(r.solved, "riddle " + std::to_string(r.id));
  // Looks for the key in the script's own texts, because asking through PipUi would hide a missing
  // one behind its fallback.
  for (const auto& key : Story::PipUiKeys()) EXPECT_TRUE(Story::PipUiTexts().count(key)) << key;
}

TEST_F(ShippedStory, KeepsakesAndTheNamedFinaleCanBeEarned) {
  const auto& cast = Story::Characters();
  int trusted = 0;
  for (const auto& c : cast) {
    if (!c.trust) continue;
    ++trusted;
    // MaxTrust is the most the level intros can give, so a ceiling below the need would put the
    // farewell out of reach.
    EXPECT_GE(c.MaxTrust, Balance::FarewellTrustNeed) << c.id;
    EXPECT_FALSE(Story::Farewell(c.id).empty()) << c.id;
  }
  EXPECT_EQ(trusted, 5);
  EXPECT_TRUE(cast[5].villain);
  EXPECT_GT(Story::KeepsakeCount(), 0);
  for (const auto& [n, l] : Story::Levels()) {
    // A need of 0 or less sets no trust condition, so there is nothing to compare for that level.
    if (l.trustNeed <= 0) continue;
    SCOPED_TRACE(n);
    const int owner = Story::KeepsakeOwner(n);
    // Has to hold before cast[owner] is read, as a level without an owner has -1 there.
    ASSERT_TRUE(Story::HasTrust(owner));
    EXPECT_LE(l.trustNeed, cast[owner].MaxTrust);
    EXPECT_FALSE(l.outroTrust.empty());
    EXPECT_TRUE(l.keepsake.has_value());
  }
}

// Every sequence of answers of one play-through: each finale and each keepsake is reached by
// at least one of them.
TEST_F(ShippedStory, EveryFinaleAndKeepsakeIsReachedBySomeAnswers) {
  // The ceilings above look at one character at a time. This result covers whole sequences of
  // answers, where trust given to one character may be missed by another.
  const StoryReach::Result reach = StoryReach::FirstPlaythrough();
  EXPECT_TRUE(reach.guest);
  EXPECT_TRUE(reach.family);
  EXPECT_TRUE(reach.named);
  // GoogleTest builds the message only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(reach.unreachable.empty()) << "first unreachable keepsake: level " << reach.unreachable.front();
  EXPECT_EQ(int(reach.keepsakes.size()), Story::KeepsakeCount());
}

}  // namespace
