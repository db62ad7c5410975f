/*
 * Builds the scrolling castle map, one card per chapter, from the story and the save. Start works
 * out which card the player stands at, has Card build each one, then scrolls to that place. Within
 * a card, LevelRows runs before Candles because its result picks the candle band, and Door comes
 * last. Colours, locks and candles are read while the cards are built, whereas the press handlers
 * look again: PressLevel asks whether the level is open, and OpenDoor finds its riddle by id.
 */
#include "app/MapScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/App.h"
#include "app/Notify.h"
#include "app/ScreenKit.h"
#include "app/Scenery.h"
#include "app/fx/Fx.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/RectClip.h"
#include "engine/ScrollView.h"
#include "engine/tween/NodeTweens.h"
#include "look/Sfx.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "save/SaveManager.h"
#include "story/riddle/RiddlePanel.h"
#include "story/screen/LivePortrait.h"

namespace {

constexpr float CardWidth = 1000;
// The plate's frame and inner rim: nothing on a card reaches closer to its edge.
constexpr float FrameInset = 37;
// The level rows: buttons 170 x 182 on a pitch of 192 from x = 380, their top 144 below the
// card's; three fill a row. Longer chapters take two rows from just under the subtitle, shrunk
// together to end above the candles, which then sit in a lower, tighter band.
constexpr float RowLeft = 380, RowTop = -144, TwoRowTop = -134, LevelW = 170, LevelH = 182, LevelPitch = 192;
constexpr float RowGap = 6;
constexpr int PerRow = 3;

// Where a card's candles sit: the names' centre, the candles' centre, the candle and name size.
struct CandleBand {
  float nameY, candleY, icon, nameSize;
};
// LevelRows also reads TwoRowBand to learn where the names begin, so moving that band changes how
// far two rows of buttons shrink.
constexpr CandleBand OneRowBand{-394, -450, 56, 34}, TwoRowBand{-450, -486, 40, 28};
constexpr float CandleSlot = 300;  // the second character's band starts this far right of the first
constexpr float NameBox(const CandleBand& band) { return band.nameSize + 6; }

bool Contains(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Riddle pointers go stale when the script is reloaded; buttons keep the id and look it up.
const Story::Riddle* RiddleById(int32_t id) {
  for (const auto& r : Story::Riddles())
    if (r.id == id) return &r;
  // An id that a reloaded script no longer has ends here, and OpenDoor then does nothing.
  return nullptr;
}

void OpenDoor(int32_t id) {
  if (const Story::Riddle* r = RiddleById(id)) RiddlePanel::Open(r);
}

// A solid 120 x 120 button showing only a white icon.
Node* IconButton(Node* parent, const std::string& name, Color accent, std::string_view icon, Vector2 anchor,
                 Vector2 pos, std::function<void()> onClick) {
  Node* b = ScreenKit::NamedButton(parent, name, "", accent, Theme::SizeButton, anchor, pos, {120, 120},
                                   std::move(onClick));
  Ui::At(Ui::Icon(Ui::Face(b), icon, 64, Color::White()), {0.5f, 0.5f}, {0, 0});
  return b;
}

void AutoSize(Label* l, float min, float max) {
  l->autoSize = true;
  l->fontSizeMin = min;
  l->fontSizeMax = max;
}

// Returns the label so that naming can be nested inside a Place or Stretch call.
Label* Named(Label* l, const std::string& name) {
  l->GetNode()->name = name;
  return l;
}

void PressLevel(int level) {
  // Asked at the time of the press, not when the button was built.
  if (App::LevelOpen(level)) {
    App::I->StartLevel(level, true);
    return;
  }
  Sfx::Play("deny");
  // Levels beyond the saved one haven't been reached; a closed level at or below it must be held
  // by a door. With the save at 7, pressing 9 gives the first message and a closed 7 the second.
  Notify::Toast(level > SaveManager::Data().level ? "Wake the earlier portraits first" : "Solve the riddle door first",
                "lock");
}

void LevelButton(Node* row, int level, Vector2 centre) {
  const SaveData& save = SaveManager::Data();
  const bool open = App::LevelOpen(level);
  // Closed levels get the handler too, since PressLevel is what tells the player why they are
  // closed.
  Node* b = Ui::Button(row, "", open ? Story::CharacterOf(level).color : Theme::Muted, [level] { PressLevel(level); },
                       Theme::SizeButton, true);
  b->name = "Level" + std::to_string(level);
  Ui::Place(b, {0, 1}, centre, {LevelW, LevelH});
  if (!open) Ui::SetEnabledLook(b, false);
  Node* face = Ui::Face(b);

  Image* clip = Ui::Stretch(Ui::Round(face, "ThumbClip", Ui::Fill(), Color::White(), 24), 12);
  // The rounded shape only crops the thumbnail to its corners and isn't drawn itself.
  clip->GetNode()->AddComponent<Mask>()->showMaskGraphic = false;
  // Null for a closed level as well as for an open one without a picture; the icons below tell the
  // two apart with a lock or a picture sign.
  const Ui::SpritePtr picture = open ? LivePortrait::BaseSprite(level) : nullptr;
  Image* thumb = Ui::Stretch(Ui::Img(clip->GetNode(), "Thumb", picture ? picture : Ui::White(),
                                     picture ? Color::White() : Theme::NightDeep.WithAlpha(0.7f)));
  // A real picture keeps its proportions, while the plain fill has to cover the whole clip.
  thumb->preserveAspect = picture != nullptr;
  if (!open)
    Ui::At(Ui::Icon(clip->GetNode(), "Lock", 64, Color::White()), {0.5f, 0.5f}, {0, 0});
  else if (!picture)
    Ui::At(Ui::Icon(clip->GetNode(), "Picture", 80, Color::White().WithAlpha(0.7f)), {0.5f, 0.5f}, {0, 0});

  // A disc of 60 under one of 50 leaves a rim 5 units wide around the number.
  Image* ring = Ui::Place(Ui::Img(face, "LvRing", TexGen::Disc(), Theme::Outline), {0, 1}, {22, -22}, {60, 60});
  const bool cleared = level < save.level;
  // A cleared level stays green even while a door closes it again.
  const Color lvColour = cleared ? Theme::Go : open ? Theme::Ruby : Theme::Muted;
  Image* lv = Ui::Place(Ui::Img(ring->GetNode(), "Lv", TexGen::Disc(), lvColour), {0.5f, 0.5f}, {0, 0}, {50, 50});
  if (Contains(save.trustEndings, level)) {
    Ui::At(Ui::Icon(lv->GetNode(), "Candle", 32, Color::White()), {0.5f, 0.5f}, {0, 0});
  } else {
    Label* n = Ui::Outlined(lv->GetNode(), std::to_string(level), 28, Color::White(), Theme::Outline, 0.2f, 0.f);
    Ui::Stretch(Named(n, "Number"));
  }
  // The saved level stays still while a door holds it closed.
  if (open && level == save.level) Fx::Breathe(b);
}

// The trust candles of the first two trusted characters met in the chapter's casts, each
// character's row kept within its own band and the card's frame.
void Candles(Node* card, const Story::Chapter& chapter, const CandleBand& band) {
  std::vector<int32_t> shown;
  for (int32_t level : chapter.levels)
    for (int32_t who : Story::CastOf(level))
      if (Story::HasTrust(who) && !Contains(shown, who)) shown.push_back(who);
  const auto& characters = Story::Characters();
  // At least 1, because the trust value is divided by it below.
  const int32_t perCandle = std::max(1, Story::TrustPerCandle());
  for (size_t k = 0; k < std::min<size_t>(2, shown.size()); ++k) {
    const int32_t who = shown[k];
    // The id is used as an index into `characters`. A skipped one leaves its band empty, as the
    // position comes from `k`.
    if (who < 0 || static_cast<size_t>(who) >= characters.size()) continue;
    Node* holder = Ui::Rect("Trust" + std::to_string(k), card);
    // Covers the whole card, so the children's top-left anchors mean the card's own corner.
    holder->Stretch();
    const float P = CandleSlot * static_cast<float>(k) + RowLeft;
    Label* name = Ui::Outlined(holder, characters[static_cast<size_t>(who)].name, band.nameSize, Theme::Parchment,
                               Theme::Outline, Theme::LabelOutline, 0.5f);
    name->alignment = Label::Align::Left;
    AutoSize(name, std::min(22.f, band.nameSize), band.nameSize);
    Ui::Place(Named(name, "Name"), {0, 1}, {P + 140, band.nameY}, {280, NameBox(band)});
    const int32_t count = Story::CandlesOf(who);
    // Whole division: at 10 trust per candle, 25 lights two and the third stays dim.
    const int32_t lit = SaveManager::Data().TrustOf(who) / perCandle;
    const float first = P + 22;
    // The centre of the last candle when its right edge touches the end of the band or the card's
    // frame, whichever comes first.
    const float last = std::min(P + CandleSlot, CardWidth - FrameInset) - band.icon / 2;
    // Candles sit 46 apart unless that would overrun the band. In the first one-row band the
    // centres have 402 to 652: five candles keep 46, seven close up to about 41.7. A single candle
    // skips the division by zero.
    const float s = count > 1 ? std::min((last - first) / static_cast<float>(count - 1), 46.f) : 0;
    for (int32_t j = 0; j < count; ++j) {
      Image* candle =
          Ui::Icon(holder, "Candle", band.icon, j < lit ? Theme::Gold : Theme::Parchment.WithAlpha(0.35f));
      Ui::At(candle, {0, 1}, {first + s * static_cast<float>(j), band.candleY});
    }
  }
}

// The level buttons in rows of up to three, or two rows shrunk together; returns whether two
// rows were needed.
bool LevelRows(Node* card, const std::vector<int32_t>& levels) {
  const auto n = static_cast<int>(levels.size());
  const int rows = n > PerRow ? 2 : 1;
  // Rounds up so the first row takes the odd one: five levels make 3 and 2, seven make 4 and 3.
  const int perRow = (n + rows - 1) / rows;
  const float width = LevelPitch * static_cast<float>(perRow) - (LevelPitch - LevelW);
  const float height = LevelH * static_cast<float>(rows) + RowGap * static_cast<float>(rows - 1);
  const float top = rows > 1 ? TwoRowTop : RowTop;
  const float roomRight = CardWidth - FrameInset - RowLeft;
  // Two rows must end 2 units above the top of the names: -134 down to -431 leaves 297. A single
  // row sets its own height as the room, so only its width can shrink it.
  const float roomDown = rows > 1 ? top - (TwoRowBand.nameY + NameBox(TwoRowBand) / 2 + 2) : height;
  // One scale for both directions keeps the buttons' shape. Two rows are 370 high, giving 297 /
  // 370 or about 0.80; with four across, the width is tighter at 583 / 746, about 0.78.
  const float k = std::min({1.f, roomRight / width, roomDown / height});

  Node* row = Ui::Rect("Levels", card);
  row->anchorMin = row->anchorMax = {0, 1};
  // A top-left pivot makes the scaling pull towards RowLeft and `top`, so the corner stays put.
  row->pivot = {0, 1};
  row->anchoredPosition = {RowLeft, top};
  row->sizeDelta = {width, height};
  row->localScale = {k, k, 1};
  for (int i = 0; i < n; ++i) {
    const auto col = static_cast<float>(i % perRow), line = static_cast<float>(i / perRow);
    LevelButton(row, levels[static_cast<size_t>(i)],
                {LevelW / 2 + LevelPitch * col, -LevelH / 2 - (LevelH + RowGap) * line});
  }
  return rows > 1;
}

// The riddle door below the room picture: open, to be solved, or a plaque of lit clues.
void Door(Node* card, const Story::Riddle& riddle, const std::string& doorIcon) {
  // Copied out so the handlers below capture the id and not the riddle itself.
  const int32_t id = riddle.id;
  if (App::Solved(&riddle)) {
    Node* ribbon = Ui::Ribbon(card, "OPEN", Theme::Go, 220, 40);
    Ui::At(ribbon, {0, 0.5f}, {200, -150});
    ribbon->localScale = {0.75f, 0.75f, 1};
    return;
  }
  // Compares addresses, so both pointers must come from the same load of the script.
  if (&riddle == App::PendingRiddle()) {
    Node* solve = ScreenKit::NamedButton(card, "Solve" + std::to_string(id), "Solve!", Theme::Go, 46, {0, 0.5f},
                                         {200, -140}, {250, 110}, [id] { OpenDoor(id); });
    Fx::Breathe(solve);
    return;
  }
  Image* plaque = Ui::Round(card, "Plaque", Ui::Fill(), Theme::Outline, 20);
  Ui::Place(plaque, {0, 0.5f}, {200, -140}, {250, 84});
  // The plaque is a plain image turned into a button by the components added below, so it must
  // accept presses itself.
  plaque->raycastTarget = true;
  const Ui::SpritePtr art = Ui::Art(std::string(Theme::ArtKeys::Plaque));
  Image* face = art ? Ui::Img(plaque->GetNode(), "Face", art, Color::White())
                    : Ui::Round(plaque->GetNode(), "Face", Ui::Fill(), Theme::GoldSet.Dark, 16);
  Ui::Stretch(face, 4);
  Ui::At(Ui::Icon(face->GetNode(), doorIcon, 40, art ? Theme::Ink : Color::White()), {0, 0.5f}, {44, 0});
  int lit = 0;
  for (const auto& clue : riddle.clues) lit += App::ClueLit(clue) ? 1 : 0;
  const std::string count = std::to_string(lit) + " / " + std::to_string(riddle.clues.size());
  Label* text = art ? Ui::Outlined(face->GetNode(), count, 38, Theme::Ink, Theme::GoldSet.Light, 0.12f, 0.f)
                    : Ui::Outlined(face->GetNode(), count, 38, Color::White(), Theme::Outline, 0.22f, 0.4f);
  Ui::Stretch(Named(text, "Clues"));
  // The left margin clears the icon, which spans 24 to 64.
  text->SetMargins(70, 0, 16, 4);
  plaque->GetNode()->AddComponent<::Button>()->onClick.Subscribe([id] { OpenDoor(id); });
  plaque->GetNode()->AddComponent<PressFeedback>();
}

}  // namespace

// `here` is the top of the card within the list. Up to 540 the list stays at its start; further
// down, 189 units above the card remain in view, so 700 opens at 511.
float MapScreen::OpeningOffset(float here) { return here <= 540 ? 0 : here - 189; }

void MapScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, false);
  Node* safe = ScreenKit::SafeRoot(root);
  IconButton(safe, "Back", Theme::Violet, "Back", {0, 1}, {90, -80}, [] { App::I->ShowHome(); });
  IconButton(safe, "Journal", Theme::Candle, "Scroll", {1, 1}, {-90, -80}, [] { RiddlePanel::Journal(); });
  Ui::At(Ui::Ribbon(safe, "Castle Map", Theme::Ruby, 0, 64), {0.5f, 1}, {0, -84});

  Node* list = Ui::Rect("List", safe);
  Ui::Inset(list, 30, 30, 30, 216);
  const std::vector<Story::Chapter> chapters = Story::Chapters();
  const float height = CardPitch * static_cast<float>(chapters.size()) + 20;
  Node* content = Ui::Scroll(list, height);

  const Story::Riddle* pending = App::PendingRiddle();
  const bool all = App::AllCleared();
  const int32_t current = SaveManager::Data().level;
  float hereAt = 0;
  for (size_t c = 0; c < chapters.size(); ++c) {
    const float y = CardPitch * static_cast<float>(c) + CardTop;
    // A pending riddle marks the chapter whose door it is, ahead of the current level's chapter.
    // With everything cleared and no riddle pending, no card is marked and the list opens at its
    // top.
    const bool here = pending ? chapters[c].riddle == pending : !all && Contains(chapters[c].levels, current);
    Card(content, chapters, static_cast<int>(c), y, here);
    if (here) hereAt = y;
  }

  // Opening past the end would only spring back: stop at the last full view.
  ScrollView* scroll = list->GetComponent<ScrollView>();
  // Zero when the cards are shorter than the view, which keeps the offset from going negative.
  const float room = std::max(0.f, height - list->Size().y);
  scroll->SetContentOffset(std::min(OpeningOffset(hereAt), room));

  Image* earlier = Ui::Round(safe, "EarlierRooms", Ui::Fill(), Theme::Outline.WithAlpha(0.85f), 26);
  Ui::Place(earlier, {0.5f, 1}, {0, -184}, {340, 52});
  Image* up = Ui::At(Ui::Icon(earlier->GetNode(), "Back", 30, Theme::Parchment), {0.5f, 0.5f}, {-112, 0});
  up->GetNode()->localRotation = -90;  // a quarter turn clockwise: pointing up the list
  Label* label = Ui::Outlined(earlier->GetNode(), "Earlier rooms", 28, Theme::Parchment, Theme::Outline, 0.2f, 0.f);
  Ui::Stretch(label);
  label->SetMargins(36, 0, 0, 0);
  // Handles rather than raw pointers, because the scroll callback keeps them and checks that both
  // nodes are still alive.
  Ref<Node> pill = earlier->GetNode();
  Ref<ScrollView> view = scroll;
  auto update = [pill, view] {
    if (pill.Alive() && view.Alive()) pill.Get()->SetActive(view.Get()->ContentOffset() > 20);
  };
  scroll->onValueChanged.Subscribe([update](Vector2) { update(); });
  // Called once by hand so the pill is right before the first scroll event.
  update();
}

// Stops tweens such as the breathing buttons before their nodes go.
void MapScreen::OnDestroy() { KillTweensInChildren(GetNode()); }

Node* MapScreen::Card(Node* content, const std::vector<Story::Chapter>& chapters, int c, float y, bool here) {
  const Story::Chapter& chapter = chapters[static_cast<size_t>(c)];
  const Story::Riddle* riddle = chapter.riddle;
  // A chapter is shut by the previous chapter's riddle; its own riddle is the door leading onward.
  // The first chapter has nothing before it.
  const Story::Riddle* before = c > 0 ? chapters[static_cast<size_t>(c - 1)].riddle : nullptr;
  const bool behindDoor = before && !App::Solved(before);
  // Also guarantees a non-empty level list, which the call to front() for the subtitle relies on.
  const bool unlocked =
      !behindDoor && !chapter.levels.empty() && SaveManager::Data().level >= chapter.levels.front();
  const std::string doorIcon = behindDoor ? "Lock" : "Candle";
  const std::string number = std::to_string(c + 1);

  Node* card = Ui::Plate(content, "Room" + number, here ? Theme::Candle : Theme::Gold, 1, false);
  Ui::Place(card, {0.5f, 1}, {0, -CardHeight / 2 - y}, {CardWidth, CardHeight});

  // The room: its art picture, else a door arch in a wood colour of its own.
  Image* room = Ui::Round(card, "Room", Ui::Fill(), Theme::Outline, 30);
  Ui::Place(room, {0, 0.5f}, {200, 6}, {310, 360});
  // A chapter without a riddle takes its picture name from its position, so the third one asks for
  // "room3".
  const std::string roomId = riddle ? riddle->roomId : "room" + number;
  Ui::SpritePtr picture = Ui::Art(std::string(Theme::ArtKeys::RoomPrefix) + roomId);
  const bool drawn = picture == nullptr;
  if (drawn) {
    // Each step along the list shifts the hue by 0.061, so neighbouring doors differ: index 3 gets
    // 0.203.
    const float hue = 0.061f * static_cast<float>(c) + 0.02f;
    picture = TexGen::DoorArch(Theme::FromHsv(hue, 0.45f, 0.42f), Theme::GoldSet.Dark);
  }
  Image* art = Ui::Stretch(
      Ui::Img(room->GetNode(), "Art", picture, unlocked ? Color::White() : Ui::Dark(Theme::Muted, 0.4f)), 8);
  // The drawn arch keeps its proportions, while an art picture is stretched to fill the room.
  art->preserveAspect = drawn;

  std::string title = "???", subtitle = "Behind a locked door";
  if (unlocked) {
    // Falls back from the riddle's room name to the chapter number. The subtitle tries the
    // riddle's title, then the first level's chapter text, then that level's name.
    title = riddle && !riddle->roomName.empty() ? riddle->roomName : "Chapter " + number;
    const int32_t first = chapter.levels.front();
    const Story::Level* entry = Story::For(first);
    if (riddle && riddle->title && !riddle->title->empty())
      subtitle = *riddle->title;
    else if (entry && !entry->chapter.empty())
      subtitle = entry->chapter;
    else
      subtitle = Story::NameOf(first);
  }
  Label* heading =
      Ui::Outlined(card, title, 46, unlocked ? Theme::Gold : Theme::TextMuted, Theme::Outline, 0.24f, 0.6f);
  heading->alignment = Label::Align::Left;
  AutoSize(heading, 28, 46);
  Ui::Place(Named(heading, "Title"), {0, 1}, {655, -64}, {550, 60});
  Label* sub = Ui::Text(card, subtitle, 28, Theme::TextMuted, Label::Align::Left);
  AutoSize(sub, 18, 28);
  Ui::Place(Named(sub, "Subtitle"), {0, 1}, {655, -112}, {550, 40});

  const bool twoRows = LevelRows(card, chapter.levels);
  if (unlocked) Candles(card, chapter, twoRows ? TwoRowBand : OneRowBand);
  // A chapter without a riddle has no door, so that part of its card stays empty.
  if (riddle) Door(card, *riddle, doorIcon);
  return card;
}
