// The castle map on the launched headless game: card locks and texts, level buttons and their
// refusals, trust candles, riddle door states, and where the list opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/HomeScreen.h"
#include "app/MapScreen.h"
#include "app/Modal.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/ScrollView.h"
#include "engine/audio/AudioSource.h"
#include "engine/headless/Headless.h"
#include "engine/tween/Tweens.h"
#include "look/Sfx.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "core/Balance.h"
#include "save/SaveManager.h"
#include "story/Story.h"
#include "tests/app/support/AppWorld.h"

namespace {

// Engine::Find takes this path from the root, while Click is given the same path without its
// "[App]/Canvas/" start. The closing slash lets a child's name be appended directly.
const std::string MapPath = "[App]/Canvas/Screens/Map/Safe/";
const std::string ContentPath = MapPath + "List/Viewport/Content/";
// A story of no riddles: seventeen chapters of three levels (two in the last).
const std::string NoRiddles = "{}";

// A file that cannot be opened gives an empty string here, with no failure of its own.
std::string DoorsStory() {
  std::ifstream in(std::string(MJ_TEST_DATA) + "/story_doors.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test starts on the home screen, then calls ShowMap with its own story and save. ShowMap may
// run several times in one test, so nodes are looked up again after each call.
class MapScreenTest : public AppTest::AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    LaunchHome();
  }

  // The map shown over the given story script (nullopt: the shipped one) and save.
  void ShowMap(const std::optional<std::string>& story, int level, std::vector<int32_t> solved = {}) {
    // Story and save are set before the map is shown, so that its cards are made from them. Trust
    // and keepsakes are left alone, which lets a test fill those in the save beforehand.
    Story::UseJson(story);
    SaveData& save = SaveManager::Data();
    save.level = level;
    save.riddlesSolved = std::move(solved);
    App::I->ShowMap();
    Frames(2);
    // A failed ASSERT leaves only this helper, not the test that called it, so the tests still
    // check the nodes they go on to use.
    ASSERT_NE(App::I->CurrentAs<MapScreen>(), nullptr);
  }

  // Cards are numbered from 1. A number past the last chapter gives null, which some tests use to
  // end a loop or to prove that there are no more cards.
  static Node* Card(int c) { return Engine::Find(ContentPath + "Room" + std::to_string(c)); }
  // The level number runs through the whole game and does not restart per chapter: level 8 is
  // looked up as Room3/Levels/Level8. A level asked for on the wrong card gives null.
  static Node* LevelButton(int c, int level) {
    Node* card = Card(c);
    return card ? card->Find("Levels/Level" + std::to_string(level)) : nullptr;
  }
  static std::string Text(Node* parent, const std::string& path) {
    Node* n = parent ? parent->Find(path) : nullptr;
    Label* l = n ? n->GetComponent<Label>() : nullptr;
    return l ? l->text : "<none>";
  }
  static ScrollView* Scroll() {
    Node* list = Engine::Find(MapPath + "List");
    return list ? list->GetComponent<ScrollView>() : nullptr;
  }
  // A missing node counts as not shown, just like an inactive one.
  static bool EarlierRoomsShown() {
    Node* n = Engine::Find(MapPath + "EarlierRooms");
    return n && n->ActiveInHierarchy();
  }
  // A press of a button, as its click (for buttons scrolled out of view).
  static void Press(Node* button) {
    ASSERT_NE(button, nullptr);
    button->GetComponent<::Button>()->onClick.Raise();
  }
  // Compares the clip itself, not its name. A name without a clip is never playing, even if a
  // voice has no clip either.
  static bool Playing(const std::string& name) {
    const auto clip = Sfx::Clip(name);
    for (AudioSource* v : Sfx::VoiceSources())
      if (clip && v->Clip() == clip && v->IsPlaying()) return true;
    return false;
  }
  static std::string TopModalName() {
    Modal* top = Modal::Top();
    return top ? top->GetNode()->name : "<none>";
  }
  // Corners 0 and 2 lie diagonally opposite and serve as the minimum and the maximum of the
  // rectangle.
  static Rect WorldRect(Node* n) {
    Vector2 c[4];
    n->GetWorldCorners(c);
    return Rect::MinMax(c[0], c[2]);
  }
};

// The saved level is the next one to play, so lower levels count as cleared. With 5 saved behind
// an unsolved door, level 4 is cleared and names the door as the reason, while level 6 is also
// beyond the save, and that reason wins.
TEST_F(MapScreenTest, ClosedLevelsAreRefusedWithTheReason) {
  struct Case {
    const char* what;
    bool doors;
    int saved, card, level;
    const char* toast;
    Color lv;
  };
  const Case cases[] = {
      {"beyond the saved level", false, 9, 4, 12, "Wake the earlier portraits first", Theme::Muted},
      {"cleared, then closed by an unsolved door", true, 5, 2, 4, "Solve the riddle door first", Theme::Go},
      {"behind a door and beyond", true, 5, 2, 6, "Wake the earlier portraits first", Theme::Muted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list of toasts lasts for the whole test, so without this the next case would also see
    // the toast of the one before.
    toasts.clear();
    ShowMap(c.doors ? DoorsStory() : NoRiddles, c.saved);
    Node* b = LevelButton(c.card, c.level);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->Find("Face/ThumbClip/Lock"), nullptr);
    // The ring tells cleared from not cleared, independent of the lock: level 4 keeps the Go
    // colour although its door closes it.
    EXPECT_EQ(b->Find("Face/LvRing/Lv")->GetComponent<Image>()->color, c.lv);
    Press(b);
    EXPECT_EQ(ToastTexts("lock"), std::vector<std::string>{c.toast});
    EXPECT_TRUE(Playing("deny"));
    EXPECT_NE(App::I->CurrentAs<MapScreen>(), nullptr);
  }
}

// With level 9 saved, level 8 is a cleared one being replayed and level 9 is the current one,
// hence the two ring colours. Starting a level must leave the map without a toast.
TEST_F(MapScreenTest, AnOpenLevelStartsWithItsStoryWhenTapped) {
  ShowMap(NoRiddles, 9);
  Node* b = LevelButton(3, 8);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Find("Face/LvRing/Lv")->GetComponent<Image>()->color, Theme::Go);
  EXPECT_EQ(LevelButton(3, 9)->Find("Face/LvRing/Lv")->GetComponent<Image>()->color, Theme::Ruby);
  ASSERT_TRUE(Click("Screens/Map/Safe/List/Viewport/Content/Room3/Levels/Level8"));
  Frames(2);
  EXPECT_EQ(App::I->CurrentAs<MapScreen>(), nullptr);
  EXPECT_TRUE(toasts.empty());
}

TEST_F(MapScreenTest, LevelButtonsShowThumbnailLockAndKeepsake) {
  // This has to be in the save before the map is shown; level 2 then bears a candle in place of
  // its number.
  SaveManager::Data().trustEndings = {2};
  ShowMap(std::nullopt, 4);  // the shipped script, with portraits
  struct Case {
    int level;
    bool portrait;
    const char* icon;  // on the thumbnail, or ""
    bool keepsake;
    bool breathes;
  };
  // With level 4 saved, 1 and 2 are cleared, 4 is the current one and the only one here that
  // breathes, and 5 is still locked.
  const Case cases[] = {
      {1, true, "", false, false}, {2, true, "", true, false}, {4, true, "", false, true}, {5, false, "Lock", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Node* b = LevelButton(1, c.level);
    ASSERT_NE(b, nullptr);
    Image* thumb = b->Find("Face/ThumbClip/Thumb")->GetComponent<Image>();
    // Only a real portrait keeps its aspect and its full white tint; a locked level has a dark,
    // translucent thumbnail instead.
    EXPECT_EQ(thumb->preserveAspect, c.portrait);
    EXPECT_EQ(thumb->color, c.portrait ? Color::White() : Theme::NightDeep.WithAlpha(0.7f));
    // Both icons are checked in every case, so an empty icon means that neither may be there.
    for (const char* icon : {"Lock", "Picture"})
      EXPECT_EQ(b->Find(std::string("Face/ThumbClip/") + icon) != nullptr, std::string(icon) == c.icon) << icon;
    EXPECT_EQ(b->Find("Face/LvRing/Lv/Candle") != nullptr, c.keepsake);
    EXPECT_EQ(Text(b, "Face/LvRing/Lv/Number"), c.keepsake ? "<none>" : std::to_string(c.level));
    EXPECT_EQ(Tweens::IsTweening(b), c.breathes);
  }
  // An open level without a picture shows the picture icon instead.
  ShowMap(NoRiddles, 4);
  EXPECT_NE(LevelButton(1, 1)->Find("Face/ThumbClip/Picture"), nullptr);
}

TEST_F(MapScreenTest, ArtPicturesReplaceTheDrawnRoomAndPlaque) {
  Ui::Reset();
  // Only the hall and the plaque have a picture. The null for every other path makes the attic
  // fall back to its drawn room, so both ways are seen on one map.
  Ui::LoadSprite = [](const std::string& path) -> Ui::SpritePtr {
    return path == "Art/room_hall" || path == "Art/plaque" ? TexGen::Disc() : nullptr;
  };
  ShowMap(DoorsStory(), 2);
  Image* hall = Card(1)->Find("Room/Art")->GetComponent<Image>();
  // This compares sprite pointers, so it relies on TexGen::Disc() handing out the same sprite on
  // each call.
  EXPECT_EQ(hall->sprite, TexGen::Disc());
  EXPECT_FALSE(hall->preserveAspect);
  Image* attic = Card(2)->Find("Room/Art")->GetComponent<Image>();
  EXPECT_NE(attic->sprite, TexGen::Disc());
  EXPECT_TRUE(attic->preserveAspect);  // the drawn door keeps its shape
  Node* plaque = Card(1)->Find("Plaque");
  EXPECT_EQ(plaque->Find("Face")->GetComponent<Image>()->color, Color::White());
  // Over the picture, whose face stays untinted white, the plaque's candle, clue count and lock
  // are all drawn in ink.
  EXPECT_EQ(plaque->Find("Face/Candle")->GetComponent<Image>()->color, Theme::Ink);
  EXPECT_EQ(plaque->Find("Face/Clues")->GetComponent<Label>()->color, Theme::Ink);
  EXPECT_EQ(Card(2)->Find("Plaque/Face/Lock")->GetComponent<Image>()->color, Theme::Ink);
  // The loader is a hook shared by all tests in the process, so it must not outlive this one.
  Ui::LoadSprite = nullptr;
  Ui::Reset();
}

TEST_F(MapScreenTest, BackGoesHomeAndJournalOpensTheJournal) {
  ShowMap(DoorsStory(), 2);
  ASSERT_TRUE(Click("Screens/Map/Safe/Journal"));
  Frames(20);
  EXPECT_EQ(TopModalName(), "Journal");
  // The journal is closed, and given frames to go, before Back is clicked on the map beneath it.
  Modal::CloseAll();
  Frames(20);
  ASSERT_TRUE(Click("Screens/Map/Safe/Back"));
  Frames(2);
  EXPECT_NE(App::I->CurrentAs<HomeScreen>(), nullptr);
}

TEST_F(MapScreenTest, TheCardBehindAnUnsolvedDoorStaysHiddenEvenWhenCleared) {
  // Level 7 is past all of chapter 2, so the unsolved first door alone is what hides that card.
  ShowMap(DoorsStory(), 7);
  Node* hidden = Card(2);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(Text(hidden, "Title"), "???");
  EXPECT_EQ(hidden->Find("Title")->GetComponent<Label>()->color, Theme::TextMuted);
  EXPECT_EQ(Text(hidden, "Subtitle"), "Behind a locked door");
  EXPECT_EQ(hidden->Find("Trust0"), nullptr);
  EXPECT_EQ(hidden->Find("Room/Art")->GetComponent<Image>()->color, Ui::Dark(Theme::Muted, 0.4f));
  EXPECT_EQ(Text(Card(1), "Title"), "The Great Hall");
  EXPECT_EQ(Text(Card(1), "Subtitle"), "The Hall Door");

  // The same saved level with only door 1 solved: what changes on card 2 comes from the riddle and
  // not from progress.
  ShowMap(DoorsStory(), 7, {1});
  Node* shown = Card(2);
  EXPECT_EQ(Text(shown, "Title"), "The Attic");
  EXPECT_EQ(Text(shown, "Subtitle"), "Upstairs");  // no door title: the first level's chapter text
  EXPECT_NE(shown->Find("Trust0"), nullptr);
  EXPECT_EQ(shown->Find("Room/Art")->GetComponent<Image>()->color, Color::White());
  // Unlocked but not reached: the room has no name, the first level no entry.
  ShowMap(DoorsStory(), 7, {1, 2});
  EXPECT_EQ(Text(Card(3), "Title"), "Chapter 3");
  EXPECT_EQ(Text(Card(3), "Subtitle"), "The Cellar Door");
}

// The shipped story: a chapter's card on the map bears the name its chapter cards show.
TEST_F(MapScreenTest, EachCardIsNamedAsItsChapterCardsNameIt) {
  std::vector<int32_t> solved;
  for (const auto& r : Story::Riddles()) solved.push_back(r.id);
  ShowMap(std::nullopt, Balance::Levels + 1, solved);
  const auto chapters = Story::Chapters();
  ASSERT_FALSE(chapters.empty());
  for (size_t c = 0; c < chapters.size(); ++c) {
    const std::string title = Text(Card(int(c) + 1), "Title");
    SCOPED_TRACE(title);
    for (int32_t level : chapters[c].levels) {
      const Story::Level* entry = Story::For(level);
      ASSERT_NE(entry, nullptr);
      // An entry's chapter text must end with a colon, a space and the card's title, whatever
      // stands before the colon.
      EXPECT_TRUE(entry->chapter.ends_with(": " + title)) << "level " << level << ": " << entry->chapter;
    }
  }
}

TEST_F(MapScreenTest, WithoutRiddlesEveryChapterIsNumberedAndHasNoDoor) {
  // Saved level 51 is one past the last of the 50 levels, so everything is cleared.
  ShowMap(NoRiddles, 51);
  for (int c = 1; c <= 17; ++c) {
    SCOPED_TRACE(c);
    Node* card = Card(c);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(Text(card, "Title"), "Chapter " + std::to_string(c));
    EXPECT_EQ(card->Find("Plaque"), nullptr);
    EXPECT_EQ(card->Find("Ribbon"), nullptr);
    EXPECT_EQ(card->Find("Solve"), nullptr);
    // Chapter c starts at level 3c - 2: chapter 1 holds 1 to 3, chapter 17 starts at 49. Its third
    // level would be 51, which does not exist, hence the c < 17 below.
    const int first = 3 * c - 2;
    EXPECT_NE(LevelButton(c, first), nullptr);
    EXPECT_EQ(LevelButton(c, first + 2) != nullptr, c < 17);
  }
  EXPECT_EQ(Card(18), nullptr);
}

TEST_F(MapScreenTest, CandlesShowTheFirstTwoTrustedCharactersOfTheChapter) {
  Story::UseJson(DoorsStory());
  SaveData& save = SaveManager::Data();
  // Trust is indexed by character. At 2 points a candle, 5 points light two candles and leave one
  // over, and 1 point lights none.
  save.trust[0] = 5;  // Ada: two full candles of 2
  save.trust[1] = 1;  // Bran: none yet
  ShowMap(DoorsStory(), 2);
  Node* card = Card(1);
  struct Row {
    const char* name;
    int lit;
  };
  const Row rows[] = {{"Ada", 2}, {"Bran", 0}};  // Hush is not trusted, Cora comes third
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(rows[k].name);
    Node* trust = card->Find("Trust" + std::to_string(k));
    ASSERT_NE(trust, nullptr);
    EXPECT_EQ(Text(trust, "Name"), rows[k].name);
    std::vector<Image*> candles;
    // The row may hold other images too, so candles are picked by node name. There are three
    // whatever the trust; it only decides how many are gold.
    for (Image* i : trust->GetComponentsInChildren<Image>())
      if (i->GetNode()->name == "Candle") candles.push_back(i);
    ASSERT_EQ(candles.size(), 3u);
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(candles[j]->color, j < rows[k].lit ? Theme::Gold : Theme::Parchment.WithAlpha(0.35f)) << j;
  }
  EXPECT_EQ(card->Find("Trust2"), nullptr);
}

TEST_F(MapScreenTest, DoorsShowOpenSolveOrTheirCluePlaque) {
  // Door 1 is solved. Levels 4 to 6 are cleared, so door 2 can be solved now, and chapter 3 waits
  // behind it: one map shows all three door states.
  ShowMap(DoorsStory(), 8, {1});
  Node* open = Card(1)->Find("Ribbon");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(Ui::RibbonText(open)->text, "OPEN");
  EXPECT_EQ(Card(1)->Find("Plaque"), nullptr);

  ASSERT_NE(Card(2)->Find("Solve2"), nullptr);
  EXPECT_EQ(Card(2)->Find("Plaque"), nullptr);
  ASSERT_TRUE(Click("Screens/Map/Safe/List/Viewport/Content/Room2/Solve2"));
  Frames(20);
  EXPECT_EQ(TopModalName(), "Riddle 2");
  Modal::CloseAll();
  Frames(20);

  // Behind door 2: the lock, and clue "always" and the one of level 7 lit.
  Node* plaque = Card(3)->Find("Plaque");
  ASSERT_NE(plaque, nullptr);
  EXPECT_EQ(Text(plaque, "Face/Clues"), "2 / 3");
  EXPECT_NE(plaque->Find("Face/Lock"), nullptr);
  // A locked plaque can still be pressed and opens its riddle, so clues can be read before the
  // door is due.
  Press(plaque);
  Frames(20);
  EXPECT_EQ(TopModalName(), "Riddle 3");
  Modal::CloseAll();

  // A door of the chapter being played: the candle, one clue lit.
  ShowMap(DoorsStory(), 2);
  plaque = Card(1)->Find("Plaque");
  ASSERT_NE(plaque, nullptr);
  EXPECT_EQ(Text(plaque, "Face/Clues"), "1 / 3");
  EXPECT_NE(plaque->Find("Face/Candle"), nullptr);
}

// Chapters of three to six levels, two trusted characters of ten candles each: every button
// keeps at least 80 % of its size, none overlaps another or a candle, and everything stays
// within the card's frame.
TEST_F(MapScreenTest, LongChaptersKeepEveryLevelButtonAndCandleOnTheirCard) {
  const int sizes[] = {3, 4, 5, 6};
  std::string levels, riddles;
  // Levels are numbered on across the chapters: 1 to 3, 4 to 7, 8 to 12 and 13 to 18. The loop
  // leaves next at 19, which as the saved level means that all are cleared.
  int next = 1;
  for (size_t c = 0; c < std::size(sizes); ++c) {
    std::string list;
    for (int i = 0; i < sizes[c]; ++i, ++next) {
      // The comma goes before every entry but the first, which keeps the joined list valid JSON.
      levels += std::string(next > 1 ? "," : "") + R"({"level":)" + std::to_string(next) +
                R"(,"portrait":"p","characters":["ada","bran"]})";
      list += std::string(i ? "," : "") + std::to_string(next);
    }
    riddles += std::string(c ? "," : "") + R"({"answer":"a","options":["a"],"levels":[)" + list + "]}";
  }
  const std::string story = R"({"characters":[{"id":"ada","name":"Ada"},{"id":"bran","name":"Bran"}],
      "trust_candles":10,"levels":[)" + levels + R"(],"riddles":[)" + riddles + "]}";
  ShowMap(story, next, {1, 2, 3, 4});
  int first = 1;
  for (size_t c = 0; c < std::size(sizes); ++c) {
    SCOPED_TRACE(sizes[c]);
    Node* card = Card(int(c) + 1);
    ASSERT_NE(card, nullptr);
    const Rect frame = WorldRect(card->Find("Outline/Fill"));
    // World rectangles depend on the canvas scale, so the card's known height serves to turn
    // canvas units into world size.
    const float unit = WorldRect(card).height / MapScreen::CardHeight;  // world size of a canvas unit
    std::vector<Rect> taken;
    // Checks a rectangle against the frame and those already taken, but does not add it. Buttons
    // are added by the loop below; candles are not, so they are tested against the buttons and not
    // against each other. Touching edges do not count as overlap.
    auto place = [&](const Rect& r, const std::string& what) {
      EXPECT_GE(r.xMin(), frame.xMin()) << what;
      EXPECT_LE(r.xMax(), frame.xMax()) << what;
      EXPECT_GE(r.yMin(), frame.yMin()) << what;
      EXPECT_LE(r.yMax(), frame.yMax()) << what;
      for (const Rect& other : taken)
        EXPECT_FALSE(r.xMin() < other.xMax() && other.xMin() < r.xMax() && r.yMin() < other.yMax() &&
                     other.yMin() < r.yMax())
            << what << " overlaps";
    };
    for (int level = first; level < first + sizes[c]; ++level) {
      Node* button = LevelButton(int(c) + 1, level);
      ASSERT_NE(button, nullptr) << level;
      const Rect b = WorldRect(button);
      // A full button is 182 units high, so 80 % is 145.6; the small allowance absorbs float
      // rounding.
      EXPECT_GE(b.height, 0.8f * 182 * unit - 0.01f) << level;
      place(b, "level " + std::to_string(level));
      taken.push_back(b);
    }
    std::vector<Rect> candles;
    // The parent's name keeps out other candles on the card, such as those of keepsakes. Two
    // characters with ten each make 20.
    for (Image* i : card->GetComponentsInChildren<Image>())
      if (i->GetNode()->name == "Candle" && i->GetNode()->Parent()->name.starts_with("Trust"))
        candles.push_back(WorldRect(i->GetNode()));
    EXPECT_EQ(candles.size(), 20u);
    for (const Rect& r : candles) place(r, "a candle");
    first += sizes[c];
  }
}

TEST_F(MapScreenTest, TheListOpensAtTheChapterBeingPlayed) {
  struct Offset {
    float here, offset;
  };
  // Near the top the list stays at 0; further down it opens 189 units above the chapter, as in 574
  // - 189 = 385. Cards are 564 apart, so the fifth lies at 10 + 4 * 564 = 2266 and opens at 2077.
  for (const Offset& o : {Offset{0, 0}, Offset{540, 0}, Offset{574, 385}, Offset{2266, 2077}})
    EXPECT_FLOAT_EQ(MapScreen::OpeningOffset(o.here), o.offset) << o.here;

  struct Case {
    const char* what;
    bool doors;
    int saved;
    float offset;
    int hereCard;
  };
  // A hereCard of 0 matches no card, as counting starts at 1: once all is cleared, none is marked.
  // In the last case level 4 belongs to chapter 2, yet the unsolved door keeps the player at
  // chapter 1.
  const Case cases[] = {
      {"first chapter", false, 1, 0, 1},
      {"fifth chapter", false, 13, 2077, 5},
      {"all cleared", false, 51, 0, 0},
      {"the pending door's chapter, not the current level's", true, 4, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowMap(c.doors ? DoorsStory() : NoRiddles, c.saved);
    EXPECT_FLOAT_EQ(Scroll()->ContentOffset(), c.offset);
    EXPECT_EQ(EarlierRoomsShown(), c.offset > 20);
    for (int k = 1; Card(k); ++k)  // the card marked here has the candle rim
      EXPECT_EQ(Card(k)->Find("Outline/Fill/Inner/Rim") != nullptr, k == c.hereCard) << k;
  }

  // Past the end it stops at the last full view instead of springing back.
  ShowMap(NoRiddles, 49);
  Node* list = Engine::Find(MapPath + "List");
  // Seventeen cards of 564 and 20 of margin make 9608 units of content. The furthest offset is
  // that less the height of the view, short of the 8845 chapter 17 would otherwise get.
  EXPECT_FLOAT_EQ(Scroll()->ContentOffset(), 564 * 17 + 20 - list->Size().y);
}

TEST_F(MapScreenTest, EarlierRoomsFollowsTheScroll) {
  ShowMap(NoRiddles, 1);
  EXPECT_FALSE(EarlierRoomsShown());
  // The limit is strict: 21 shows the button, 20 does not. The order makes it appear and disappear
  // twice, so hiding is tested as well as showing.
  for (const auto& [offset, shown] : {std::pair{21.f, true}, std::pair{20.f, false}, std::pair{900.f, true},
                                      std::pair{0.f, false}}) {
    Scroll()->SetContentOffset(offset);
    Frame();
    EXPECT_EQ(EarlierRoomsShown(), shown) << offset;
  }
}

}  // namespace

namespace {

// The name becomes part of both the test's name and the file's. GoogleTest allows only letters,
// digits and underscores there, hence 9x19_5 without a dot.
struct Aspect {
  const char* name;
  int w, h;
};

// Nothing is launched in a SetUp here, because the test must first choose the screen size.
class MapShots : public AppTest::AppWorld, public ::testing::WithParamInterface<Aspect> {};

// Contact shots of the map over the shipped story: MJ_APP_SHOTS=DIR writes PNGs there.
TEST_P(MapShots, OnRequest) {
  const char* dir = std::getenv("MJ_APP_SHOTS");
  if (!dir) GTEST_SKIP() << "set MJ_APP_SHOTS=DIR to write screenshots";
  const Aspect a = GetParam();
  // The size is set before the launch, so the app is laid out for this aspect from the start.
  Screen::SetSize(a.w, a.h);
  LaunchHome();
  struct State {
    const char* name;
    int level;
    std::vector<int32_t> solved;
  };
  // A new game, one that has reached level 20 with two riddles solved, and a finished one at level
  // 51, one past the last.
  const State states[] = {{"fresh", 1, {}}, {"pending", 20, {1, 2}}, {"cleared", 51, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  for (const State& s : states) {
    SaveData& save = SaveManager::Data();
    save.level = s.level;
    save.riddlesSolved = s.solved;
    save.trust[0] = 5;
    // Level 2's keepsake is given only to saves that are past level 2, so the fresh state stays
    // believable.
    save.trustEndings = s.level > 2 ? std::vector<int32_t>{2} : std::vector<int32_t>{};
    App::I->ShowMap();
    Frames(40);
    std::string error;
    const std::string path = std::string(dir) + "/map_" + s.name + "_" + a.name + ".png";
    // A shot that cannot be written is reported, and the remaining states are still tried.
    EXPECT_TRUE(Headless::Screenshot(path, error)) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Aspects, MapShots,
                         ::testing::Values(Aspect{"9x16", 1080, 1920}, Aspect{"9x19_5", 1080, 2340},
                                           Aspect{"3x4", 1440, 1920}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
