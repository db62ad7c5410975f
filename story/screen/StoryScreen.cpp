/*
 * Turns a list of story lines into a played scene, moved on by taps, button callbacks and tweens.
 * Play stores the script and builds the nodes; when the card's tween sequence ends, CardDone makes
 * the first call to Next. Next moves `index` and then types a line through Update, opens a choice
 * panel or finishes. Choose and SkipAhead prepare `lines` and `index` and hand over to Next again.
 * The flags `typing`, `choosing` and `finished` decide which calls may act, and portraits are
 * swapped only when their key changes.
 */
#include "story/screen/StoryScreen.h"

#include <algorithm>
#include <cmath>

#include "app/fx/Fx.h"
#include "app/toast/Toast.h"
#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/EventSystem.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/tween/NodeTweens.h"
#include "look/Sfx.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "story/screen/LivePortrait.h"

namespace {

// The stage measures 1040 x 1100, so a portrait of this full size, centred, leaves 20 units free
// at each side and 10 above and below.
constexpr Vector2 PortraitBox{1000, 1080};
// Off-stage x of a portrait sliding out (left) or in (right).
constexpr float SlideOff = 1400;

Node* PlainBackdrop(Node* root) {
  Node* scenery = Ui::Rect("Scenery", root);
  scenery->Stretch();
  scenery->SetAsFirstSibling();
  Ui::Stretch(Ui::Img(scenery, "Sky", TexGen::Gradient("scenery", Theme::Night, Theme::NightSky), Color::White()));
  return scenery;
}

// Plain lines and choice points with at least one answer.
bool Answerable(const Story::Line& line) { return !line.IsChoice() || !line.choice->empty(); }

// Indices outside the cast are dropped. The separator depends on what was written, not on the
// position, so a dropped first index leaves no leading " & ": with a cast of three, {7, 0, 2}
// joins names 0 and 2.
std::string JoinNames(const std::vector<int32_t>& who) {
  const auto& cast = Story::Characters();
  std::string out;
  for (int32_t i : who) {
    if (i < 0 || static_cast<size_t>(i) >= cast.size()) continue;
    if (!out.empty()) out += " & ";
    out += cast[static_cast<size_t>(i)].name;
  }
  return out;
}

}  // namespace

// Counts lead bytes of UTF-8, which avoids decoding the text: a one-byte letter, a two-byte "é"
// and a four-byte emoji give 1 + 1 + 2 = 4.
int StoryScreen::TypeLength(std::string_view text) {
  int units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // beyond the Basic Multilingual Plane: a surrogate pair
  }
  return units;
}

// ---- Building ----

void StoryScreen::Play(std::vector<Story::Line> script, int lv, std::string chapter, std::string scene,
                       std::function<void()> onDone, bool picture) {
  // Needs a freshly added component: `index` must still be -1 for CardDone to start the lines, and
  // `finished` is not reset here.
  lines = std::move(script);
  level = lv;
  done = std::move(onDone);
  levelPicture = picture;
  Build(chapter, scene);
  Sfx::Play("reveal", 0.9f, 0.6f);
}

void StoryScreen::Build(const std::string& chapter, const std::string& scene) {
  Node* root = GetNode();
  if (Backdrop) Backdrop(root, false);
  else PlainBackdrop(root);

  // Fully transparent, but it takes raycasts, so a tap beside the controls has something to land
  // on. It is made before "Safe", whose buttons come later in the tree.
  Image* hit = Ui::Stretch(Ui::Img(root, "Hit", Ui::White(), Color::White().WithAlpha(0)));
  hit->raycastTarget = true;

  Node* safe = Ui::Rect("Safe", root);
  safe->Stretch();
  Ui::FitSafeArea(safe);

  stage = Ui::Place(Ui::Rect("Stage", safe), {0.5f, 1}, {0, -760}, {1040, 1100});

  Node* plate = Ui::Place(Ui::LightPlate(safe, "Box", Theme::Gold, 0.97f), {0.5f, 0}, {0, 330}, {1000, 440});
  box = plate;

  nameTag = NameRibbon(plate, nameText);

  ::Label* text = Ui::Stretch(Ui::Text(plate, "", 44, Theme::Ink, Ui::Align::TopLeft));
  text->GetNode()->name = "Body";
  text->SetMargins(56, 84, 56, 50);
  text->wordWrap = true;
  text->lineSpacing = 8;
  body = text;

  ::Label* tap = Ui::Place(Ui::Outlined(plate, "tap", 30, Theme::Gold, Theme::Outline, 0.25f, true), {1, 0}, {-70, 56},
                           {90, 44});
  tap->GetNode()->name = "Tap";
  // Bobs between 56 and 48 without end; nothing completes this tween, so OnDestroy has to kill it.
  DOAnchorPosY(tap->GetNode(), 56 - 8, 0.45f).SetLoops(-1, LoopType::Yoyo);
  tapHint = tap;

  // The button's callback holds a Ref rather than `this`, and looks it up when pressed, so it does
  // nothing once the screen is gone.
  Ref<StoryScreen> self = this;
  Node* skip = Ui::Button(safe, "Skip >>", Theme::Plum, [self] {
    if (StoryScreen* s = self.Get()) s->SkipAhead();
  }, 38, true);
  skip->name = "Skip";
  Ui::Place(skip, {1, 1}, {-150, -80}, {240, 96});

  BuildCard(safe, chapter, scene);
}

void StoryScreen::BuildCard(Node* safe, const std::string& chapter, const std::string& scene) {
  Node* card = Ui::Rect("Card", safe);
  card->Stretch();
  CanvasGroup* group = card->AddComponent<CanvasGroup>();
  group->alpha = 0;
  Image* band = Ui::Place(Ui::Img(card, "Band", Ui::White(), Ui::A(Theme::NightDeep, 0.85f)), {0.5f, 0.55f}, {0, 0},
                          {2400, 340});
  Node* b = band->GetNode();
  Ui::Place(Ui::Img(b, "LineTop", Ui::White(), Theme::Gold), {0.5f, 1}, {0, 0}, {2400, 8});
  Ui::Place(Ui::Img(b, "LineBottom", Ui::White(), Theme::Gold), {0.5f, 0}, {0, 0}, {2400, 8});
  ::Label* title = Ui::Place(Ui::Title(b, chapter, 62, Theme::Gold), {0.5f, 0.5f}, {0, 46}, {980, 100});
  title->GetNode()->name = "Title";
  title->autoSize = true;
  title->fontSizeMin = 30;
  title->fontSizeMax = 62;
  ::Label* sub = Ui::Place(Ui::Text(b, scene, 38, Ui::A(Theme::TextLight, 0.9f), Ui::Align::Center), {0.5f, 0.5f},
                           {0, -56}, {980, 60});
  sub->GetNode()->name = "Subtitle";

  // The dialogue box stays hidden until HideCard shows it again. The sequence below takes 0.4 +
  // 1.4 + 0.4 = 2.2 seconds before it calls CardDone.
  box.Get()->SetActive(false);
  Ref<StoryScreen> self = this;
  Tweens::NewSequence()
      .Append(DOFade(group, 1, 0.4f))
      .AppendInterval(1.4f)
      .Append(DOFade(group, 0, 0.4f))
      .AppendCallback([self] {
        if (StoryScreen* s = self.Get()) s->CardDone();
      })
      .SetTarget(group)
      .SetLink(group->Lifetime());
}

// Reached from both CardDone and SkipAhead, so it accepts a card that is already gone.
// Deactivating comes first to take the card out of sight at once, whenever the destruction takes
// effect.
void StoryScreen::HideCard() {
  if (Node* card = GetNode()->Find("Safe/Card")) {
    card->SetActive(false);
    Node::Destroy(card);
  }
  if (Node* b = box.Get()) b->SetActive(true);
}

void StoryScreen::CardDone() {
  HideCard();
  // A skip pressed during the card may already have moved the scene on (to a choice, or to its end).
  if (index < 0) Next();
}

// ---- Lines ----

void StoryScreen::Next() {
  if (finished) return;
  ++index;
  // A choice point without answers could never be left: pass over it.
  while (index < static_cast<int>(lines.size()) && !Answerable(lines[static_cast<size_t>(index)])) {
    Log::Warning("[Story] choice point without options skipped");
    ++index;
  }
  if (index >= static_cast<int>(lines.size())) {
    if (!choosing) Finish();
    return;
  }
  // A copy, because Choose inserts into `lines` and an insertion can move its elements.
  const Story::Line line = lines[static_cast<size_t>(index)];
  if (line.IsChoice()) {
    ShowChoice(line);
    return;
  }

  ShowPortraitOf(line, PortraitAfter(line, portraitChar), 0.25f);

  const bool narration = SetSpeaker(nameTag.Get(), nameText.Get(), line);
  if (::Label* b = body.Get()) {
    b->fontStyle = narration ? FontStyle::Italic : FontStyle::Normal;
    b->color = narration ? Theme::RoyalSet.Dark : Theme::Ink;
    b->text = line.text;
    // The whole text is set at once and only the visible count grows, so the label has the
    // complete line to lay out from the start.
    b->maxVisibleCharacters = 0;
  }
  typing = true;
  typeStart = Time::time;
  SetTapHint(false);
}

const Story::Character* StoryScreen::Speaker(const Story::Line& line) {
  if (line.who == Story::Pip || line.who == Story::Player || line.who.empty()) return nullptr;
  return Story::Find(line.who);
}

// Order of preference: a known speaker, the line's own art, the mascot for Pip, the picture
// already shown, the remembered scene art, the level's portrait, and last a bare "art:", which
// draws a placeholder. It also writes `sceneArt`, so lines must be passed in script order.
std::string StoryScreen::PortraitAfter(const Story::Line& line, const std::optional<std::string>& current) {
  const Story::Character* who = Speaker(line);
  const bool hasArt = line.art && !line.art->empty();
  // Remembered even when a known speaker's portrait wins over it just below.
  if (hasArt) sceneArt = *line.art;
  if (who) return PortraitKey(who->index);
  if (hasArt) return std::string(ArtPrefix) + *line.art;
  if (line.who == Story::Pip && Ui::HasArt(std::string(Theme::ArtKeys::Mascot)))
    return std::string(ArtPrefix) + std::string(Theme::ArtKeys::Mascot);
  if (current) return *current;
  if (sceneArt) return std::string(ArtPrefix) + *sceneArt;
  if (levelPicture) return std::string(LevelKey);
  return std::string(ArtPrefix);
}

void StoryScreen::ShowPortraitOf(const Story::Line& line, const std::string& key, float fade) {
  // An empty `portraitChar` compares unequal to every key, so the first portrait always slides in.
  // With an equal key the portrait stays and only its face changes.
  if (key != portraitChar) SwapPortrait(key);
  if (LivePortrait* p = portrait.Get()) p->SetFace(Speaker(line) ? line.face : "base", fade);
}

void StoryScreen::Update() {
  if (!typing) return;
  ::Label* b = body.Get();
  if (!b) return;
  // Computed from the start time rather than added up per frame, so the frame rate does not change
  // the pace: after 0.5 s, 22.5 rounds down to 22.
  const int visible = static_cast<int>(std::floor((Time::time - typeStart) * CharsPerSecond));
  b->maxVisibleCharacters = visible;
  if (visible % 3 == 0) Sfx::Play("click", 2.2f, 0.12f, 0.05f);
  // Tags count towards the length: "<i>Hi</i>" runs to 9, about 0.2 s. An empty line is complete
  // on the first update.
  if (visible >= TypeLength(b->text)) {
    typing = false;
    SetTapHint(true);
  }
}

// Clearing `typing` matters as much as the large count: otherwise the next Update would set the
// count back to the typed one.
void StoryScreen::Reveal() {
  if (::Label* b = body.Get()) b->maxVisibleCharacters = 9999;
  typing = false;
  SetTapHint(true);
}

void StoryScreen::SetTapHint(bool on) {
  if (::Label* t = tapHint.Get()) t->GetNode()->SetActive(on);
}

int StoryScreen::PointerEvents() const { return PointerMask::Click; }

void StoryScreen::OnPointerClick(const PointerEvent&) { Tap(); }

void StoryScreen::Tap() {
  // A negative `index` means the card is still up. While a question is open, only its answer
  // buttons move the scene on.
  if (index < 0 || choosing) return;
  if (typing) Reveal();
  else Next();
}

// ---- Choices ----

void StoryScreen::ShowChoice(const Story::Line& line) {
  // Holds off Tap, SkipAhead and Finish until Choose clears it.
  choosing = true;
  typing = false;
  SetTapHint(false);
  if (Node* tag = nameTag.Get()) tag->SetActive(false);
  if (::Label* b = body.Get()) b->text.clear();

  const std::vector<Story::Option> options = line.choice.value_or(std::vector<Story::Option>{});
  const float n = static_cast<float>(options.size());
  // One or two answers put the panel at 650, three at 795, four at 945. From three on, each
  // further answer lifts it by 150, the distance between buttons, so the lowest button keeps its
  // height.
  Node* panel = Ui::Place(Ui::Rect("Choices", box.Get()->Parent()), {0.5f, 0}, {0, std::max(150 * n + 345, 650.f)},
                          {980, 420});
  choicePanel = panel;
  Ref<StoryScreen> self = this;
  for (size_t i = 0; i < options.size(); ++i) {
    // Copied into the button's callback, since `line` and `options` are gone by the time it is
    // pressed.
    const Story::Option option = options[i];
    Node* button = Ui::Button(panel, option.text, i == 0 ? Theme::Ruby : Theme::Violet, [self, option] {
      if (StoryScreen* s = self.Get()) s->Choose(option);
    }, 40, true);
    button->name = "Choice" + std::to_string(i);
    if (::Label* label = Ui::Label(button)) label->fontSizeMin = 26;
    const float k = static_cast<float>(i);
    Ui::Place(button, {0.5f, 1}, {0, -150 * k - 70}, {940, 130});
    button->localScale = {0.8f, 0.8f, 0.8f};
    // Buttons pop up one after another: the third starts after 0.16 s.
    DOScale(button, 1, 0.25f).SetEase(Ease::OutBack).SetDelay(0.08f * k);
  }

  if (::Label* b = body.Get()) {
    b->fontStyle = FontStyle::Normal;
    b->color = Theme::Ink;
    b->text = "<i>What do you say?</i>";
    // The count left by the previous line could cut the question short.
    b->maxVisibleCharacters = 9999;
  }
}

void StoryScreen::Choose(const Story::Option& picked) {
  // Only the first answer counts; a second press finds `choosing` cleared and cannot apply trust
  // again.
  if (!choosing) return;
  const Story::Option option = picked;  // `picked` may live in the panel about to go
  // Must be cleared before Next below: when the choice ends the script, Finish would refuse to run
  // with it set.
  choosing = false;
  if (Node* panel = choicePanel.Get()) {
    // A button may still be waiting for its pop or be in the middle of it, so the tweens go before
    // their nodes do.
    KillTweensInChildren(panel);
    Node::Destroy(panel);
  }
  choicePanel.Reset();

  const std::vector<int32_t> gained = Story::ApplyChoiceTrust(option, level);
  if (option.trust > 0 && !gained.empty()) {
    ToastOptions toast;
    toast.mergeKey = "trust";
    Toast::Show(JoinNames(gained) + "  Trust +" + std::to_string(option.trust), toast);
    Sfx::Play("star", 1.2f, 1);
    Fx::CandleFly(box.Get(), nullptr, option.trust);
  }
  if (option.reply) lines.insert(lines.begin() + index + 1, *option.reply);
  Next();
}

void StoryScreen::SkipAhead() {
  if (choosing) return;
  // Looks for the next choice with answers; during the card `index` is -1 and the search starts at
  // 0. If none is left, the remaining lines are dropped and the scene ends.
  for (int j = std::max(index + 1, 0); j < static_cast<int>(lines.size()); ++j) {
    const Story::Line& line = lines[static_cast<size_t>(j)];
    if (!line.IsChoice() || !Answerable(line)) continue;
    // Land as if the lines passed over had played: the portrait of whoever spoke last, and
    // the question in its box at once, even during the card.
    std::optional<std::string> key = portraitChar;
    const Story::Line* last = nullptr;
    for (int k = index + 1; k < j; ++k) {
      const Story::Line& passed = lines[static_cast<size_t>(k)];
      if (passed.IsChoice()) continue;
      key = PortraitAfter(passed, key);
      last = &passed;
    }
    // `key` holds a value whenever `last` is set, as both are assigned together. Only the final
    // portrait is created, not those passed on the way.
    if (last) ShowPortraitOf(*last, *key, 0);
    else if (!key) SwapPortrait(PortraitAfter(Story::Line{}, key));  // the scene's own picture
    HideCard();
    // One short of the choice, because Next increments first: for a choice at 6, `index` becomes
    // 5.
    index = j - 1;
    typing = false;
    Next();
    return;
  }
  Finish();
}

void StoryScreen::Finish() {
  if (finished || choosing) return;
  // Set before the callback, so a call that comes back here from inside it cannot report the end
  // twice.
  finished = true;
  if (done) {
    // The callback may replace the screen and so destroy `done` while it runs; the local copy
    // lives until it returns.
    const std::function<void()> callback = done;
    callback();
  }
}

// ---- Portraits ----

std::string StoryScreen::PortraitKey(int character) const {
  if (Story::Features(level, character)) return std::string(LevelKey);
  // A portrait from a later level is shown only as a silhouette: at level 12, one from level 20
  // gets the "sil:" prefix and one from level 8 does not. With no portrait at all, the key is
  // built from the character's slot, also as a silhouette.
  const int lv = Story::LatestPortraitOf(character, level);
  if (lv <= 0) {
    const auto& cast = Story::Characters();
    const std::string slot =
        character >= 0 && static_cast<size_t>(character) < cast.size() ? cast[static_cast<size_t>(character)].slot : "";
    return std::string(SilPrefix) + slot + "_o1";
  }
  const std::string key = Story::PortraitOf(lv).value_or(std::string(LevelKey));
  return lv > level ? std::string(SilPrefix) + key : key;
}

void StoryScreen::SwapPortrait(const std::string& key) {
  portraitChar = key;
  if (LivePortrait* old = portrait.Get()) {
    Node* n = old->GetNode();
    // Stops a slide-in that may still be running, which would otherwise pull the node against the
    // slide-out.
    Tweens::Kill(n);
    // `portrait` is about to point to the new one, so the slide-out's completion is what destroys
    // the old node, if it still exists by then.
    Ref<Node> gone = n;
    DOAnchorPosX(n, -SlideOff, 0.3f).OnComplete([gone] {
      if (Node* g = gone.Get()) Node::Destroy(g);
    });
  }
  Node* parent = stage.Get();
  const std::string_view k = key;
  const bool sil = k.starts_with(SilPrefix);
  LivePortrait* p = nullptr;
  if (k.starts_with(ArtPrefix)) {
    p = LivePortrait::CreateArt(parent, std::string(k.substr(ArtPrefix.size())), PortraitBox);
  } else {
    // The prefix is stripped before the comparison, so "sil:level", which PortraitKey can return,
    // also reaches the level's own portrait.
    const std::string_view name = sil ? k.substr(SilPrefix.size()) : k;
    p = name == LevelKey ? LivePortrait::Create(parent, level, PortraitBox, false, false)
                         : LivePortrait::CreateKey(parent, std::string(name), PortraitBox, false, false);
    if (sil) p->Silhouette();
  }
  Node* n = p->GetNode();
  // Starts off-stage to the right while the old one leaves to the left, so both move the same way.
  n->anchoredPosition = {SlideOff, 0};
  DOAnchorPosX(n, 0, 0.35f).SetEase(Ease::OutCubic);
  portrait = p;
}

void StoryScreen::OnDestroy() { KillTweensInChildren(GetNode()); }

Node* StoryScreen::NameRibbon(Node* plate, Ref<::Label>& text) {
  Node* ribbon = Ui::At(Ui::Ribbon(plate, "", Theme::Ruby, 380, 46), {0, 1}, {250, -10});
  ribbon->localScale = {0.8f, 0.8f, 1};
  if (::Label* t = Ui::RibbonText(ribbon)) {
    t->fontSizeMin = 26;
    text = t;
  }
  return ribbon;
}

bool StoryScreen::SetSpeaker(Node* tag, ::Label* name, const Story::Line& line) {
  const Story::Character* who = Speaker(line);
  const bool player = line.who == Story::Player, pip = line.who == Story::Pip;
  // Worked out before the check for a missing ribbon, so the caller can still style the text
  // without one. For narration the old name and colour stay on the hidden ribbon until the next
  // speaker replaces them.
  const bool narration = !player && !pip && !who;
  if (!tag) return narration;
  tag->SetActive(!narration);
  if (who) {
    if (name) name->text = who->name;
    Ui::SetRibbonColor(tag, who->color);
  } else if (player) {
    if (name) name->text = "You";
    Ui::SetRibbonColor(tag, Theme::Plum);
  } else if (pip) {
    if (name) name->text = "Pip";
    Ui::SetRibbonColor(tag, Theme::Violet);
  }
  return narration;
}
