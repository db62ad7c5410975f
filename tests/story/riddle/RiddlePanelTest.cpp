// The riddle door panel and the journal: the answer order, the inscription, clue rows and hint,
// planted seals, wrong answers (planted and not), the right answer with its reveal and the
// unscaled pause, "Open the Door!" and the hand-over, the opened view, the journal's pages and
// where it opens, and rendered frames of both for a look.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "RiddleWorld.h"
#include "core/SeededRandom.h"
#include "engine/ScrollView.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "look/TexGen.h"

namespace {

// Drives the riddle door panel and the journal headlessly and checks what they show and store. A
// typical test sets the player's level, opens a dialog, finds its nodes by path, presses buttons
// and lets time run; the results are read from the nodes, the toasts and sounds, the recorded
// frames, closes and hand-overs, and the save data. SetLevel(n) means that the levels below n are
// cleared, and that decides which clues are lit, whether answers are offered and which taunt is
// heard. The story, the save data, the clock and the panel's hooks are global, so the order of
// setup steps matters.
constexpr const char* RiddleScript = R"({
  "characters":[
    {"id":"ada","slot":"lady","name":"Ada","color":"C8243C"},
    {"id":"morwen","slot":"witch","name":"Morwen","color":"8A3FD1","trust":false,"villain":true}],
  "planted_taunts":[
    {"after":0,"who":"pip","text":"That one smelled of wax!"},
    {"after":4,"who":"morwen","face":"talk","text":"Did you like my little gift?"}],
  "riddles":[
    {"id":1,"room":{"id":"gallery","name":"The Gallery"},"levels":[1,2,3],
     "text":"What dries but is never wet?","answer":"Paint","planted":"Tears",
     "clues":[{"level":0,"text":"Brushes everywhere."},{"level":1,"text":"It was wet once."},
              {"level":3,"text":"Colour."}],
     "options":["Paint","Tears","Rain","Ink"],
     "solved":[{"who":"ada","text":"You see it!"},{"who":"ada","text":"Not shown."}]},
    {"id":3,"levels":[7,8,9],"text":"What has keys but opens no lock?","answer":"A piano",
     "planted":"A jailer",
     "clues":[{"level":7,"text":"It sings."},{"level":9,"text":"Black and white."}],
     "options":["A jailer","A piano","A map"]},
    {"id":4,"room":{"id":"tower","name":"The Tower"},"levels":[12],"text":"Who climbs without legs?",
     "answer":"Ivy","clues":[{"level":12,"text":"Green."}],"options":["Ivy","A cat"]}]})";

// Fixture for the panel tests. The script it loads has riddles 1, 3 and 4, so an id is not a list
// position. Riddle 1 has a room, a planted answer and solved lines; riddle 3 has no room and no
// solved lines; riddle 4 has a single level and no planted answer.
class RiddlePanelTest : public RiddleWorld {
 protected:
  // The base setup runs first, so the script loaded here is the one in force when the test body
  // starts. Tests that need other riddles replace it with their own.
  void SetUp() override {
    RiddleWorld::SetUp();
    Story::UseJson(std::string(RiddleScript));
  }
  // Searches by id, since R(3) is the second entry. The pointer leads into the story's own list,
  // which lets tests compare a handed-over riddle by address; loading another script calls for a
  // fresh lookup.
  static const Story::Riddle* R(int id) {
    for (const auto& r : Story::Riddles())
      if (r.id == id) return &r;
    return nullptr;
  }
  // The answer button showing `text`, or null.
  static Node* AnswerFor(const RiddlePanel::DialogPtr& d, const std::string& text) {
    // Searches by text because the shuffle decides which button carries which answer. Missing
    // buttons are skipped, so the bound of 8 only has to exceed the number of options in use.
    for (int i = 0; i < 8; ++i)
      if (Node* b = At(d, "Answers/Answer" + std::to_string(i)); b && ButtonText(b) == text) return b;
    return nullptr;
  }
  // Reads the save as raw text, so a test can see that a change reached the disk and not just
  // memory. A missing file gives an empty string, which fails the search in the test.
  static std::string SavedFile(const std::filesystem::path& dir) {
    std::ifstream in(dir / "moonlitjars_save.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// ---- Order ----

// The order a Fisher-Yates shuffle on the seeded generator gives, written out from the rule.
std::vector<int> Expected(int id, int n) {
  // Starts from the identity order. With 0 or 1 options the shuffle loop does not run and this is
  // already the result.
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i;
  // The product is formed unsigned because signed overflow is undefined. For id 271828 the sum is
  // 2152605949, beyond the signed maximum of 2147483647, and becomes -2142361347 as the seed.
  SeededRandom g(static_cast<int32_t>(static_cast<uint32_t>(id) * 7919u + 17u));  // 32-bit wrap
  for (int k = n; k >= 2; --k) {
    // Scales the draw to a slot from 0 to k - 1, which holds as long as the draw stays below the
    // divisor. With k = 4 and a fraction of 0.6, floor(2.4) = 2, so slot 3 swaps with slot 2.
    const int j = static_cast<int>(std::floor(k * (g.Next() / 2147483647.0)));
    std::swap(v[static_cast<size_t>(k - 1)], v[static_cast<size_t>(j)]);
  }
  return v;
}

// Compares the panel's order with the rule written out above, including empty and single-option
// riddles and an id that makes the seed wrap. The second check shows that one call leaves no state
// behind that would change the next.
TEST(RiddleOrder, FollowsTheSeededShuffle) {
  for (int id : {0, 1, 2, 3, 7, 12, 271828}) {
    for (int n : {0, 1, 2, 3, 4, 6}) {
      Story::Riddle r;
      r.id = id;
      r.options.resize(static_cast<size_t>(n));
      EXPECT_EQ(RiddlePanel::Order(r), Expected(id, n)) << "id " << id << ", " << n << " options";
      EXPECT_EQ(RiddlePanel::Order(r), RiddlePanel::Order(r));
    }
  }
  // Pinned so a change of generator or shuffle shows.
  Story::Riddle four;
  // Expected uses the same generator as the panel, so a changed generator would shift both sides
  // alike and the loop above would still pass. Literal orders catch that.
  four.options.resize(4);
  std::vector<std::vector<int>> pinned;
  for (int id : {1, 2, 3}) {
    four.id = id;
    pinned.push_back(RiddlePanel::Order(four));
  }
  // Each row maps a button to an option: {0, 3, 1, 2} for id 1 puts option 3 on the second button,
  // so riddle 1 reads Paint, Ink, Tears, Rain from the top.
  EXPECT_EQ(pinned, (std::vector<std::vector<int>>{{0, 3, 1, 2}, {1, 0, 2, 3}, {0, 2, 1, 3}}));
}

TEST_F(RiddlePanelTest, TheDoorShowsItsAnswersInTheSameOrderEveryTime) {
  SetLevel(4);
  const Story::Riddle* r = R(1);
  const auto order = RiddlePanel::Order(*r);
  // Opens twice, since a shuffle that carried on from the previous opening would look right the
  // first time.
  for (int opening = 0; opening < 2; ++opening) {
    auto d = RiddlePanel::Open(r);
    for (size_t i = 0; i < order.size(); ++i) {
      Node* b = At(d, "Answers/Answer" + std::to_string(i));
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(ButtonText(b), r->options[static_cast<size_t>(order[i])].text);
      // Buttons are 160 apart and 136 high, which leaves a gap of 24; the second one sits at -230.
      EXPECT_EQ(b->anchoredPosition, (Vector2{0, -160.f * static_cast<float>(i) - 70}));
      EXPECT_EQ(b->sizeDelta, (Vector2{620, 136}));
    }
    d->Close();
    Headless::Step(1);
  }
}

// ---- Layout ----

TEST_F(RiddlePanelTest, TheDoorPanelFrameInscriptionAndClues) {
  SetLevel(2);
  auto d = RiddlePanel::Open(R(1));
  ASSERT_TRUE(d);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].title, "The Gallery");
  EXPECT_EQ(frames[0].accent, Theme::Ruby);
  EXPECT_EQ(frames[0].size, (Vector2{1000, 1560}));
  EXPECT_TRUE(frames[0].dismissable);
  EXPECT_EQ(d->root.Get()->name, "Riddle 1");

  Node* inscription = At(d, "Inscription");
  ASSERT_NE(inscription, nullptr);
  EXPECT_EQ(inscription->anchoredPosition, (Vector2{0, -250}));
  ::Label* text = inscription->GetComponentInChildren<::Label>();
  // The escapes are the UTF-8 bytes of curly quotation marks. The script's text has none, so the
  // panel adds them.
  EXPECT_EQ(text->text, "\xE2\x80\x9CWhat dries but is never wet?\xE2\x80\x9D");
  EXPECT_EQ(text->fontStyle, FontStyle::Italic);
  EXPECT_EQ(text->fontSizeMin, 26);
  EXPECT_EQ(text->color, Theme::Ink);
  EXPECT_EQ(LabelAt(d, "Clues")->text, "Clues");

  std::vector<Node*> rows;
  for (const auto& c : d->Body()->Children())
    if (c->name == "Clue") rows.push_back(c.get());
  ASSERT_EQ(rows.size(), 3u);
  struct Row {
    float y;
    bool lit;
    const char* text;
  };
  // Level 2 reached: levels 0 and 1 lit, 3 not.
  const Row want[] = {{-510, true, "Brushes everywhere."},
                      {-640, true, "It was wet once."},
                      {-770, false, "Clear Level 3 to light this clue"}};
  // A lit row has a candle and upright light text. An unlit row has a lock and names the level to
  // clear, so the clue itself is not given away.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->anchoredPosition, (Vector2{0, want[i].y}));
    const Color tint = rows[i]->GetComponent<Image>()->color;
    EXPECT_EQ(tint, (want[i].lit ? Theme::PanelInner : Theme::NightDeep).WithAlpha(0.9f));
    EXPECT_NE(rows[i]->Find(want[i].lit ? "Candle" : "Lock"), nullptr);
    ::Label* l = rows[i]->Find("Text")->GetComponent<::Label>();
    EXPECT_EQ(l->text, want[i].text);
    EXPECT_EQ(l->fontSize, want[i].lit ? 34 : 30);
    EXPECT_EQ(l->fontStyle, want[i].lit ? FontStyle::Normal : FontStyle::Italic);
    EXPECT_EQ(l->color, want[i].lit ? Theme::TextLight : Theme::TextMuted);
  }
  // Three clues: the answers sit at -130 x 3 - 810.
  EXPECT_EQ(At(d, "Answers")->anchoredPosition, (Vector2{0, -1200}));
}

// The shipped doors carry five or six clues: rows 130 apart would push the answers off the plate,
// so the rows share the band above answers kept inside it.
// A door of six clues, some wrapping to two lines: every clue at one size, and each fits.
TEST_F(RiddlePanelTest, CluesThatWrapShrinkWithTheRestOfTheList) {
  // Alternates a short clue with a long one. Sized one by one, the short ones would stay larger
  // than the wrapped ones, which is what this test rules out.
  std::string clues;
  for (int k = 0; k < 6; ++k)
    clues += std::string(k ? "," : "") + R"({"level":0,"text":")" +
             (k % 2 ? "Sir Percival: 'They drip wax on my helmet. Most undignified, and rather warm.'" : "Short.") +
             R"("})";
  Story::UseJson(R"({"riddles":[{"id":5,"levels":[1],"text":"T","answer":"A","options":["A","B"],"clues":[)" + clues +
                 "]}]}");
  SetLevel(2);
  auto d = RiddlePanel::Open(&Story::Riddles()[0]);
  std::vector<float> sizes;
  for (const auto& c : d->Body()->Children()) {
    if (c->name != "Clue") continue;
    ::Label* text = c->GetComponentInChildren<::Label>(true);
    ASSERT_NE(text, nullptr);
    // Reads the laid-out result instead of the label's settings, because the size actually used
    // and the line breaks exist only there.
    const auto& layout = text->CurrentLayout();
    EXPECT_TRUE(layout.fits) << text->text;
    EXPECT_EQ(layout.lines.size(), text->text == "Short." ? 1u : 2u) << text->text;
    sizes.push_back(layout.size);
  }
  ASSERT_EQ(sizes.size(), 6u);
  for (float size : sizes) EXPECT_FLOAT_EQ(size, sizes.front());
  // 34 is the size of a lit clue when there is room. The wrapped list has to go below it, but not
  // under 20.
  EXPECT_LT(sizes.front(), 34);
  EXPECT_GE(sizes.front(), 20);
}

TEST_F(RiddlePanelTest, ManyCluesStillLeaveTheAnswersOnThePlate) {
  // A different clue count each round, from just above the three that fit at full spacing up to 8,
  // where rows must shrink most.
  for (int n : {4, 5, 6, 8}) {
    SCOPED_TRACE(n);
    std::string clues;
    for (int k = 0; k < n; ++k) clues += std::string(k ? "," : "") + R"({"level":0,"text":"A clue."})";
    Story::UseJson(R"({"riddles":[{"id":5,"levels":[1],"text":"T","answer":"A","options":["A","B","C"],"clues":[)" +
                   clues + "]}]}");
    SetLevel(2);
    auto d = RiddlePanel::Open(&Story::Riddles()[0]);
    std::vector<Node*> rows;
    for (const auto& c : d->Body()->Children())
      if (c->name == "Clue") rows.push_back(c.get());
    ASSERT_EQ(rows.size(), static_cast<size_t>(n));
    float above = -452;  // the heading's bottom
    for (Node* row : rows) {
      // A row's y is its centre, so half the height is added for the top edge and taken off for
      // the bottom. Each top must lie at or below the previous bottom, with 0.01 allowed for float
      // rounding.
      const float top = row->anchoredPosition.y + row->sizeDelta.y / 2;
      EXPECT_LE(top, above + 0.01f);
      EXPECT_GE(row->sizeDelta.y, 40);
      above = row->anchoredPosition.y - row->sizeDelta.y / 2;
    }
    Node* area = At(d, "Answers");
    // The answer area reaches 260 to each side of its centre. Its top must not rise above the last
    // clue's bottom.
    EXPECT_LE(area->anchoredPosition.y + 260, above);
    // y runs downwards from the top of a plate 1560 high, so the lowest allowed point is -1530, a
    // margin of 30.
    EXPECT_GE(area->anchoredPosition.y - 260, -1560 + 30);
    for (int i = 0; i < 3; ++i) {
      Node* b = At(d, "Answers/Answer" + std::to_string(i));
      // Buttons hang from the area's top edge, and 68 is half a button's height. The third one, at
      // -390, ends 458 below that edge, within the area's 520.
      EXPECT_GE(area->anchoredPosition.y + 260 + b->anchoredPosition.y - 68, -1560 + 30);
    }
    d->Close();
    Headless::Step(1);
  }
}

TEST_F(RiddlePanelTest, AnUnclearedChapterShowsOnlyTheHint) {
  struct Case {
    int id, level;
    const char* hint;
  };
  // Both cases stand on the chapter's last level: reached, but not yet cleared. A chapter of one
  // level is named without a range. The first string is split because a hex escape would otherwise
  // swallow the 9 that follows as another hex digit.
  const Case cases[] = {
      {3, 9, "Wake every portrait of this chapter to answer.\nLevels 7\xE2\x80\x93" "9"},
      {4, 12, "Wake every portrait of this chapter to answer.\nLevels 12"},
  };
  for (const auto& c : cases) {
    SetLevel(c.level);
    auto d = RiddlePanel::Open(R(c.id));
    ::Label* hint = LabelAt(d, "Answers/Locked");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text, c.hint);
    // The hint must be the only child, so that no answer can be pressed early.
    EXPECT_EQ(At(d, "Answers")->Children().size(), 1u);
    d->Close();
    Headless::Step(1);
  }
}

TEST_F(RiddlePanelTest, ARiddleWithoutRoomIsNamedByItsNumber) {
  SetLevel(10);
  // Marked as solved before opening, so the panel goes straight to the opened view without a press
  // or a pause. Riddle 3 has no solved lines, so a standard sentence with its name appears.
  SaveManager::Data().riddlesSolved = {3};
  auto d = RiddlePanel::Open(R(3));
  EXPECT_EQ(frames.back().title, "Riddle 3");
  EXPECT_EQ(d->root.Get()->name, "Riddle 3");
  // Already solved: the opened view, and no button.
  EXPECT_EQ(LabelAt(d, "Answers/SolvedText")->text, "The Riddle 3 is open!");
  EXPECT_EQ(Ui::RibbonText(At(d, "Answers/Ribbon"))->text, "A PIANO");
  EXPECT_EQ(At(d, "Answers/OpenDoor"), nullptr);
  EXPECT_EQ(At(d, "Answers/Answer0"), nullptr);
}

TEST_F(RiddlePanelTest, PlantedSealsFromTheThirtySeventhClearedLevel) {
  // Level 37 means 36 cleared and level 38 means 37, which is the first count above the default
  // limit. The pair pins the boundary.
  struct Case {
    int id, level;
    bool seal;
  };
  // Riddle 3 has no planted mark of its own; riddle 1 neither (its seal comes with the count).
  const Case cases[] = {{3, 37, false}, {3, 38, true}, {1, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    SetLevel(c.level);
    auto d = RiddlePanel::Open(R(c.id));
    int seals = 0;
    for (int i = 0; i < 4; ++i)
      if (Node* b = At(d, "Answers/Answer" + std::to_string(i)))
        if (Node* seal = b->Find("Face/Planted")) {
          ++seals;
          // Goes back from button i through the shuffled order to the option behind it. A seal
          // placed by button position instead of by option would fail here.
          EXPECT_TRUE(R(c.id)->options[static_cast<size_t>(RiddlePanel::Order(*R(c.id))[static_cast<size_t>(i)])].planted);
          // The drawn seal: a dark disc with the wax and the crest.
          EXPECT_EQ(seal->anchoredPosition, (Vector2{54, 0}));
          EXPECT_EQ(seal->sizeDelta, (Vector2{76, 76}));
          EXPECT_EQ(seal->GetComponent<Image>()->color, Theme::WaxDark);
          EXPECT_EQ(seal->Find("Wax")->GetComponent<Image>()->color, Theme::Wax);
          EXPECT_EQ(seal->Find("Crest")->sizeDelta, (Vector2{50, 50}));
        }
    EXPECT_EQ(seals, c.seal ? 1 : 0);
    d->Close();
    Headless::Step(1);
  }
}

TEST_F(RiddlePanelTest, TheWaxSealPictureReplacesTheDrawnSeal) {
  // Only the seal's path yields a picture and any other path gives null. A plain white sprite is
  // enough, since the test looks at layout and not at the image.
  Ui::LoadSprite = [](const std::string& path) -> Ui::SpritePtr {
    return path == "Art/wax_seal" ? TexGen::SpriteOf(TexGen::White(), 100) : nullptr;
  };
  Ui::Reset();
  SetLevel(38);
  auto d = RiddlePanel::Open(R(3));
  Node* seal = AnswerFor(d, "A jailer")->Find("Face/Planted");
  ASSERT_NE(seal, nullptr);
  EXPECT_EQ(seal->anchoredPosition, (Vector2{56, 0}));
  EXPECT_EQ(seal->sizeDelta, (Vector2{80, 80}));
  EXPECT_TRUE(seal->GetComponent<Image>()->preserveAspect);
  // The drawn seal's inner layer must be absent, or it would lie over the picture.
  EXPECT_EQ(seal->Find("Wax"), nullptr);
}

// ---- Wrong answers ----

TEST_F(RiddlePanelTest, AnUnplantedWrongAnswerDeniesShakesAndToasts) {
  // Levels 1 to 3 are cleared, which is the whole chapter of riddle 1, so the answers are offered
  // instead of the hint.
  SetLevel(4);
  auto d = RiddlePanel::Open(R(1));
  Node* rain = AnswerFor(d, "Rain");
  // Taken before the press, because the shake moves the button. After a second it has to be back
  // exactly here, or repeated wrong answers would make it drift.
  const Vector2 home = rain->anchoredPosition;
  Press(rain);
  EXPECT_EQ(Playing("deny").size(), 1u);
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"Not quite. Read the clues again!"}));
  EXPECT_GT(Tweens::ActiveTweens(), 0);  // the shake
  EXPECT_EQ(At(d, "Taunt"), nullptr);
  Run(1);
  EXPECT_EQ(rain->anchoredPosition, home);
  // Wrong answers may be tried again; the toast merges under its key.
  Press(rain);
  Press(AnswerFor(d, "Ink"));
  // Three wrong answers have been given by now, yet one toast is showing.
  EXPECT_EQ(ToastTexts().size(), 1u);
  EXPECT_TRUE(SaveManager::Data().riddlesSolved.empty());
}

TEST_F(RiddlePanelTest, APlantedAnswerRaisesOneBubbleAndAToastLeavesIt) {
  SetLevel(4);  // three cleared: Pip's line
  auto d = RiddlePanel::Open(R(1));
  // The planted answer takes its own path: the deny sound plays as for other wrong answers, but a
  // speech bubble replaces the toast.
  Press(AnswerFor(d, "Tears"));
  Node* bubble = At(d, "Taunt");
  ASSERT_NE(bubble, nullptr);
  EXPECT_TRUE(bubble->ActiveSelf());
  EXPECT_EQ(bubble->anchoredPosition, (Vector2{0, -250}));
  EXPECT_EQ(bubble->sizeDelta, (Vector2{900, 250}));
  ::Label* text = bubble->Find("Text")->GetComponent<::Label>();
  EXPECT_EQ(text->text, "That one smelled of wax!");
  EXPECT_EQ(text->fontStyle, FontStyle::Normal);
  Node* tag = bubble->Find("Ribbon");
  EXPECT_TRUE(tag->ActiveSelf());
  EXPECT_EQ(Ui::RibbonText(tag)->text, "Pip");
  EXPECT_EQ(tag->localScale.x, 0.8f);
  EXPECT_TRUE(ToastTexts().empty());
  EXPECT_EQ(Playing("deny").size(), 1u);

  // The next taunt threshold: the bubble stays one, its text and speaker change.
  Run(1);
  // Five levels are now cleared, which passes the threshold of 4, where three only reached 0. The
  // dialog is still the same one, so the taunt is chosen at the press and not at opening.
  SetLevel(6);
  Press(AnswerFor(d, "Tears"));
  int bubbles = 0;
  for (const auto& c : d->Body()->Children()) bubbles += c->name == "Taunt" ? 1 : 0;
  EXPECT_EQ(bubbles, 1);
  // The label and ribbon were looked up before the second press. Reading the new words through
  // them shows that the bubble is updated in place.
  EXPECT_EQ(text->text, "Did you like my little gift?");
  EXPECT_EQ(Ui::RibbonText(tag)->text, "Morwen");

  // An unplanted wrong answer toasts and leaves the bubble up.
  Press(AnswerFor(d, "Rain"));
  EXPECT_TRUE(bubble->ActiveSelf());
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"Not quite. Read the clues again!"}));
}

// Builds a bubble without a dialog and reuses it for all cases, so each Show has to undo what the
// one before left behind: the ribbon returns after being hidden, and italics go back to normal.
TEST_F(RiddlePanelTest, TheBubbleNamesItsSpeaker) {
  Node* host = Ui::Rect("Host", layer);
  RiddlePanel::TauntBubble bubble(host);
  struct Case {
    const char* who;
    bool shown;
    const char* name;
    bool italic;
  };
  // A speaker may be given by id or by slot, so "ada" and "lady" both read Ada. "pip" gets a name
  // without being in the character list, while an empty or unknown speaker is shown as narration,
  // in italics and without a ribbon.
  const Case cases[] = {{"pip", true, "Pip", false},
                        {"", false, "", true},
                        {"stranger", false, "", true},
                        {"ada", true, "Ada", false},
                        {"lady", true, "Ada", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    Story::Line line;
    line.who = c.who;
    line.text = std::string("Said by ") + c.who;
    bubble.Show(line);
    EXPECT_TRUE(bubble.root.Get()->ActiveSelf());
    EXPECT_EQ(bubble.tag.Get()->ActiveSelf(), c.shown);
    // The ribbon's text is checked only while it is visible; a hidden one may still hold an
    // earlier name.
    if (c.shown) {
      EXPECT_EQ(Ui::RibbonText(bubble.tag.Get())->text, c.name);
    }
    EXPECT_EQ(bubble.text.Get()->text, line.text);
    EXPECT_EQ(bubble.text.Get()->fontStyle, c.italic ? FontStyle::Italic : FontStyle::Normal);
  }
  bubble.Hide();
  EXPECT_FALSE(bubble.root.Get()->ActiveSelf());
}

// ---- The right answer ----

TEST_F(RiddlePanelTest, TheRightAnswerOpensTheDoorAfterAnUnscaledPause) {
  SetLevel(4);
  std::vector<std::string> reasons;
  // The callback holds a reference to the local list, so it has to be unsubscribed before the test
  // ends; a later save would otherwise write to a list that is gone.
  const auto token = SaveManager::Saved.Subscribe([&](const std::string& r) { reasons.push_back(r); });
  auto d = RiddlePanel::Open(R(1));
  Press(AnswerFor(d, "Tears"));  // a taunt first
  Node* paint = AnswerFor(d, "Paint");
  Press(paint);

  // Solved, saved and on disk straight after the press, before the pause. Leaving during the
  // reveal therefore loses nothing.
  EXPECT_EQ(SaveManager::Data().riddlesSolved, (std::vector<int32_t>{1}));
  EXPECT_EQ(reasons, (std::vector<std::string>{"riddle"}));
  EXPECT_NE(SavedFile(dir).find("\"riddlesSolved\":[1]"), std::string::npos);
  EXPECT_EQ(paint->GetComponent<ButtonShape>()->Accent(), Theme::Go);
  // The bubble is hidden, not removed, so it can still be found by its path.
  EXPECT_FALSE(At(d, "Taunt")->ActiveSelf());
  EXPECT_EQ(Playing("reveal").size(), 1u);
  // 36 pieces of confetti (some of them little stars) and 10 burst stars.
  EXPECT_EQ(Pieces("Confetti").size() + Pieces("Star").size(), 46u);
  // The frame was dismissable when it opened. The right answer locks it, so that it cannot be
  // closed from under the reveal.
  EXPECT_FALSE(frames[0].dismissable);

  // Done: further presses do nothing.
  Press(AnswerFor(d, "Rain"));
  EXPECT_TRUE(ToastTexts().empty());

  // The pause runs on real time, also when the game's clock stands still.
  Time::timeScale = 0;
  // Brackets the pause: after 0.85 seconds the answers are still up, and after 0.95 the button has
  // replaced them. With the time scale at 0, a pause on scaled time would not end at all.
  Run(0.85f);
  EXPECT_EQ(At(d, "Answers/OpenDoor"), nullptr);
  EXPECT_NE(At(d, "Answers/Answer0"), nullptr);
  Run(0.1f);
  // The scale is global and has to be restored, or scaled animations would stand still from here
  // on.
  Time::timeScale = 1;
  Node* open = At(d, "Answers/OpenDoor");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(At(d, "Answers/Answer0"), nullptr);
  EXPECT_EQ(ButtonText(open), "Open the Door!");
  EXPECT_EQ(open->anchorMin, (Vector2{0.5f, 0}));
  EXPECT_EQ(open->anchoredPosition, (Vector2{0, 70}));
  EXPECT_EQ(open->sizeDelta, (Vector2{620, 150}));
  EXPECT_EQ(open->GetComponent<ButtonShape>()->Accent(), Theme::Go);
  EXPECT_TRUE(open->GetComponent<PressFeedback>()->Breathing);
  EXPECT_EQ(Ui::RibbonText(At(d, "Answers/Ribbon"))->text, "PAINT");
  EXPECT_EQ(At(d, "Answers/Ribbon")->anchoredPosition, (Vector2{0, -70}));
  // Riddle 1 has two solved lines and only the first is shown.
  EXPECT_EQ(LabelAt(d, "Answers/SolvedText")->text, "You see it!");
  EXPECT_TRUE(handedOver.empty());

  // Open the Door! closes the dialog and hands the riddle over, once.
  Run(0.4f);
  ::Button* button = open->GetComponent<::Button>();
  TapAt({540, 350});         // body top 1740, area centre 1200 below, its bottom 260 lower, then 70 up
  button->onClick.Raise();  // a second press while the dialog closes
  // The tap and the direct raise both reach the handler, but only the first may count; a second
  // hand-over would start the next step twice.
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(handedOver, (std::vector<const Story::Riddle*>{R(1)}));
  EXPECT_EQ(SaveManager::Data().riddlesSolved, (std::vector<int32_t>{1}));
  SaveManager::Saved.Unsubscribe(token);
}

TEST_F(RiddlePanelTest, ADialogGoneDuringThePauseIsLeftAlone) {
  SetLevel(4);
  auto d = RiddlePanel::Open(R(1));
  Press(AnswerFor(d, "Paint"));
  // Removes the dialog while the pause is still pending. The 1.2 seconds below outlast it, so the
  // delayed step does run into the missing dialog.
  Node::Destroy(d->root.Get());
  Run(1.2f);
  EXPECT_TRUE(handedOver.empty());
  // The solution was stored at the press, so it survives although the door was not handed over.
  EXPECT_EQ(SaveManager::Data().riddlesSolved, (std::vector<int32_t>{1}));
}

TEST_F(RiddlePanelTest, SolvingTwiceKeepsOneEntryAndStillSaves) {
  SetLevel(4);
  SaveManager::Data().riddlesSolved = {1};
  int saves = 0;
  const auto token = SaveManager::Saved.Subscribe([&](const std::string&) { ++saves; });
  Node* area = Ui::Rect("Answers", layer);
  // Called directly without a dialog, with the answer area also standing in for the pressed
  // button. The id is already in the list and must not be added again, yet listeners still hear of
  // one save.
  RiddlePanel::Solve(nullptr, area, R(1), area);
  EXPECT_EQ(SaveManager::Data().riddlesSolved, (std::vector<int32_t>{1}));
  EXPECT_EQ(saves, 1);
  SaveManager::Saved.Unsubscribe(token);
}

TEST_F(RiddlePanelTest, WithoutAFrameNothingOpens) {
  // Dialogs are made through this hook. Without it both the panel and the journal return null, so
  // callers have to check the result.
  RiddlePanel::OpenDialog = nullptr;
  SetLevel(4);
  EXPECT_EQ(RiddlePanel::Open(R(1)), nullptr);
  EXPECT_EQ(RiddlePanel::Open(nullptr), nullptr);
  EXPECT_EQ(RiddlePanel::Journal(), nullptr);
}

// ---- Journal ----

TEST_F(RiddlePanelTest, TheJournalHidesRiddlesAheadOfThePlayer) {
  SetLevel(1);  // riddle 1 revealed (its first level is reached), 3 and 4 ahead
  auto d = RiddlePanel::Journal();
  ASSERT_TRUE(d);
  EXPECT_EQ(frames[0].title, "Riddle Journal");
  EXPECT_EQ(frames[0].accent, Theme::Candle);
  EXPECT_EQ(frames[0].size, (Vector2{1000, 1640}));
  EXPECT_EQ(d->root.Get()->name, "Journal");
  EXPECT_EQ(LabelAt(d, "Header")->text, "Doors opened 0 / 3");

  Node* content = At(d, "Pages/Viewport/Content");
  ASSERT_NE(content, nullptr);
  // An open page is 250 high plus 64 per clue, here 442. A hidden page is a flat 130, so its
  // height does not betray the number of clues.
  const float first = 64 * 3 + 250;
  EXPECT_EQ(content->sizeDelta.y, first + 20 + 130 + 20 + 130 + 20);
  struct Page {
    int id;
    float top, height;
    const char* title;
  };
  // Pages are stacked with gaps of 20: page 3 starts at 442 + 20 = 462, and page 4 at 462 + 130 +
  // 20 = 612, written as first + 170.
  const Page pages[] = {{1, 0, first, "1.  The Gallery"}, {3, first + 20, 130, "???"}, {4, first + 170, 130, "???"}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.id);
    Node* page = content->Find("Page" + std::to_string(p.id));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->sizeDelta, (Vector2{900, p.height}));
    // The position is the page's centre: page 3 lies at -(462 + 65) = -527.
    EXPECT_EQ(page->anchoredPosition.y, -(p.top + p.height / 2));
    EXPECT_EQ(page->Find("Title")->GetComponent<::Label>()->text, p.title);
    const bool hidden = std::string(p.title) == "???";
    EXPECT_EQ(page->Find("Lock") != nullptr, hidden);
    EXPECT_EQ(page->Find("Inscription") != nullptr, !hidden);
  }
  // The first page's clues: lit ones read, the others say where they are earned.
  std::vector<std::string> clues;
  for (const auto& c : content->Find("Page1")->Children())
    if (c->name == "Clue") clues.push_back(c->GetComponent<::Label>()->text);
  // Standing on level 1 does not light its clue, since the level has to be cleared. Level 0 counts
  // as cleared from the start.
  EXPECT_EQ(clues, (std::vector<std::string>{"\xE2\x80\xA2 Brushes everywhere.", "\xE2\x80\xA2 (Level 1)",
                                             "\xE2\x80\xA2 (Level 3)"}));
  // No riddle pending; the first revealed unsolved page is the first: the view opens at the top.
  EXPECT_EQ(At(d, "Pages")->GetComponent<ScrollView>()->ContentOffset(), 0);
}

TEST_F(RiddlePanelTest, ALitClueRevealsAPageAheadOfThePlayer) {
  // The riddle's first level is 5 and the player is at 1, so only the clue for level 0 can reveal
  // the page.
  Story::UseJson(std::string(R"({"riddles":[
    {"id":1,"levels":[5,6],"text":"T","answer":"A","options":["A"],"clues":[{"level":0,"text":"Early."}]}]})"));
  SetLevel(1);
  EXPECT_TRUE(RiddlePanel::Revealed(Story::Riddles()[0]));
  auto d = RiddlePanel::Journal();
  EXPECT_EQ(At(d, "Pages/Viewport/Content/Page1/Title")->GetComponent<::Label>()->text, "1.  Riddle 1");
}

TEST_F(RiddlePanelTest, TheJournalOpensAtThePendingRiddle) {
  // Levels 1 to 9 are cleared. That completes riddle 3's chapter, while riddle 4 waits for level
  // 12.
  SetLevel(10);  // riddle 1 solved, riddle 3 pending, riddle 4 hidden
  SaveManager::Data().riddlesSolved = {1};
  auto d = RiddlePanel::Journal();
  EXPECT_EQ(LabelAt(d, "Header")->text, "Doors opened 1 / 3");
  Node* content = At(d, "Pages/Viewport/Content");
  // A page grows by 90 for its bottom row, which holds the answer once solved or the button while
  // pending: 532 for page 1 and 468 for page 3.
  const float h1 = 64 * 3 + 250 + 90, h3 = 64 * 2 + 250 + 90;
  EXPECT_EQ(content->sizeDelta.y, h1 + 20 + h3 + 20 + 130 + 20);
  Node* page1 = content->Find("Page1");
  ASSERT_NE(page1->Find("Key"), nullptr);
  ::Label* answer = page1->Find("Answer")->GetComponent<::Label>();
  EXPECT_EQ(answer->text, "Answer: Paint");
  EXPECT_EQ(answer->GetNode()->anchoredPosition.y, -64 * 3 - 266);
  EXPECT_EQ(answer->color, Theme::GoSet.Light);
  Node* button = content->Find("Page3/AnswerRiddle");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(ButtonText(button), "Answer it!");
  EXPECT_EQ(button->anchoredPosition.y, -64 * 2 - 266);
  EXPECT_EQ(button->sizeDelta, (Vector2{400, 110}));
  EXPECT_TRUE(button->GetComponent<PressFeedback>()->Breathing);
  EXPECT_EQ(content->Find("Page1/AnswerRiddle"), nullptr);
  // Page 3 starts at 532 + 20 = 552, and the view stops 20 above it, at 532.
  const float offset = h1 + 20 - 20;
  EXPECT_EQ(RiddlePanel::JournalOffset(), offset);
  EXPECT_EQ(At(d, "Pages")->GetComponent<ScrollView>()->ContentOffset(), offset);

  // Answer it! closes the journal and opens the door of that riddle.
  ::Button* press = button->GetComponent<::Button>();
  // The button is fetched beforehand and raised twice, to show that a second press neither closes
  // again nor opens a third frame.
  press->onClick.Raise();
  press->onClick.Raise();  // while the journal closes
  EXPECT_EQ(closes, 1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].title, "Riddle 3");
}

TEST_F(RiddlePanelTest, TheJournalOpensAtTheFirstRevealedUnsolvedPage) {
  SetLevel(8);  // riddle 1 is pending no more (solved); riddle 3 reached but not cleared
  SaveManager::Data().riddlesSolved = {1};
  EXPECT_EQ(Story::PendingRiddle(), nullptr);
  // Same offset as with a pending riddle, but by the second choice: level 9 is not cleared, so
  // nothing is pending and the first page that is revealed and unsolved is used.
  EXPECT_EQ(RiddlePanel::JournalOffset(), 64 * 3 + 250 + 90 + 20 - 20);
  // Everything solved: nothing to point at, the top.
  SetLevel(51);
  SaveManager::Data().riddlesSolved = {1, 3, 4};
  EXPECT_EQ(RiddlePanel::JournalOffset(), 0);
}

TEST_F(RiddlePanelTest, AJournalWithoutRiddlesSaysSo) {
  // A script without riddles. The count reads 0 / 0, and the message takes the place of the
  // scrolling pages instead of joining them.
  Story::UseJson(std::string(R"({"characters":[]})"));
  auto d = RiddlePanel::Journal();
  EXPECT_EQ(LabelAt(d, "Header")->text, "Doors opened 0 / 0");
  EXPECT_EQ(LabelAt(d, "Pages/Empty")->text, "No riddles in this script yet.");
  EXPECT_EQ(At(d, "Pages")->Children().size(), 1u);
}

// ---- Frames to look at ----

TEST_F(RiddlePanelTest, RendersTheDoorWithASealAndTheJournal) {
  SetLevel(38);
  SaveManager::Data().riddlesSolved = {1};
  auto d = RiddlePanel::Open(R(3));
  Press(AnswerFor(d, "A jailer"));
  // Lets the shake and the bubble settle before the picture is taken.
  Run(1);
  std::string error;
  ASSERT_TRUE(Headless::Screenshot("riddle_door.png", error)) << error;
  Press(AnswerFor(d, "A piano"));
  // Longer than the reveal pause, so the picture shows the opened door and not the answers.
  Run(1.5f);
  ASSERT_TRUE(Headless::Screenshot("riddle_open.png", error)) << error;
  d->Close();
  Run(0.1f);
  SetLevel(2);
  // Riddle 1 has to be unsolved again, or the opened view would appear in place of the locked one.
  SaveManager::Data().riddlesSolved.clear();
  auto locked = RiddlePanel::Open(R(1));
  Run(1);
  ASSERT_TRUE(Headless::Screenshot("riddle_locked.png", error)) << error;
  locked->Close();
  Run(0.1f);
  SetLevel(10);
  SaveManager::Data().riddlesSolved = {1};
  auto j = RiddlePanel::Journal();
  Run(1);
  ASSERT_TRUE(Headless::Screenshot("riddle_journal.png", error)) << error;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(Headless::Render(rgba, error)) << error;
  // One frame of 540 by 960 pixels at four bytes each, 2073600 bytes in all.
  ASSERT_EQ(rgba.size(), 540u * 960u * 4u);
  j->Close();
  Run(0.1f);

  // A shipped door with six clues, late in the game: sealed decoy, Pip's or the villain's taunt.
  Story::Reset();
  const Story::Riddle* shipped = nullptr;
  // Picks the riddle with the most clues, the tightest layout. The strict comparison keeps the
  // first one on a tie.
  for (const auto& r : Story::Riddles())
    if (!shipped || r.clues.size() > shipped->clues.size()) shipped = &r;
  ASSERT_NE(shipped, nullptr);
  // Has to satisfy two conditions: past the riddle's last level, so that answers are offered, and
  // at least 38, so that 37 levels are cleared and the seal shows. A last level of 12 gives 38, a
  // last level of 50 gives 51.
  SetLevel(std::max(shipped->Last() + 1, 38));
  auto s = RiddlePanel::Open(shipped);
  // Presses the sealed answer wherever the shuffle put it. A planted answer is a wrong one, so the
  // buttons stay and the loop can go on.
  for (int i = 0; i < 4; ++i)
    if (Node* b = At(s, "Answers/Answer" + std::to_string(i)); b && b->Find("Face/Planted")) Press(b);
  Run(1);
  ASSERT_TRUE(Headless::Screenshot("riddle_shipped.png", error)) << error;
  s->Close();
  Run(0.1f);
  RiddlePanel::Journal();
  Run(1);
  ASSERT_TRUE(Headless::Screenshot("riddle_shipped_journal.png", error)) << error;
}

}  // namespace
