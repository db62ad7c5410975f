// The dialogue screen: chapter card, typewriter and taps, speakers and portrait keys, choices
// with trust, skip, portrait slides, and a rendered frame with a choice over a live portrait.
#include <memory>

#include "StoryWorld.h"
#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "look/Theme.h"
#include "story/screen/StoryScreen.h"

namespace {

using Line = Story::Line;

// A blank who makes a line of narration, and "base" is the resting face. With art left out the
// line asks for no picture of its own, so the current portrait can stay.
Line Say(std::string who, std::string text, std::string face = "base", std::optional<std::string> art = std::nullopt) {
  Line l;
  l.who = std::move(who);
  l.text = std::move(text);
  l.face = std::move(face);
  l.art = std::move(art);
  return l;
}

// Builds one answer. The trust amount goes to whoever `to` names; "both", a cast id and "nobody"
// are used below. A reply is a line the screen plays right after the answer is taken.
Story::Option Answer(std::string text, int trust, std::optional<std::string> to = std::nullopt,
                     std::optional<Line> reply = std::nullopt) {
  Story::Option o;
  o.text = std::move(text);
  o.trust = trust;
  o.to = std::move(to);
  // The reply is copied into a shared const line. Without one the option's reply is left as it was
  // built, and the script goes straight on.
  if (reply) o.reply = std::make_shared<const Line>(*reply);
  return o;
}

// A choice point has no speaker or text of its own. An empty option list still makes the line a
// choice point, which is how the test of a choice without answers builds its script.
Line Choice(std::vector<Story::Option> options) {
  Line l;
  l.choice = std::move(options);
  return l;
}

// The three phases add up to 2.2 s. The other 0.05 s is three frames at 60 a second, so the first
// line is already showing, and typing, when a run of this length ends.
constexpr float CardTime = 2.25f;  // fade in 0.4, hold 1.4, fade out 0.4, and a frame

// Puts real screens on the headless canvas and drives them by frames and taps, while the tests
// read the screen's own fields to see where it stands. One fixture may show several screens in
// turn.
class StoryScreenTest : public StoryWorld {
 protected:
  StoryScreen* Show(std::vector<Line> lines, int level = 1, bool levelPicture = true) {
    // The new screen is added beside any earlier one, which stays until its node is destroyed.
    // `story` moves to the newest, so Find, Body and PortraitNode answer for that one.
    Node* n = Ui::Rect("Story", screen);
    n->Stretch();
    StoryScreen* s = n->AddComponent<StoryScreen>();
    // The done callback counts its calls, so a test can tell a scene that ended once from one that
    // ended twice.
    s->Play(std::move(lines), level, "Chapter One", "The gallery", [this] { ++doneCalls; }, levelPicture);
    story = s;
    return s;
  }
  StoryScreen* ShowPastCard(std::vector<Line> lines, int level = 1, bool levelPicture = true) {
    StoryScreen* s = Show(std::move(lines), level, levelPicture);
    Run(CardTime);
    return s;
  }
  // Canvas units from the bottom-left corner: the middle of the 1080 width, low on the dialogue
  // box. With two answers the panel spans 650 - 210 = 440 to 860, so a tap at 330 passes beneath
  // it.
  void TapBox() { TapAt({540, 330}); }
  Node* Find(const std::string& path) const { return story->GetNode()->Find(path); }
  ::Label* Body() const { return story->body.Get(); }
  // Null while there is no portrait. Ask again after a line moves on, because a change of picture
  // brings a new node and the old one is destroyed once it has slid out.
  Node* PortraitNode() const { return story->portrait.Get() ? story->portrait.Get()->GetNode() : nullptr; }
  // Types the current line to its end.
  void TypeOut() { Run(3); }

  // A plain pointer to the screen last shown. It dangles once that screen's node is destroyed, so
  // the helpers that read it must wait for the next Show.
  StoryScreen* story = nullptr;
  // Counts over the whole test, across the screens it shows; it is not set back by Show.
  int doneCalls = 0;
};

TEST(StoryScreenLength, CountsUtf16UnitsWithTags) {
  EXPECT_EQ(StoryScreen::TypeLength(""), 0);
  EXPECT_EQ(StoryScreen::TypeLength("Hello"), 5);
  // Tags count in full: 3 for <i>, 2 for the text and 4 for </i> make 9.
  EXPECT_EQ(StoryScreen::TypeLength("<i>Hi</i>"), 9);
  EXPECT_EQ(StoryScreen::TypeLength("caf\xC3\xA9"), 4);          // é: one unit
  // The crescent takes three bytes but one unit, then a space and four letters give 6. A hex
  // escape runs on while hex digits follow, so text beginning with one of those right after the
  // escape needs a split literal.
  EXPECT_EQ(StoryScreen::TypeLength("\xE2\x98\xBE moon"), 6);    // ☾: one unit
  EXPECT_EQ(StoryScreen::TypeLength("\xF0\x9F\x8C\x99!"), 3);    // 🌙: a surrogate pair
}

TEST_F(StoryScreenTest, TheChapterCardComesFirstAndTapsWait) {
  StoryScreen* s = Show({Say("", "Rain on the roof.")});
  Node* card = Find("Safe/Card");
  ASSERT_TRUE(card);
  EXPECT_EQ(Find("Safe/Card/Band/Title")->GetComponent<::Label>()->text, "Chapter One");
  EXPECT_EQ(Find("Safe/Card/Band/Subtitle")->GetComponent<::Label>()->text, "The gallery");
  // Read before a frame has run: the card starts clear and the dialogue box is hidden beneath it.
  EXPECT_FLOAT_EQ(card->GetComponent<CanvasGroup>()->alpha, 0);
  EXPECT_FALSE(s->box.Get()->ActiveSelf());
  Headless::Step(1);
  ASSERT_EQ(Playing("reveal").size(), 1u);
  EXPECT_FLOAT_EQ(Playing("reveal")[0]->Pitch(), 0.9f);
  EXPECT_FLOAT_EQ(Playing("reveal")[0]->Volume(), 0.6f);

  Run(1.0f);
  EXPECT_FLOAT_EQ(card->GetComponent<CanvasGroup>()->alpha, 1);  // holding
  TapBox();
  // An index of -1 means no line has begun. The tap on the card neither starts the script nor cuts
  // the card short.
  EXPECT_EQ(s->index, -1);
  Run(CardTime - 1.0f);
  EXPECT_FALSE(Find("Safe/Card"));
  EXPECT_TRUE(s->box.Get()->ActiveSelf());
  EXPECT_EQ(s->index, 0);
  EXPECT_TRUE(s->typing);
}

TEST_F(StoryScreenTest, AnEmptyScriptEndsAfterTheCard) {
  StoryScreen* s = Show({});
  // One second falls inside the card, so even a scene with nothing to say holds back its done call
  // until the card is over.
  Run(1);
  EXPECT_EQ(doneCalls, 0);
  Run(CardTime);
  EXPECT_EQ(doneCalls, 1);
  EXPECT_TRUE(s->finished);
  EXPECT_EQ(Body()->text, "");
  TapBox();
  // Both ways of moving on, a tap and a direct call, must leave a finished scene alone and not
  // report its end again.
  s->Next();
  EXPECT_EQ(doneCalls, 1);
}

TEST_F(StoryScreenTest, TheTypewriterRunsAtFortyFiveAndClicks) {
  StoryScreen* s = Show({Say("ada", "<i>Who</i> wakes me from my long sleep?"), Say("ada", "Next.")});
  while (s->index < 0) Headless::Step(1);
  // Taken on the frame the line begins, since the typewriter counts from this time and not from
  // the end of a fixed wait.
  const float start = s->typeStart;
  Headless::Step(1);
  ASSERT_EQ(Playing("click").size(), 1u);  // visible 0 on the first frame
  EXPECT_FLOAT_EQ(Playing("click")[0]->Pitch(), 2.2f);
  EXPECT_FLOAT_EQ(Playing("click")[0]->Volume(), 0.12f);
  EXPECT_FALSE(s->tapHint.Get()->GetNode()->ActiveSelf());
  Run(0.5f);
  // Time since the start times 45, cut to a whole number. After these 31 frames that is 31 / 60 x
  // 45 = 23.25, so 23 units show.
  EXPECT_EQ(Body()->maxVisibleCharacters, static_cast<int>((Time::time - start) * 45));
  EXPECT_TRUE(s->typing);
  // Runs to the raw length, tags included: 39 units, reached after 0.867 s.
  Headless::Step(20);  // 51 frames: 38
  EXPECT_EQ(Body()->maxVisibleCharacters, 38);
  EXPECT_TRUE(s->typing);
  // Frame 52 would land on exactly 39.0, where float rounding could fall to either side. Going
  // from 51 (38.25) to 53 (39.75) keeps the check clear of that edge.
  Headless::Step(2);  // 53 frames: 39
  EXPECT_FALSE(s->typing);
  EXPECT_EQ(Body()->maxVisibleCharacters, 39);
  EXPECT_TRUE(s->tapHint.Get()->GetNode()->ActiveSelf());
}

TEST_F(StoryScreenTest, AFirstTapCompletesTheLineASecondMovesOn) {
  StoryScreen* s = ShowPastCard({Say("ada", "A long line that takes a while to type out in full."), Say("bran", "Hm.")});
  // The line has 51 units and needs about 1.13 s, so the tap after 0.2 s surely lands while it is
  // still typing.
  Run(0.2f);
  TapBox();
  EXPECT_FALSE(s->typing);
  // A tap uncovers the line with a count beyond its length, whereas a line left to type by itself
  // stops at its own length, as in the test above.
  EXPECT_EQ(Body()->maxVisibleCharacters, 9999);
  EXPECT_TRUE(s->tapHint.Get()->GetNode()->ActiveSelf());
  EXPECT_EQ(s->index, 0);
  TapBox();
  EXPECT_EQ(s->index, 1);
  EXPECT_EQ(Body()->text, "Hm.");
  EXPECT_TRUE(s->typing);
  TypeOut();
  TapBox();
  EXPECT_EQ(doneCalls, 1);
}

TEST_F(StoryScreenTest, SpeakersNameTheRibbonAndStyleTheBody) {
  StoryScreen* s = ShowPastCard({Say("", "The hall is cold."), Say("ada", "Hello."), Say("you", "Hi."),
                                 Say("pip", "Squeak!"), Say("stranger", "Who?")});
  Node* tag = s->nameTag.Get();
  // One row for each line of the script. The colour is compared just where a ribbon shows, so in
  // the two narration rows it is a filler. "you" and "pip" have ribbons although the script's cast
  // does not list them.
  struct Expect {
    bool ribbon;
    const char* name;
    Color colour;
    bool italic;
  } expect[] = {{false, "", Theme::Ink, true},
                {true, "Ada", Theme::RubySet.Base, false},
                {true, "You", Theme::RoyalSet.Dark, false},
                {true, "Pip", Theme::RoyalSet.Base, false},
                {false, "", Theme::Ink, true}};  // names nobody: narration
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(s->index, i);
    EXPECT_EQ(tag->ActiveSelf(), expect[i].ribbon) << i;
    if (expect[i].ribbon) {
      EXPECT_EQ(s->nameText.Get()->text, expect[i].name);
      const Color face = tag->Find("Band/Face")->GetComponent<Image>()->color;
      // The ribbon is not painted in the speaker's raw colour: that is first made legible and then
      // turned into a colour set, whose base is compared here by its red channel.
      EXPECT_NEAR(face.r, Theme::SetOf(Theme::Legible(expect[i].colour)).Base.r, 1e-4) << i;
    }
    EXPECT_EQ(Body()->fontStyle == FontStyle::Italic, expect[i].italic) << i;
    EXPECT_EQ(Body()->color, expect[i].italic ? Theme::RoyalSet.Dark : Theme::Ink) << i;
    // With the line typed out, one tap is enough to move on. A tap during typing would merely
    // complete the line and leave the index a step behind.
    TypeOut();
    TapBox();
  }
  EXPECT_EQ(doneCalls, 1);
}

TEST_F(StoryScreenTest, PortraitKeysFollowTheCastAndTheirLevels) {
  StoryScreen* s = Show({}, 1);
  // The keys follow from the levels in StoryWorld's script. "level" means the scene's own picture,
  // a bare name a picture already met, and "sil:" a silhouette. Ada at level 2 has been seen in
  // level 1, but shared with Bran; her solo level is 3, so she is still a silhouette.
  struct Case {
    int level;
    const char* id;
    const char* key;
  } cases[] = {
      {1, "ada", "level"},          // featured in the scene's level
      {1, "cora", "sil:fx_wide"},   // her only level comes later: silhouette of it
      {3, "cora", "fx_wide"},       // already met
      {1, "dora", "sil:p_dora"},
      {1, "eli", "sil:ghost_o1"},   // in no level at all
      {2, "ada", "sil:fx_lady"},    // no solo level yet: the first solo one, still to come
      {3, "bran", "fx_lady"},       // never solo: the last level he was in
  };
  for (const Case& c : cases) {
    // The level is set straight on the screen, so one screen serves for the whole table without
    // replaying a scene.
    s->level = c.level;
    EXPECT_EQ(s->PortraitKey(Story::IndexOf(c.id)), c.key) << c.level << " " << c.id;
  }
}

TEST_F(StoryScreenTest, PortraitsFollowTheLines) {
  StoryScreen* s = ShowPastCard({Say("ada", "I am painted.", "talk"), Say("", "She sighs."),
                                 Say("", "The gate.", "base", "scene_gate"), Say("cora", "Soup?"),
                                 Say("pip", "Me next!")});
  EXPECT_EQ(s->portraitChar, "level");
  EXPECT_EQ(PortraitNode()->name, "Portrait fx_lady");
  EXPECT_EQ(s->portrait.Get()->face, "talk");
  // The pair of taps recurs below: the first completes a line still typing, the second moves on.
  // On a line already typed out the same pair would pass two lines.
  TapBox(), TapBox();
  EXPECT_EQ(s->portraitChar, "level");  // narration keeps the portrait
  // The picture stays but the face is the new line's, so Ada's "talk" does not linger into the
  // narration.
  EXPECT_EQ(s->portrait.Get()->face, "base");
  TapBox(), TapBox();
  EXPECT_EQ(s->portraitChar, "art:scene_gate");
  EXPECT_EQ(PortraitNode()->name, "Scene scene_gate");
  EXPECT_EQ(s->sceneArt, "scene_gate");
  TapBox(), TapBox();
  // The scene is at level 1 and Cora first appears in level 2, so she shows as a silhouette of
  // that level's picture.
  EXPECT_EQ(s->portraitChar, "sil:fx_wide");
  EXPECT_TRUE(s->portrait.Get()->silhouette);
  EXPECT_EQ(s->portrait.Get()->baseImg.Get()->color, Theme::Outline);
  TapBox(), TapBox();
  EXPECT_EQ(s->portraitChar, "art:pip");  // the art "pip" exists
}

TEST_F(StoryScreenTest, TheFirstPictureFallsBackToSceneArtTheLevelOrAnEmptyScene) {
  // Each script is played to its last line before its key is checked. "art:" with no name after it
  // stands for the empty scene. In the last row a line by "you" leaves the storm picture in place.
  struct Case {
    std::vector<Line> lines;
    bool levelPicture;
    const char* key;
  } cases[] = {
      {{Say("", "Quiet.")}, true, "level"},
      {{Say("", "Quiet.")}, false, "art:"},
      {{Say("", "Rain.", "base", "scene_storm"), Say("you", "Brr.")}, true, "art:scene_storm"},
  };
  for (Case& c : cases) {
    StoryScreen* s = ShowPastCard(c.lines, 1, c.levelPicture);
    while (s->index + 1 < static_cast<int>(s->lines.size())) TapBox(), TapBox();
    EXPECT_EQ(s->portraitChar, c.key);
    // Removed at once, so the next case starts without the previous screen beneath it.
    Node::DestroyImmediate(s->GetNode());
  }
  // No "pip" art: Pip keeps the empty scene.
  Ui::LoadSprite = [](const std::string&) { return Ui::SpritePtr(); };
  Ui::Reset();
  StoryScreen* s = ShowPastCard({Say("pip", "Hello!")}, 1, false);
  EXPECT_EQ(s->portraitChar, "art:");
  EXPECT_EQ(PortraitNode()->name, "Scene empty");
}

TEST_F(StoryScreenTest, ANewPortraitSlidesInAsTheOldOneLeaves) {
  StoryScreen* s = ShowPastCard({Say("ada", "Me."), Say("cora", "Now me.")});
  // Long enough for the first portrait's own slide to finish, so it rests at 0 before the change.
  Run(0.4f);
  Node* first = PortraitNode();
  EXPECT_FLOAT_EQ(first->anchoredPosition.x, 0);
  // The plain pointer cannot be asked about a destroyed node; the Ref can, and it tells further
  // down that the old portrait is gone.
  Ref<Node> old = first;
  TapBox(), TapBox();
  Node* second = PortraitNode();
  ASSERT_NE(first, second);
  EXPECT_FLOAT_EQ(second->anchoredPosition.x, 1400);
  // Part-way through the slide both portraits are on the stage, the old one moving left and the
  // new one still right of its place. At 0.4 s in total the old node has been destroyed.
  Run(0.15f);
  EXPECT_LT(first->anchoredPosition.x, -100);
  EXPECT_GT(second->anchoredPosition.x, 0);
  Run(0.25f);
  EXPECT_FALSE(old.Alive());
  EXPECT_FLOAT_EQ(second->anchoredPosition.x, 0);
  EXPECT_EQ(s->stage.Get()->ChildCount(), 1);
}

TEST_F(StoryScreenTest, AChoiceWithTrustToastsChimesFliesCandlesAndReplies) {
  StoryScreen* s = ShowPastCard({Say("ada", "Who is there?"),
                                 Choice({Answer("Both of you!", 2, "both", Say("bran", "Us?")), Answer("Nobody.", 0)}),
                                 Say("ada", "Well then.")});
  TypeOut();
  TapBox();
  ASSERT_TRUE(s->choosing);
  Node* panel = Find("Safe/Choices");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->anchoredPosition, (Vector2{0, 650}));
  EXPECT_EQ(panel->sizeDelta, (Vector2{980, 420}));
  EXPECT_FALSE(s->nameTag.Get()->ActiveSelf());
  EXPECT_EQ(Body()->text, "<i>What do you say?</i>");
  Node* first = panel->Find("Choice0");
  Node* second = panel->Find("Choice1");
  ASSERT_TRUE(first && second);
  // The accent follows the trust at stake: ruby for the answer that gains 2, violet for the one
  // that changes nothing.
  EXPECT_EQ(first->GetComponent<ButtonShape>()->accent, Theme::Ruby);
  EXPECT_EQ(second->GetComponent<ButtonShape>()->accent, Theme::Violet);
  // The first answer's centre lies 70 below the panel's top and the second 150 further down, which
  // gives -220.
  EXPECT_EQ(second->anchoredPosition, (Vector2{0, -220}));
  EXPECT_FLOAT_EQ(first->localScale.x, 0.8f);
  Run(0.4f);
  EXPECT_FLOAT_EQ(first->localScale.x, 1);

  // Taps and skip wait for an answer.
  TapBox();
  // While the question is open neither the tap nor the skip may move the script, or the player
  // could pass it without an answer.
  s->SkipAhead();
  EXPECT_EQ(s->index, 1);
  EXPECT_TRUE(s->choosing);

  TapAt({540, 650 + 210 - 70});  // Choice0's centre: the panel's top less 70
  EXPECT_FALSE(s->choosing);
  // "both" gives the full 2 to each of the two characters; the amount is not shared out between
  // them.
  EXPECT_EQ(SaveManager::Data().trust[0], 2);
  EXPECT_EQ(SaveManager::Data().trust[1], 2);
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"Ada & Bran  Trust +2"}));
  // The toast may already be on show or still be waiting, so its merge key is read from whichever
  // list holds it.
  EXPECT_EQ(ToastHost::Instance()->Queued().empty() ? ToastHost::Instance()->Visible()[0]->options.mergeKey
                                                    : ToastHost::Instance()->Queued()[0]->options.mergeKey,
            "trust");
  Headless::Step(1);
  ASSERT_EQ(Playing("star").size(), 1u);
  EXPECT_FLOAT_EQ(Playing("star")[0]->Pitch(), 1.2f);
  EXPECT_EQ(Pieces("FlyFlame").size(), 2u);
  Run(0.1f);
  EXPECT_FALSE(s->choicePanel.Alive());
  // The reply comes next, then the script goes on.
  EXPECT_EQ(s->index, 2);
  EXPECT_EQ(Body()->text, "Us?");
  TypeOut(), TapBox();
  EXPECT_EQ(Body()->text, "Well then.");
}

TEST_F(StoryScreenTest, AnswersWithoutTrustOrReplySimplyGoOn) {
  StoryScreen* s = ShowPastCard({Choice({Answer("Hush.", 0, std::nullopt, Say("ada", "Rude.")),
                                         Answer("Go.", -2), Answer("Third", 1, "nobody")}),
                                 Say("", "Later.")});
  ASSERT_TRUE(s->choosing);
  // With two answers the same sum would give 645, yet the test above finds the panel at 650, so
  // the sum does not hold for a short list.
  EXPECT_EQ(Find("Safe/Choices")->anchoredPosition, (Vector2{0, 795}));  // 150 x 3 + 345
  s->Choose(s->lines[0].choice->at(0));
  Headless::Step(1);
  EXPECT_TRUE(Playing("star").empty());
  EXPECT_TRUE(Pieces("FlyFlame").empty());
  EXPECT_TRUE(ToastTexts().empty());
  EXPECT_EQ(SaveManager::Data().trust[0], 0);
  EXPECT_EQ(Body()->text, "Rude.");  // the reply still plays
  // Taking an answer closes the choice, so a repeated call must not add the reply again: the two
  // scripted lines and one reply make 3.
  s->Choose(s->lines[0].choice->at(0));  // no longer choosing: ignored
  EXPECT_EQ(s->index, 1);
  EXPECT_EQ(s->lines.size(), 3u);
  TypeOut(), TapBox();
  EXPECT_EQ(Body()->text, "Later.");

  // An answer whose trust reaches nobody: no toast either.
  StoryScreen* t = ShowPastCard({Choice({Answer("Third", 1, "nobody")}), Say("", "On.")});
  t->Choose(t->lines[0].choice->at(0));
  EXPECT_TRUE(ToastTexts().empty());
  EXPECT_EQ(Body()->text, "On.");
}

TEST_F(StoryScreenTest, SkipJumpsToTheNextChoiceOrEndsTheScene) {
  StoryScreen* s = ShowPastCard({Say("ada", "One."), Say("ada", "Two."), Choice({Answer("Yes", 1)}),
                                 Say("ada", "Three."), Say("ada", "Four.")});
  Run(0.1f);
  // Raises the button's event directly, which tests what the button is wired to without depending
  // on where it sits.
  Find("Safe/Skip")->GetComponent<Button>()->onClick.Raise();
  EXPECT_EQ(s->index, 2);
  EXPECT_TRUE(s->choosing);
  EXPECT_FALSE(s->typing);
  s->SkipAhead();  // waits for the answer
  EXPECT_EQ(doneCalls, 0);
  s->Choose(s->lines[2].choice->at(0));
  EXPECT_EQ(Body()->text, "Three.");
  // The choice at index 2 is behind by now and nothing ahead needs an answer, so the scene ends
  // without showing "Four."
  s->SkipAhead();  // no choice ahead: over at once
  EXPECT_EQ(doneCalls, 1);
  TapBox();
  s->SkipAhead();
  EXPECT_EQ(doneCalls, 1);
}

TEST_F(StoryScreenTest, SkipDuringTheCard) {
  // With a choice ahead: the choice shows, and the card's end does not move past it.
  StoryScreen* s = Show({Say("ada", "One."), Choice({Answer("Yes", 1), Answer("No", 0)}), Say("ada", "Two.")});
  Run(0.5f);
  s->SkipAhead();
  EXPECT_EQ(s->index, 1);
  EXPECT_TRUE(s->choosing);
  // The card's time runs out while the question is open. If its end still started the script in
  // the usual way, the index would leave 1 and the question would be lost.
  Run(CardTime);
  EXPECT_FALSE(Find("Safe/Card"));
  EXPECT_TRUE(s->box.Get()->ActiveSelf());
  EXPECT_EQ(s->index, 1);
  EXPECT_TRUE(s->choosing);
  EXPECT_EQ(Body()->text, "<i>What do you say?</i>");

  // Without one: the scene ends there, once.
  StoryScreen* t = Show({Say("ada", "One.")});
  Run(0.5f);
  t->SkipAhead();
  EXPECT_EQ(doneCalls, 1);
  Run(CardTime);
  EXPECT_EQ(doneCalls, 1);
}

// A skip lands on the question with the portrait of whoever spoke last before it, shown at
// once: from the card as from a line.
TEST_F(StoryScreenTest, SkipLandsOnTheQuestionWithItsSpeakersPortrait) {
  // Each row names the last speaker before the question. Bran is in level 1, so he shows as the
  // level's picture with his "blush"; Cora, met later, is a silhouette. With no speaker yet the
  // level's picture shows with its base face.
  struct Case {
    const char* what;
    bool pastCard;
    std::vector<Line> lines;
    const char* key;
    const char* face;
  } cases[] = {
      {"from the card", false, {Say("cora", "One."), Say("bran", "Two.", "blush"), Choice({Answer("Yes", 1)})},
       "level", "blush"},
      {"from a line", true, {Say("ada", "One.", "talk"), Say("", "Rain."), Say("cora", "Two."), Choice({Answer("Yes", 1)})},
       "sil:fx_wide", "base"},
      {"nobody spoke yet", false, {Choice({Answer("Yes", 1)}), Say("ada", "One.")}, "level", "base"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoryScreen* s = c.pastCard ? ShowPastCard(c.lines) : Show(c.lines);
    Run(0.3f);
    s->SkipAhead();
    // Much shorter than the card's fade or a line's typing, so the portrait and the box have to be
    // there at once.
    Run(0.05f);
    EXPECT_TRUE(s->choosing);
    EXPECT_EQ(s->portraitChar, c.key);
    ASSERT_NE(s->portrait.Get(), nullptr);
    EXPECT_EQ(s->portrait.Get()->face, c.face);
    Node* card = Find("Safe/Card");
    // The skip may remove the card or just switch it off; either will do, as long as it no longer
    // covers the question.
    EXPECT_TRUE(!card || !card->ActiveInHierarchy());
    EXPECT_TRUE(s->box.Get()->ActiveInHierarchy());
    EXPECT_EQ(Body()->text, "<i>What do you say?</i>");
    Node::DestroyImmediate(s->GetNode());
  }
}

TEST_F(StoryScreenTest, AChoicePointWithoutAnswersIsPassedOver) {
  // Has to exist before the screen plays, because the first empty choice is met, and its warning
  // logged, as soon as the card ends.
  Log::Capture log;
  StoryScreen* s = ShowPastCard({Choice({}), Say("ada", "One."), Choice({}), Say("ada", "Two.")});
  EXPECT_FALSE(s->choosing);
  EXPECT_EQ(s->index, 1);
  EXPECT_EQ(Body()->text, "One.");
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Story] choice point without options skipped"));
  // The empty choice at index 2 does not stop a skip, since there would be no answer to wait for.
  s->SkipAhead();  // no answerable choice ahead: the end
  EXPECT_EQ(doneCalls, 1);
}

TEST_F(StoryScreenTest, DestroyingTheScreenKillsItsTweens) {
  ShowPastCard({Say("ada", "Me."), Say("cora", "Now me."), Choice({Answer("A", 1), Answer("B", 1)})});
  TapBox(), TapBox();  // a slide in flight
  TypeOut(), TapBox();  // choice buttons growing
  // Proves that something was still moving; without it the zero below could pass on a screen that
  // had no tweens left to kill.
  EXPECT_GT(Tweens::ActiveTweens(), 0);
  Node::Destroy(story->GetNode());
  Headless::Step(1);
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
}

// A frame of the screen as a player sees it: a live portrait with a line typed half-way, then a
// choice. Written next to the test binary for a look; the checks make sure it is a real picture.
TEST_F(StoryScreenTest, RendersAChoiceOverALivePortrait) {
  StoryScreen* s = ShowPastCard({Say("ada", "Who wakes me? I have slept so long the paint has cracked.", "blush"),
                                 Choice({Answer("A friend, my lady.", 2, "both"), Answer("Only me.", 1, "ada"),
                                         Answer("Nobody at all.", -1)})});
  // About 27 of the line's 57 units at 45 a second, and a few more from the end of the card's run,
  // so the picture shows it half typed.
  Run(0.6f);
  std::string error;
  ASSERT_TRUE(Headless::Screenshot("story_line.png", error)) << error;
  TypeOut(), TapBox();
  Run(0.5f);
  ASSERT_TRUE(Headless::Screenshot("story_choice.png", error)) << error;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(Headless::Render(rgba, error)) << error;
  ASSERT_EQ(rgba.size(), 540u * 960u * 4u);
  // The light plate under the text is parchment.
  const uint8_t* plate = &rgba[(static_cast<size_t>(960 - 100) * 540 + 270) * 4];
  // The sample is row 860 of 960, column 270 of 540, which is 200 canvas units above the bottom
  // edge in the middle of the box. Four bytes a pixel; red and green are checked.
  EXPECT_GT(plate[0], 200);
  EXPECT_GT(plate[1], 190);
  (void)s;
}

// The chapter card, and a narration line under a silhouette whose picture is missing.
TEST_F(StoryScreenTest, RendersTheCardAndASilhouettePlaceholder) {
  // Dora's level is 5 and the scene plays at 1, so she appears as a silhouette. The narration
  // after her keeps that portrait for the second picture.
  Show({Say("dora", "Is someone there?"), Say("", "Nobody answers. The candles gutter in the draught.")});
  Run(1);
  std::string error;
  ASSERT_TRUE(Headless::Screenshot("story_card.png", error)) << error;
  Run(CardTime);
  TypeOut(), TapBox(), TypeOut();
  ASSERT_TRUE(Headless::Screenshot("story_silhouette.png", error)) << error;
}

}  // namespace

namespace {

// The shipped script and portraits: the prologue and the first intros play to their end by taps
// and first answers; a frame of the prologue and of level 1's intro are written for a look.
TEST_F(StoryScreenTest, ShippedScenesPlayThroughToTheirEnd) {
  // Takes away the fixture loaders and the small script that SetUp put in place, so the scenes
  // below come from the shipped data.
  LivePortrait::LoadSprite = nullptr;
  LivePortrait::LoadText = nullptr;
  Ui::LoadSprite = nullptr;
  Ui::Reset();
  Story::Reset();
  ASSERT_FALSE(Story::Levels().empty());
  std::vector<std::pair<std::vector<Line>, int>> scenes{{Story::Prologue(), 1}};
  // A level without a story entry is left out, which is why the final count is taken from the list
  // and not from a fixed number.
  for (int lv = 1; lv <= 3; ++lv)
    if (const Story::Level* l = Story::For(lv)) scenes.push_back({l->intro, lv});
  // The prologue is the first scene and is shown without a level picture; the intros have theirs.
  for (size_t k = 0; k < scenes.size(); ++k) {
    StoryScreen* s = ShowPastCard(scenes[k].first, scenes[k].second, k > 0);
    // The cap keeps a scene that gets stuck from hanging the test: after 400 steps, some 40 s of
    // play, the check on finished fails instead.
    for (int step = 0; step < 400 && !s->finished; ++step) {
      if (s->choosing) s->Choose(s->lines[static_cast<size_t>(s->index)].choice->front());
      else TapBox();
      Run(0.1f);
      // On lines longer than a tenth of a second's typing, two taps reach the prologue's second
      // line and four the intro's third, so each picture is taken inside the scene.
      if ((k == 0 && step == 1) || (k == 1 && step == 3)) {
        std::string error;
        ASSERT_TRUE(Headless::Screenshot(k == 0 ? "shipped_prologue.png" : "shipped_intro.png", error)) << error;
      }
    }
    EXPECT_TRUE(s->finished) << "scene " << k;
    Node::Destroy(s->GetNode());
    Headless::Step(1);
  }
  // One call for each scene: none ended twice, and none was left without its end.
  EXPECT_EQ(doneCalls, static_cast<int>(scenes.size()));
}

}  // namespace
