/*
 * Runs the screen as a chain of steps in which each one starts the next. Begin builds the nodes
 * and starts the reveal tween, whose last callback opens taps and calls Next; from there Next is
 * driven by clicks until it hands over to ShowClue or ShowButtons. The index, the ready and
 * clueShown flags and the button row's active state together record how far the chain has got, so
 * late or repeated taps do not replay a step. Tween callbacks hold a Ref to the screen rather than
 * a bare pointer and check it before use, because the screen may be destroyed while they wait.
 */
#include "app/RewardScreen.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/Scenery.h"
#include "app/ScreenKit.h"
#include "app/SandView.h"
#include "app/fx/Fx.h"
#include "core/Balance.h"
#include "core/Picture.h"
#include "core/SandGrid.h"
#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/tween/NodeTweens.h"
#include "look/Sfx.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/SaveManager.h"
#include "story/riddle/RiddlePanel.h"
#include "story/screen/LivePortrait.h"
#include "story/screen/StoryScreen.h"

namespace {

constexpr Vector2 PortraitBox{900, 920};
constexpr float SandSize = 900;
// The swap from sand to portrait comes 0.9 + 0.35 = 1.25 s after the start, and taps open 0.6 s
// later, at 1.85 s.
constexpr float RevealWait = 0.9f, FlashIn = 0.35f, FlashOut = 0.6f;
constexpr int ConfettiPieces = 36;
constexpr float ConfettiPower = 620;
constexpr float ClueHold = 2.2f, ClueFly = 0.55f, ClueScale = 0.15f, ClueAfter = 0.5f;
// FlightCoins throws one coin per ten won, within these bounds: a win of 35 gives 3, raised to 4;
// 75 gives 7; 500 gives 50, cut to 12.
constexpr int MinFlight = 4, MaxFlight = 12;

// The body's margins: narration sits higher, speech leaves room for the speaker ribbon.
constexpr float MarginSide = 56, MarginBottom = 44, TopNarration = 30, TopSpeech = 64;

int SavedCoins() { return Inventory::Get(ItemIds::Coin); }

}  // namespace

// ---- Counting ----

int RewardScreen::FlightCoins(int c) { return std::clamp(c / 10, MinFlight, MaxFlight); }

// Works from the starting amount each time instead of adding up shares, so rounding never builds
// up. From 200 with a win of 75 and 7 coins, the first landing shows 200 + 75 / 7 = 210 and the
// second 221; the seventh returns the saved count, which also absorbs the remainder. The first
// test keeps n = 0 away from the division for any got of zero or more, and the product is taken in
// 64 bits so a large win cannot overflow.
int RewardScreen::WalletAfter(int shown, int c, int got, int n, int saved) {
  if (got >= n) return saved;
  return shown + static_cast<int>(static_cast<long long>(c) * got / n);
}

int RewardScreen::WalletShows() const { return walletValue; }

// ---- Building ----

void RewardScreen::Begin(int lv, int c) {
  level = lv;
  coins = c;
  if (const Story::Level* entry = Story::For(level)) {
    // A negative owner means there is no character whose trust could be looked up, so trust counts
    // as 0.
    const int32_t owner = Story::KeepsakeOwner(level);
    const int32_t trust = owner < 0 ? 0 : SaveManager::Data().TrustOf(owner);
    // Compares addresses, not text: the outro is the trust one only if OutroFor returned that very
    // member. A level with no trust requirement never counts as trusted.
    trusted = entry->trustNeed > 0 && &entry->OutroFor(trust) == &entry->outroTrust;
    // Also records the keepsake (once, saved with "trust") when the trust outro is chosen.
    lines = Story::RewardOutro(level);
  }
  // The win is already in the save, so the display starts below it: 130 saved after a win of 50
  // starts at 80. The floor of 0 covers a save holding less than the win.
  shownCoins = std::max(SavedCoins() - coins, 0);
  walletValue = shownCoins;
  Build();
  Reveal();
}

void RewardScreen::Build() {
  Node* root = GetNode();
  Scenery::Build(root, false);
  // Fully transparent but still a raycast target, so a tap on an empty part of the screen can
  // reach OnPointerClick.
  Image* hit = Ui::Stretch(Ui::Img(root, "Hit", Ui::White(), Color::White().WithAlpha(0)));
  hit->raycastTarget = true;
  Node* safe = ScreenKit::SafeRoot(root);

  Node* ribbon = trusted ? Ui::Ribbon(safe, "A Keepsake!", Theme::Candle, 0, 64)
                         : Ui::Ribbon(safe, "Portrait Awakened!", Theme::Ruby, 0, 64);
  ribbon->name = "Title";
  Ui::At(ribbon, {0.5f, 1}, {0, -110});
  Fx::PopIn(ribbon, 0.2f);

  BuildStage(safe);
  BuildBox(safe);

  ::Label* amount = nullptr;
  Node* pill = Ui::At(Ui::CoinPill(safe, "Wallet", &amount), {1, 1}, {-160, -230});
  wallet = pill;
  walletText = amount;
  if (amount) amount->text = Ui::Num(shownCoins);

  Node* row = Ui::Place(Ui::Rect("Buttons", safe), {0.5f, 0}, {0, 140}, {1000, 200});
  // The row's active state doubles as a flag: Next and ShowButtons both read it to tell that the
  // buttons are already out, so it must start inactive.
  row->SetActive(false);
  buttons = row;
}

void RewardScreen::BuildStage(Node* safe) {
  Node* st = Ui::Place(Ui::Rect("Stage", safe), {0.5f, 1}, {0, -720}, {980, 1000});
  stage = st;
  Ui::Place(Ui::Plate(st, "Frame", Theme::Gold, 1, false), {0.5f, 0.5f}, {0, 0}, {960, 980});

  LivePortrait* portrait = LivePortrait::Create(st, level, PortraitBox, true, true);
  CanvasGroup* group = portrait->GetNode()->AddComponent<CanvasGroup>();
  // The portrait waits unseen behind the sand picture until Reveal raises this at the peak of the
  // flash.
  group->alpha = 0;
  portraitGroup = group;

  try {
    const std::optional<std::string> text = GameScreen::ReadLevelFile("pic", level);
    if (!text) throw std::runtime_error("the picture of level " + std::to_string(level) + " is missing");
    const Picture pic = Picture::Parse(*text);
    // The view keeps a pointer to this grid and does not copy it, so the screen owns the grid for
    // as long as the view may draw.
    sand = std::make_unique<SandGrid>(SandGrid::FromPicture(pic));
    SandView* view = SandView::Create(st, pic, *sand, SandSize);
    view->Image->color.a = 1;
    sandView = view;
  } catch (const std::exception& e) {
    // The portrait still shows; only the picture it grows from is missing.
    Log::Warning(std::string("[Reward] level picture not shown: ") + e.what());
  }

  // Created after the portrait and the sand so that it covers both while they are swapped.
  Image* glow = Ui::Place(Ui::Img(st, "Flash", Ui::Glow(), Color::White().WithAlpha(0)), {0.5f, 0.5f}, {0, 0},
                          {1500, 1500});
  glow->raycastTarget = false;
  flash = glow;
}

void RewardScreen::BuildBox(Node* safe) {
  Node* plate = Ui::Place(Ui::LightPlate(safe, "Box", Theme::Gold, 0.97f), {0.5f, 0}, {0, 390}, {1000, 320});
  box = plate;
  ::Label* text = Ui::Stretch(Ui::Text(plate, "", 42, Theme::Ink, Ui::Align::Center));
  text->GetNode()->name = "Body";
  text->SetMargins(MarginSide, TopNarration, MarginSide, MarginBottom);
  text->wordWrap = true;
  body = text;

  nameTag = StoryScreen::NameRibbon(plate, nameText);
  plate->SetActive(false);
}

// ---- Reveal and lines ----

void RewardScreen::Reveal() {
  Node* st = stage.Get();
  Image* glow = flash.Get();
  Ref<RewardScreen> self = this;
  Tweens::NewSequence()
      .AppendInterval(RevealWait)
      .Append(DOFade(glow, 1, FlashIn))
      .AppendCallback([self] {
        RewardScreen* s = self.Get();
        if (!s) return;
        // The swap happens here, with the flash at full strength, which hides the cut. If the
        // picture failed to load there is no sand view, and only the portrait is switched on.
        if (SandView* v = s->sandView.Get()) v->Image->color.a = 0;
        if (CanvasGroup* g = s->portraitGroup.Get()) g->alpha = 1;
        Sfx::Play("reveal", 1, 1);
        Fx::Confetti(s->stage.Get(), ConfettiPieces, ConfettiPower);
      })
      .Append(DOFade(glow, 0, FlashOut))
      .AppendCallback([self] {
        if (RewardScreen* s = self.Get()) {
          // Set before the first line is shown; OnPointerClick drops every tap until then.
          s->ready = true;
          s->Next();
        }
      })
      .SetTarget(st)
      .SetLink(st->Lifetime());
}

// The index starts at -1 and stops at the line count: with three lines the calls show 0, 1 and 2,
// and the fourth moves it to 3 and falls through. A level without lines falls through on the first
// call. After that, a visible button row or a clue already started ends the call early, so further
// taps do nothing.
void RewardScreen::Next() {
  const int count = static_cast<int>(lines.size());
  if (index < count) ++index;
  if (index < count) {
    ShowLine(lines[static_cast<size_t>(index)]);
    return;
  }
  const Node* row = buttons.Get();
  if ((row && row->ActiveSelf()) || clueShown) return;
  const Story::Riddle* riddle = nullptr;
  if (const Story::Clue* clue = Story::ClueAt(level, riddle); clue && riddle) {
    // Set before the clue starts, so a tap during its flight cannot launch a second one; the
    // clue's own sequence brings the buttons.
    clueShown = true;
    ShowClue(riddle, clue);
    return;
  }
  ShowButtons();
}

void RewardScreen::ShowLine(const Story::Line& line) {
  const bool narration = StoryScreen::SetSpeaker(nameTag.Get(), nameText.Get(), line);
  SetBody(line.text, narration);
  PopBox();
}

void RewardScreen::SetBody(const std::string& text, bool narration) {
  if (Node* b = box.Get()) b->SetActive(true);
  ::Label* l = body.Get();
  if (!l) return;
  l->fontStyle = narration ? FontStyle::Italic : FontStyle::Normal;
  l->SetMargins(MarginSide, narration ? TopNarration : TopSpeech, MarginSide, MarginBottom);
  l->text = text;
  // Far above any line's length, so the whole text shows at once.
  l->maxVisibleCharacters = 99999;
}

void RewardScreen::PopBox() {
  Node* b = box.Get();
  if (!b) return;
  // Quick taps can arrive during the previous pop; without this, two tweens would drive the same
  // scale.
  Tweens::Kill(b);
  b->localScale = {0.96f, 0.96f, 0.96f};
  DOScale(b, 1, 0.2f);
}

int RewardScreen::PointerEvents() const { return PointerMask::Click; }

void RewardScreen::OnPointerClick(const PointerEvent&) {
  if (ready) Next();
}

// ---- Clue ----

std::string RewardScreen::PlaqueText(const Story::Riddle& riddle, int lit) {
  return RiddlePanel::RoomName(riddle) + "\n<size=70%>Clues " + std::to_string(std::max(lit, 0)) + " / " +
         std::to_string(riddle.clues.size()) + "</size>";
}

void RewardScreen::ShowClue(const Story::Riddle* riddle, const Story::Clue* clue) {
  if (!riddle || !clue) {
    ShowButtons();
    return;
  }
  if (Node* b = box.Get()) b->SetActive(false);
  // The count is taken to include the new clue, so the plaque opens with one less and gets the
  // full count when the card lands: with 3 of 5 lit it reads 2 / 5, then 3 / 5.
  const int lit = static_cast<int>(
      std::count_if(riddle->clues.begin(), riddle->clues.end(), [](const Story::Clue& c) { return App::ClueLit(c); }));
  Node* safe = GetNode()->Find("Safe");

  Node* plate = Ui::Place(Ui::Plate(safe, "Plaque", Theme::Gold, 1, false), {0.5f, 1}, {-60, -280}, {480, 150});
  plaque = plate;
  ::Label* label = Ui::Stretch(
      Ui::Outlined(plate, PlaqueText(*riddle, lit - 1), 40, Theme::Gold, Theme::Outline, 0.22f, 0.5f));
  label->SetMargins(30, 18, 30, 30);
  plaqueText = label;
  Fx::PopIn(plate);

  Node* card = Ui::Place(Ui::LightPlate(safe, "Clue", Theme::Candle), {0.5f, 0}, {0, 560}, {900, 360});
  Ui::At(Ui::Ribbon(card, "New Clue!", Theme::Candle, 0, 48), {0.5f, 1}, {0, 0});
  ::Label* text =
      Ui::Stretch(Ui::Text(card, "\xE2\x80\x9C" + clue->text + "\xE2\x80\x9D", 44, Theme::Ink, Ui::Align::Center));
  text->GetNode()->name = "Text";
  text->fontStyle = FontStyle::Italic;
  text->wordWrap = true;
  text->SetMargins(60, 70, 60, 50);
  Fx::PopIn(card, 0.15f);
  Sfx::Play("star", 1.1f, 1);

  Ref<RewardScreen> self = this;
  Ref<Node> gone = card;
  // The callback uses this pointer when the card lands, 2.2 + 0.55 = 2.75 s later, so the riddle
  // must still exist then.
  const Story::Riddle* door = riddle;
  Tweens::NewSequence()
      .AppendInterval(ClueHold)
      .Append(DOMove(card, plate->Position(), ClueFly).SetEase(Ease::InCubic))
      .Join(DOScale(card, ClueScale, ClueFly).SetEase(Ease::InCubic))
      .AppendCallback([self, gone, door, lit] {
        RewardScreen* s = self.Get();
        // Done before the screen check, so the card is removed even if the screen has gone.
        if (Node* c = gone.Get()) Node::Destroy(c);
        if (!s) return;
        if (::Label* t = s->plaqueText.Get()) t->text = PlaqueText(*door, lit);
        if (Node* p = s->plaque.Get()) {
          // Finishes any pop-in still running, so the punch starts from the plaque's resting
          // scale.
          DOComplete(p);
          DOPunchScale(p, {0.12f, 0.12f, 0.12f}, 0.3f, 6, 1).SetUnscaled();
          Fx::StarBurst(p, 8, 200);
        }
        Sfx::Play("coin", 1.4f, 1);
        // A sequence of its own: the card's tweens, which die with the card, end this one.
        if (Node* p = s->plaque.Get())
          Tweens::NewSequence()
              .AppendInterval(ClueAfter)
              .AppendCallback([self] {
                if (RewardScreen* r = self.Get()) r->ShowButtons();
              })
              .SetUnscaled()
              .SetTarget(p)
              .SetLink(p->Lifetime());
      })
      .SetUnscaled()
      .SetTarget(plate)
      .SetLink(plate->Lifetime());
}

// ---- Buttons ----

void RewardScreen::ShowButtons() {
  Node* row = buttons.Get();
  // Makes a second call harmless: it would otherwise reset the landed count and throw the coins
  // again.
  if (!row || row->ActiveSelf()) return;
  // SetBody also turns the box back on after ShowClue hid it, which must come before the coins
  // take off from it.
  SetBody("Portrait added to the Gallery\n<color=#B8741A>+" + std::to_string(coins) + " coins</color>", false);
  Sfx::Play("coin", 1, 1);

  const int n = FlightCoins(coins);
  landed = 0;
  Ref<RewardScreen> self = this;
  Fx::CoinFly(box.Get(), wallet.Get(), n, [self, n] {
    if (RewardScreen* s = self.Get()) s->CoinLanded(n);
  });
  ShowButtonRow();
}

void RewardScreen::CoinLanded(int n) {
  // Capped at n so that an extra landing cannot push the count past the flight.
  landed = std::min(landed + 1, n);
  walletValue = WalletAfter(shownCoins, coins, landed, n, SavedCoins());
  if (::Label* t = walletText.Get()) t->text = Ui::Num(walletValue);
  Sfx::Play("coin", 1.3f, 0.4f);
}

void RewardScreen::ShowButtonRow() {
  Node* row = buttons.Get();
  row->SetActive(true);
  // The first match wins: a waiting riddle, then the finale, then the map once everything is
  // cleared, else the next level. The finale is offered here only when the story has no riddles at
  // all.
  const Story::Riddle* pending = App::PendingRiddle();
  const bool last = level >= Balance::Levels && Story::Riddles().empty();
  // Copied so that the button's action carries the number itself and does not refer back to the
  // screen.
  const int lv = level;
  std::string label;
  std::function<void()> go;
  if (pending) {
    label = "Solve the Riddle!";
    go = [pending] { RiddlePanel::Open(pending); };
  } else if (last) {
    label = "Finale";
    go = [] { App::I->ShowFinale(); };
  } else if (App::AllCleared()) {
    label = "Castle Map";
    go = [] { App::I->ShowMap(); };
  } else {
    label = "Next Level";
    go = [lv] { App::I->StartLevel(lv + 1, true); };
  }
  Node* next = ScreenKit::NamedButton(row, "Next", label, Theme::Go, 58, {0.5f, 0.5f}, {150, 0}, {560, 160},
                                      std::move(go));
  if (pending) Fx::Breathe(next);
  ScreenKit::NamedButton(row, "Home", "Home", Theme::Plum, 46, {0.5f, 0.5f}, {-330, 0}, {300, 140},
                         [] { App::I->ShowHome(); });
}

void RewardScreen::OnDestroy() { KillTweensInChildren(GetNode()); }
