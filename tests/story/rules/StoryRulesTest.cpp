// The rules over the save record: door and clue progress, trust from a picked answer, keepsakes
// on the reward screen. Each test runs on a fresh record in a data folder of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "save/SaveManager.h"
#include "story/Story.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* Script = R"({
  "characters":[{"id":"ada","name":"Ada"},{"id":"bran","name":"Bran"},{"id":"vex","villain":true},
                {"id":"c4"},{"id":"c5"},{"id":"far","trust":true}],
  "levels":[
    {"level":1,"portrait":"p","characters":["vex","ada","bran"],"trust_need":3,
     "outro":[{"text":"plain"}],"outro_trust":[{"text":"trusted"}]},
    {"level":2,"portrait":"p","characters":["bran"],"trust_need":3,"outro":[{"text":"plain"}]},
    {"level":3,"portrait":"p","characters":["ada"],"outro":[{"text":"no keepsake"}]},
    {"level":4,"portrait":"p","characters":["vex"],"keepsake_of":"vex","trust_need":1,
     "outro":[{"text":"plain"}],"outro_trust":[{"text":"trusted"}]}],
  "riddles":[
    {"id":1,"text":"a","answer":"A","options":["A","B"],"levels":[1,2],
     "clues":[{"level":0,"text":"always"},{"level":2,"text":"after two"}]},
    {"id":2,"text":"b","answer":"A","options":["A","B"],"levels":[3,4]}]})";

class StoryRules : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mj_story_rules_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Paths::SetDataDirOverride(dir);
    SaveManager::Reset();
    SaveManager::Load();
    SaveManager::Saved.Subscribe([this](const std::string& reason) { saves.push_back(reason); });
    Story::UseJson(std::string(Script));
  }
  void TearDown() override {
    SaveManager::Reset();
    Story::Reset();
    Paths::SetDataDirOverride({});
    fs::remove_all(dir);
  }

  static Story::Option Answer(int32_t trust, std::optional<std::string> to = std::nullopt) {
    Story::Option option;
    option.trust = trust;
    option.to = std::move(to);
    return option;
  }
  static std::vector<int32_t>& Trust() { return SaveManager::Data().trust; }

  fs::path dir;
  std::vector<std::string> saves;
};

TEST_F(StoryRules, TrustGoesToTheReceiversAndIsSaved) {
  EXPECT_EQ(Story::ApplyChoiceTrust(Answer(2), 1), std::vector<int32_t>{0});  // first trusted member
  EXPECT_EQ(Story::ApplyChoiceTrust(Answer(3, "both"), 1), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Story::ApplyChoiceTrust(Answer(1, "far"), 1), std::vector<int32_t>{5});  // outside the cast
  EXPECT_EQ(Trust()[0], 5);
  EXPECT_EQ(Trust()[1], 3);
  EXPECT_EQ(Trust()[2], 0);
  EXPECT_EQ(Trust()[5], 1);
  EXPECT_EQ(saves, (std::vector<std::string>{"trust", "trust", "trust"}));
  // Written to the file, not only in memory.
  const auto stored = SaveManager::FromJson(*Paths::ReadFile(SaveManager::PathMain()));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->trust[0], 5);
}

TEST_F(StoryRules, NothingChangesNothingIsSaved) {
  EXPECT_TRUE(Story::ApplyChoiceTrust(Answer(0), 1).empty());
  EXPECT_TRUE(Story::ApplyChoiceTrust(Answer(-4), 1).empty());
  EXPECT_TRUE(Story::ApplyChoiceTrust(Answer(2, "vex"), 1).empty());  // no trust track
  EXPECT_TRUE(Story::ApplyChoiceTrust(Answer(2), 4).empty());          // nobody trusted in the cast
  EXPECT_TRUE(Story::ApplyChoiceTrust(Answer(2), 9).empty());          // level without entry
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(Trust(), std::vector<int32_t>(16, 0));
}

TEST_F(StoryRules, TrustBeyondTheRecordIsDroppedAndReplaysAddAgain) {
  Trust().resize(1);  // a record that holds only the first character
  EXPECT_EQ(Story::ApplyChoiceTrust(Answer(2, "both"), 1), std::vector<int32_t>{0});
  EXPECT_EQ(Story::ApplyChoiceTrust(Answer(2, "both"), 1), std::vector<int32_t>{0});
  EXPECT_EQ(Trust(), std::vector<int32_t>{4});  // beyond the script's ceiling
  Trust()[0] = std::numeric_limits<int32_t>::max() - 1;
  EXPECT_EQ(Story::ApplyChoiceTrust(Answer(5), 1), std::vector<int32_t>{0});
  EXPECT_EQ(Trust()[0], std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(Story::ApplyChoiceTrust(Answer(5), 1).empty());  // already at the top
}

TEST_F(StoryRules, DoorProgressIsReadFromTheSave) {
  const auto& riddles = Story::Riddles();
  ASSERT_EQ(riddles.size(), 2u);
  const Story::Riddle* first = &riddles[0];
  const Story::Riddle* second = &riddles[1];
  SaveManager::Data().level = 2;  // level 1 cleared, level 2 not yet
  EXPECT_TRUE(Story::ClueLit(first->clues[0]));
  EXPECT_FALSE(Story::ClueLit(first->clues[1]));
  EXPECT_EQ(Story::PendingRiddle(), nullptr);

  SaveManager::Data().level = 3;  // the first door's levels all cleared
  EXPECT_TRUE(Story::ClueLit(first->clues[1]));
  EXPECT_EQ(Story::PendingRiddle(), first);
  EXPECT_FALSE(Story::RiddleSolved(first));

  SaveManager::Data().riddlesSolved = {1};
  SaveManager::Data().level = 5;
  EXPECT_TRUE(Story::RiddleSolved(first));
  EXPECT_FALSE(Story::RiddleSolved(nullptr));
  EXPECT_EQ(Story::PendingRiddle(), second);
  SaveManager::Data().riddlesSolved = {2, 1};
  EXPECT_EQ(Story::PendingRiddle(), nullptr);
  EXPECT_TRUE(saves.empty());  // reading progress never writes
}

TEST_F(StoryRules, KeepsakeEarnedOnceWithEnoughTrust) {
  Trust()[0] = 2;
  EXPECT_EQ(Story::RewardOutro(1)[0].text, "plain");
  EXPECT_TRUE(SaveManager::Data().trustEndings.empty());
  EXPECT_TRUE(saves.empty());

  Trust()[0] = 3;  // replayed later with more trust
  EXPECT_EQ(Story::RewardOutro(1)[0].text, "trusted");
  EXPECT_EQ(Story::RewardOutro(1)[0].text, "trusted");
  EXPECT_EQ(SaveManager::Data().trustEndings, std::vector<int32_t>{1});
  EXPECT_EQ(saves, std::vector<std::string>{"trust"});
}

TEST_F(StoryRules, NoKeepsakeWithoutATrustedOutro) {
  Trust()[1] = 99;
  EXPECT_EQ(Story::RewardOutro(2)[0].text, "plain");  // trust_need 3 but no trusted outro
  EXPECT_EQ(Story::RewardOutro(3)[0].text, "no keepsake");
  EXPECT_TRUE(Story::RewardOutro(9).empty());
  // The named owner has no trust track and so never reaches its need.
  EXPECT_EQ(Story::RewardOutro(4)[0].text, "plain");
  EXPECT_TRUE(SaveManager::Data().trustEndings.empty());
  EXPECT_TRUE(saves.empty());
}

}  // namespace
