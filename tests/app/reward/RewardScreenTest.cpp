// The reward screen on the launched headless game: the reveal, the outro and its keepsake, the
// clue plaque, the coin flight into the wallet and the way on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/MapScreen.h"
#include "app/Modal.h"
#include "app/RewardScreen.h"
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/headless/Headless.h"
#include "look/Ui.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/Reward.h"
#include "save/SaveManager.h"
#include "story/Story.h"
#include "story/screen/StoryScreen.h"
#include "tests/app/support/AppWorld.h"

namespace {

// Ada keeps level 1's keepsake at trust 3; level 2 talks; levels 1-4 light the four clues of the
// gallery door; level 3 has no entry.
const char* const Script = R"({
  "characters": [{"id": "ada", "name": "Ada", "color": "C8243C"}, {"id": "bran", "name": "Bran"}],
  "levels": [
    {"level": 1, "characters": ["ada"], "trust_need": 3,
     "outro": [{"who": "ada", "text": "Plain thanks."}],
     "outro_trust": [{"who": "", "text": "She smiles."}, {"who": "you", "text": "For you."},
                     {"who": "ada", "text": "Take this."}]},
    {"level": 2, "characters": ["bran"], "outro": [{"who": "pip", "text": "Onward!"}]}
  ],
  "riddles": [{"id": 1, "room": {"id": "gal", "name": "Gallery"}, "levels": [1, 2, 3, 4], "text": "T",
               "answer": "A", "options": ["A", "B"],
               "clues": [{"level": 1, "text": "one"}, {"level": 2, "text": "two"}, {"level": 3, "text": "three"},
                         {"level": 4, "text": "four"}]}]
})";

// The same cast without riddles: three-level chapters, every level open in order.
const char* const NoRiddles = R"({"characters": [{"id": "ada", "name": "Ada"}]})";

class RewardTest : public AppTest::AppWorld {
 protected:
  void Launch(const char* script) {
    Story::UseJson(script);
    LaunchHome();
  }

  // The won level `level` with `coins` just granted, and the next level to play `next`.
  RewardScreen* Win(int level, int coins, int next) {
    SaveManager::Data().level = next;
    EXPECT_TRUE(Inventory::Grant({Reward{ItemIds::Coin, coins}}, "test"));
    App::I->ShowReward(level, coins);
    Frame();
    return Screen();
  }
  RewardScreen* Screen() const { return App::I->CurrentAs<RewardScreen>(); }

  static Node* Find(const std::string& path) { return Engine::Find("[App]/Canvas/Screens/Reward/" + path); }
  static std::string TextAt(const std::string& path) {
    Node* n = Find(path);
    Label* l = n ? n->GetComponentInChildren<Label>(true) : nullptr;
    return l ? l->text : "<none>";
  }
  static bool Shown(const std::string& path) {
    Node* n = Find(path);
    return n && n->ActiveInHierarchy();
  }

  void SkipReveal() { Frames(120); }
  // A tap in the middle of the screen, over the portrait.
  void Tap() {
    Headless::Tap({540, 960});
    Frame();
  }
  // Taps until the buttons show (the outro lines, then the clue plays out).
  void ToButtons() {
    for (int i = 0; i < 10 && !Shown("Safe/Buttons/Next"); ++i) {
      Tap();
      Frames(20);
    }
    PumpUntil([] { return Shown("Safe/Buttons/Next"); }, 600, false);
    ASSERT_TRUE(Shown("Safe/Buttons/Next"));
  }
};

TEST(RewardCounting, FlightCoinsAndWalletSteps) {
  struct Case {
    int coins, flight;
  };
  for (const Case& c : {Case{25, 4}, Case{80, 8}, Case{500, 12}, Case{0, 4}, Case{39, 4}, Case{121, 12}})
    EXPECT_EQ(RewardScreen::FlightCoins(c.coins), c.flight) << c.coins;

  // 25 coins over 4 landings from 100: integer steps, and the saved count at the last.
  std::vector<int> steps;
  for (int landed = 1; landed <= 4; ++landed) steps.push_back(RewardScreen::WalletAfter(100, 25, landed, 4, 125));
  EXPECT_EQ(steps, (std::vector<int>{106, 112, 118, 125}));
  // The last landing shows what is saved, even if something else paid in meanwhile.
  EXPECT_EQ(RewardScreen::WalletAfter(100, 25, 4, 4, 300), 300);
  // No overflow for a huge win.
  EXPECT_EQ(RewardScreen::WalletAfter(0, 2000000000, 6, 12, 2000000000), 1000000000);
}

TEST_F(RewardTest, TheRevealIgnoresTapsThenSwapsTheSandForThePortrait) {
  Launch(Script);
  RewardScreen* r = Win(2, 30, 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TextAt("Safe/Title"), "Portrait Awakened!");
  Node* sand = Find("Safe/Stage/Sand");
  ASSERT_NE(sand, nullptr);
  EXPECT_FLOAT_EQ(sand->GetComponent<RawImage>()->color.a, 1);
  EXPECT_FALSE(Shown("Safe/Box"));

  Frames(30);
  Tap();
  EXPECT_FALSE(r->ready);
  EXPECT_EQ(r->index, -1);
  EXPECT_FALSE(Shown("Safe/Box"));

  SkipReveal();
  EXPECT_TRUE(r->ready);
  EXPECT_FLOAT_EQ(sand->GetComponent<RawImage>()->color.a, 0);
  EXPECT_EQ(r->index, 0);
  EXPECT_TRUE(Shown("Safe/Box"));
  EXPECT_EQ(TextAt("Safe/Box/Body"), "Onward!");
  EXPECT_TRUE(Shown("Safe/Box/Ribbon"));
  EXPECT_EQ(r->nameText.Get()->text, "Pip");
  EXPECT_FALSE(Shown("Safe/Buttons"));
}

TEST_F(RewardTest, AKeepsakeWinPlaysTheTrustOutroAndIsRecordedOnce) {
  Launch(Script);
  SaveManager::Data().trust[0] = 3;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RewardScreen* r = Win(1, 25, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->trusted);
    EXPECT_EQ(TextAt("Safe/Title"), "A Keepsake!");
    EXPECT_EQ(SaveManager::Data().trustEndings, std::vector<int32_t>{1});
    SkipReveal();
    // Narration: italic, no ribbon; the player: "You"; a character: its name.
    EXPECT_EQ(TextAt("Safe/Box/Body"), "She smiles.");
    EXPECT_FALSE(Shown("Safe/Box/Ribbon"));
    EXPECT_TRUE(r->body.Get()->fontStyle & FontStyle::Italic);
    Tap();
    EXPECT_EQ(TextAt("Safe/Box/Body"), "For you.");
    EXPECT_EQ(r->nameText.Get()->text, "You");
    EXPECT_FALSE(r->body.Get()->fontStyle & FontStyle::Italic);
    Tap();
    EXPECT_EQ(r->nameText.Get()->text, "Ada");
  }
  // Without the trust: the plain outro, nothing earned.
  SaveManager::Data().trustEndings.clear();
  SaveManager::Data().trust[0] = 2;
  RewardScreen* r = Win(1, 25, 2);
  EXPECT_FALSE(r->trusted);
  EXPECT_EQ(TextAt("Safe/Title"), "Portrait Awakened!");
  ASSERT_EQ(r->lines.size(), 1u);
  EXPECT_EQ(r->lines[0].text, "Plain thanks.");
  EXPECT_TRUE(SaveManager::Data().trustEndings.empty());
}

TEST_F(RewardTest, TheThirdOfFourCluesCountsThePlaqueFromTwoToThree) {
  Launch(Script);
  RewardScreen* r = Win(3, 30, 4);
  SkipReveal();  // level 3 has no lines: the clue comes at once
  EXPECT_TRUE(r->clueShown);
  EXPECT_FALSE(Shown("Safe/Box"));
  EXPECT_EQ(TextAt("Safe/Plaque"), "Gallery\n<size=70%>Clues 2 / 4</size>");
  EXPECT_EQ(TextAt("Safe/Clue/Text"), "\xE2\x80\x9Cthree\xE2\x80\x9D");
  Tap();  // ignored
  EXPECT_TRUE(Shown("Safe/Clue"));
  EXPECT_FALSE(Shown("Safe/Buttons"));

  Time::timeScale = 0;  // the clue plays on the unscaled clock
  Frames(180);          // 2.2 s hold and 0.55 s flight
  EXPECT_EQ(Find("Safe/Clue"), nullptr);
  EXPECT_EQ(TextAt("Safe/Plaque"), "Gallery\n<size=70%>Clues 3 / 4</size>");
  EXPECT_FALSE(Shown("Safe/Buttons"));
  Frames(40);
  EXPECT_TRUE(Shown("Safe/Buttons/Next"));
  EXPECT_EQ(TextAt("Safe/Box/Body"), "Portrait added to the Gallery\n<color=#B8741A>+30 coins</color>");
  Time::timeScale = 1;
}

// A level whose picture file is missing or broken still reveals its portrait and leads on.
TEST_F(RewardTest, AMissingOrBrokenPictureIsSkippedWithAWarning) {
  Launch(NoRiddles);
  for (const char* text : {"", "not a picture"}) {
    SCOPED_TRACE(text);
    const std::string served = text;
    GameScreen::LoadText = [served](const std::string& path) -> std::optional<std::string> {
      if (path == "Levels/pic_07" && !served.empty()) return served;
      return std::nullopt;
    };
    Log::Capture capture;
    RewardScreen* r = Win(7, 25, 8);
    GameScreen::LoadText = nullptr;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Find("Safe/Stage/Sand"), nullptr);
    EXPECT_TRUE(capture.Has(Log::Level::Warning, "[Reward] level picture not shown"));
    SkipReveal();
    EXPECT_TRUE(Shown("Safe/Buttons/Next"));
  }
}

TEST_F(RewardTest, ALevelWithoutStoryGoesStraightToTheButtonsAndTheWalletCatchesUp) {
  Launch(NoRiddles);
  const int before = Inventory::Get(ItemIds::Coin);
  RewardScreen* r = Win(7, 25, 8);
  EXPECT_TRUE(r->lines.empty());
  EXPECT_EQ(r->shownCoins, before);
  EXPECT_EQ(TextAt("Safe/Wallet/Coins"), Ui::Num(before));
  SkipReveal();
  EXPECT_TRUE(Shown("Safe/Buttons/Next"));
  EXPECT_FALSE(r->clueShown);

  std::vector<int> seen{r->WalletShows()};
  PumpUntil([&] {
    if (r->WalletShows() != seen.back()) seen.push_back(r->WalletShows());
    return r->WalletShows() == before + 25;
  }, 300, false);
  EXPECT_EQ(seen, (std::vector<int>{before, before + 6, before + 12, before + 18, before + 25}));
  EXPECT_EQ(TextAt("Safe/Wallet/Coins"), Ui::Num(before + 25));
}

struct WayOn {
  const char* script;
  int level, next;
  const char* label;
  bool breathes;
};

class RewardWayOnTest : public RewardTest, public ::testing::WithParamInterface<WayOn> {};

TEST_P(RewardWayOnTest, TheMainButtonReadsAndLeadsTheFirstWayThatApplies) {
  const WayOn& c = GetParam();
  Launch(c.script);
  Win(c.level, 40, c.next);
  SkipReveal();
  ToButtons();
  EXPECT_EQ(TextAt("Safe/Buttons/Next"), c.label);
  EXPECT_EQ(Find("Safe/Buttons/Next")->GetComponent<PressFeedback>()->Breathing, c.breathes);
  ASSERT_TRUE(Click("Screens/Reward/Safe/Buttons/Next"));
  Frames(3);
  const std::string label = c.label;
  if (label == "Solve the Riddle!") {
    EXPECT_NE(Engine::Find("[App]/Canvas/Modals/Riddle 1"), nullptr);
  } else if (label == "Finale") {
    EXPECT_NE(App::I->CurrentAs<StoryScreen>(), nullptr);
  } else if (label == "Castle Map") {
    EXPECT_NE(App::I->CurrentAs<MapScreen>(), nullptr);
  } else {
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(Game()->Level, c.level + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RewardWayOnTest,
    ::testing::Values(WayOn{Script, 4, 5, "Solve the Riddle!", true},  // the chapter's last level: its door is due
                      WayOn{NoRiddles, 50, 51, "Finale", false}, WayOn{NoRiddles, 20, 51, "Castle Map", false},
                      WayOn{NoRiddles, 7, 8, "Next Level", false}));

TEST_F(RewardTest, HomeLeadsHome) {
  Launch(NoRiddles);
  Win(7, 40, 8);
  SkipReveal();
  ASSERT_TRUE(Click("Screens/Reward/Safe/Buttons/Home"));
  Frames(2);
  EXPECT_EQ(Screen(), nullptr);
  EXPECT_NE(Engine::Find("[App]/Canvas/Screens/Home"), nullptr);
}

}  // namespace

namespace {

// Contact shots with the shipped script: MJ_APP_SHOTS=DIR writes the outro, the clue card and the
// buttons at 9:16, 9:19.5 and 3:4 (render with SDL_VIDEODRIVER=offscreen).
struct Aspect {
  int w, h;
  const char* name;
};

class RewardShotsTest : public RewardTest, public ::testing::WithParamInterface<Aspect> {};

TEST_P(RewardShotsTest, ScreenshotsOnRequest) {
  const char* dir = std::getenv("MJ_APP_SHOTS");
  if (!dir) GTEST_SKIP() << "set MJ_APP_SHOTS=DIR to write screenshots";
  const Aspect a = GetParam();
  Screen::SetSize(a.w, a.h);
  LaunchHome();
  // The first level with outro lines that also lights a clue.
  int level = 1;
  for (int lv = 1; lv <= 50; ++lv) {
    const Story::Riddle* riddle = nullptr;
    const Story::Level* entry = Story::For(lv);
    if (entry && !entry->outro.empty() && Story::ClueAt(lv, riddle)) {
      level = lv;
      break;
    }
  }
  std::string error;
  auto shot = [&](const std::string& name) {
    EXPECT_TRUE(Headless::Screenshot(std::string(dir) + "/reward_" + name + "_" + a.name + ".png", error)) << error;
  };
  RewardScreen* r = Win(level, 45, level + 1);
  Frames(75);
  shot("flash");
  SkipReveal();
  shot("outro");
  for (int i = 0; i < 12 && !r->clueShown; ++i) Tap();
  Frames(60);
  shot("clue");
  PumpUntil([] { return Shown("Safe/Buttons/Next"); }, 600, false);
  Frames(120);
  shot("buttons");

  // The first keepsake, its owner trusting enough.
  for (const auto& [lv, entry] : Story::Levels()) {
    const int32_t owner = Story::KeepsakeOwner(lv);
    if (entry.trustNeed <= 0 || entry.outroTrust.empty() || owner < 0) continue;
    SaveManager::Data().trust[static_cast<size_t>(owner)] = entry.trustNeed;
    Win(lv, 120, lv + 1);
    SkipReveal();
    shot("keepsake");
    break;
  }
}

INSTANTIATE_TEST_SUITE_P(Aspects, RewardShotsTest,
                         ::testing::Values(Aspect{1080, 1920, "9x16"}, Aspect{1080, 2340, "9x19"},
                                           Aspect{1440, 1920, "3x4"}));

}  // namespace
