/*
 * Builds the door dialog and the journal from the story's riddles and the save, and carries a
 * right answer through to the controller. Open lays out inscription and clues, then fills the
 * answer area with the solved view, the answer buttons or a locked hint. A right press goes from
 * Answers to Solve, which saves, waits, swaps in the solved view and finally calls AfterRiddle;
 * wrong presses leave the buttons in place for another try. The journal reaches the same door
 * through Open. Both dialogs need the OpenDialog hook to be set first, and PageHeight has to agree
 * with the layout in Journal.
 */
#include "story/riddle/RiddlePanel.h"

#include <algorithm>
#include <utility>

#include "app/fx/Fx.h"
#include "app/toast/Toast.h"
#include "core/SeededRandom.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/tween/Tweens.h"
#include "look/Sfx.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "save/SaveManager.h"

namespace {

const std::string QuoteOpen = "\xE2\x80\x9C", QuoteShut = "\xE2\x80\x9D";  // U+201C, U+201D
const std::string EnDash = "\xE2\x80\x93";

// Upper case that ignores the device language: ASCII and the Latin-1 letters.
std::string UpperInvariant(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      // U+00E0..U+00FE except the division sign: the capital is 0x20 below.
      auto n = static_cast<unsigned char>(s[i + 1]);
      // In UTF-8 these letters are 0xC3 plus a second byte, so é (C3 A9) becomes É (C3 89). The
      // byte BF, ÿ, is left alone because its capital lies outside this block.
      if (n >= 0xA0 && n <= 0xBE && n != 0xB7) n = static_cast<unsigned char>(n - 0x20);
      out += static_cast<char>(c);
      out += static_cast<char>(n);
      // The second byte has been written already; without this step it would be copied again.
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int32_t Level() { return SaveManager::Data().level; }

Label* Wrapped(Node* parent, std::string value, float size, Color colour, Label::Align align) {
  Label* l = Ui::Text(parent, std::move(value), size, colour, align);
  l->wordWrap = true;
  return l;
}

// The upper bound is also what ShrinkTogether scales from, so a label has to pass through here
// before it can be shrunk with others.
void AutoSize(Label* l, float min, float max) {
  l->autoSize = true;
  l->fontSizeMin = min;
  l->fontSizeMax = max;
}

// Every label at its own size times the one factor at which the tightest of them fits, so a
// clue that wraps reads as large as one that does not.
void ShrinkTogether(const std::vector<Label*>& labels) {
  // Starting at 1 means labels are never enlarged. If a clue with a maximum of 34 fits at 25.5,
  // the factor is 0.75, and a locked row with a maximum of 30 ends at 22.5.
  float factor = 1;
  for (Label* l : labels)
    if (l && l->fontSizeMax > 0) factor = std::min(factor, l->CurrentLayout().size / l->fontSizeMax);
  for (Label* l : labels) {
    if (!l) continue;
    // Fitting has to be off before the common size is set, or the label could go back to a size of
    // its own. The factor is complete by now because the first loop has measured all the labels.
    l->autoSize = false;
    l->fontSize = l->fontSizeMax * factor;
  }
}

// What one open door panel remembers between presses.
struct Door {
  const Story::Riddle* riddle = nullptr;
  RiddlePanel::DialogPtr dialog;
  // A weak handle: the area can be destroyed while button handlers still hold this struct.
  Ref<Node> area;
  bool done = false;
  // Empty until the first planted pick, then reused for later ones.
  std::unique_ptr<RiddlePanel::TauntBubble> taunt;
};

// Returns null unless the frame has a live body, so Open and Journal can use Body() after a single
// null check.
RiddlePanel::DialogPtr OpenFrame(const std::string& title, Color accent, Vector2 size, const std::string& name) {
  if (!RiddlePanel::OpenDialog) return nullptr;
  RiddlePanel::DialogPtr d = RiddlePanel::OpenDialog(title, accent, size, true);
  if (!d || !d->Body()) return nullptr;
  if (Node* root = d->root.Get()) root->name = name;
  return d;
}

}  // namespace

std::string RiddlePanel::RoomName(const Story::Riddle& riddle) {
  return riddle.roomName.empty() ? "Riddle " + std::to_string(riddle.id) : riddle.roomName;
}

std::vector<int> RiddlePanel::Order(const Story::Riddle& riddle) {
  std::vector<int> order(riddle.options.size());
  // Start from the identity order; the shuffle below only swaps entries, so each option appears
  // exactly once.
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Wraps like the 32-bit arithmetic the order was first made with.
  const auto seed = static_cast<int32_t>(static_cast<uint32_t>(riddle.id) * static_cast<uint32_t>(SeedMul) +
                                         static_cast<uint32_t>(SeedAdd));
  // Riddle 3 gives 3 * 7919 + 17 = 23774. Changing the seed or the direction of the loop would
  // reorder the answers of existing doors.
  SeededRandom random(seed);
  for (int k = static_cast<int>(order.size()); k >= 2; --k) std::swap(order[k - 1], order[random.Next(k)]);
  return order;
}

// ---- The door panel ----

RiddlePanel::DialogPtr RiddlePanel::Open(const Story::Riddle* riddle) {
  if (!riddle) return nullptr;
  DialogPtr dialog = OpenFrame(RoomName(*riddle), Theme::Ruby, {1000, 1560}, "Riddle " + std::to_string(riddle->id));
  if (!dialog) return nullptr;
  Node* body = dialog->Body();

  Node* inscription = Ui::LightPlate(body, "Inscription", Theme::Gold);
  Ui::Place(inscription, {0.5f, 1}, {0, -250}, {880, 250});
  Label* text = Wrapped(inscription, QuoteOpen + riddle->text + QuoteShut, 42, Theme::Ink, Label::Align::Center);
  Ui::Stretch(text);
  text->fontStyle = FontStyle::Italic;
  text->SetMargins(50, 26, 50, 40);
  AutoSize(text, 26, 42);

  Label* heading = Ui::Outlined(body, "Clues", 48, Theme::Gold, Theme::Outline, 0.22f, 0.6f);
  heading->GetNode()->name = "Clues";
  Ui::Place(heading, {0.5f, 1}, {0, -420}, {600, 60});

  // Rows 130 apart put the answers below the plate from the fourth clue on (the shipped doors
  // have five or six): then the rows share the band between the heading and answers kept
  // inside the plate.
  const auto n = static_cast<float>(riddle->clues.size());
  // areaY is the centre of the 520-high answer area, so 260 below it is its lower edge. Three
  // clues give -1200 and an edge at -1460, which fits; four give -1590 and take the branch. There
  // pitch becomes 508 / 4 = 127, rowHeight 115 and areaY -1260. With no clues the edge is at
  // -1070, so the division by n is not reached.
  float pitch = 130, rowHeight = 116, y = -510, areaY = -130 * n - 810;
  if (areaY - 260 < -ClueFitBottom) {
    pitch = ClueBand / n;
    rowHeight = std::min(116.f, pitch - 12);
    y = ClueBandTop - rowHeight / 2;
    areaY = -ClueFitBottom + 260;
  }
  std::vector<Label*> clueTexts;
  for (const auto& clue : riddle->clues) {
    Node* row = ClueRow(body, clue, 0, y);
    // ClueRow builds the row at its standard 116 units; this applies the tighter height and has to
    // come before the shared shrink, which measures the text in its final box.
    row->sizeDelta.y = rowHeight;
    clueTexts.push_back(row->GetComponentInChildren<Label>(true));
    y -= pitch;
  }
  ShrinkTogether(clueTexts);

  Node* area = Ui::Rect("Answers", body);
  Ui::Place(area, {0.5f, 1}, {0, areaY}, {900, 520});
  // The order matters: a solved door also has its last level behind the player, so testing the
  // level first would offer the answers again.
  if (Story::RiddleSolved(riddle)) {
    Solved(area, riddle);
  } else if (riddle->Last() < Level()) {
    Answers(dialog, area, riddle);
  } else {
    std::string hint = "Wake every portrait of this chapter to answer.\nLevels " + std::to_string(riddle->First());
    // A chapter of several levels reads as a range, such as 6–10; a single level shows just the
    // one number.
    if (riddle->Last() != riddle->First()) hint += EnDash + std::to_string(riddle->Last());
    Label* l = Wrapped(area, std::move(hint), 38, Theme::TextMuted, Label::Align::Center);
    l->GetNode()->name = "Locked";
    Ui::Place(l, {0.5f, 1}, {0, -80}, {880, 120});
  }
  return dialog;
}

Node* RiddlePanel::ClueRow(Node* body, const Story::Clue& clue, float x, float y) {
  const bool lit = Story::ClueLit(clue);
  Image* row = Ui::Round(body, "Clue", Ui::Fill(), (lit ? Theme::PanelInner : Theme::NightDeep).WithAlpha(0.9f), 26);
  Ui::Place(row, {0.5f, 1}, {x, y}, {880, 116});
  Ui::At(Ui::Icon(row->GetNode(), lit ? "Candle" : "Lock", 60, lit ? Theme::Candle : Theme::Muted), {0, 0.5f},
         {56, 0});
  // A dark clue names the level that lights it and never shows its own text.
  Label* text = lit ? Wrapped(row->GetNode(), clue.text, 34, Theme::TextLight, Label::Align::Left)
                    : Wrapped(row->GetNode(), "Clear Level " + std::to_string(clue.level) + " to light this clue", 30,
                              Theme::TextMuted, Label::Align::Left);
  if (!lit) text->fontStyle = FontStyle::Italic;
  Ui::Stretch(text);
  text->SetMargins(110, 8, 30, 8);
  // The size given above becomes the maximum: 34 for a lit clue, 30 for a dark one.
  AutoSize(text, 20, text->fontSize);
  return row->GetNode();
}

void RiddlePanel::Answers(const DialogPtr& dialog, Node* area, const Story::Riddle* riddle) {
  if (!area || !riddle) return;
  // The handlers of all answer buttons share this one struct, so the first right press blocks the
  // others and planted picks reuse a single bubble.
  auto door = std::make_shared<Door>();
  door->riddle = riddle;
  door->dialog = dialog;
  door->area = area;
  // The save holds the level the player is on, so the one before it is the last cleared.
  const bool mark = Story::ShowPlantedMark(riddle, Level() - 1);
  const std::vector<int> order = Order(*riddle);
  for (size_t i = 0; i < order.size(); ++i) {
    const Story::RiddleOption& option = riddle->options[static_cast<size_t>(order[i])];
    Node* b = Ui::Button(area, option.text, Theme::Violet, nullptr, 58, true);
    // Named by position on screen, not by index in the script: Answer0 is the top button,
    // whichever option the shuffle put there.
    b->name = "Answer" + std::to_string(i);
    Ui::Place(b, {0.5f, 1}, {0, -160 * static_cast<float>(i) - 70}, {620, 136});
    if (mark && option.planted) {
      Node* face = Ui::Face(b);
      if (Ui::SpritePtr art = Ui::Art("wax_seal")) {
        Image* seal = Ui::Place(Ui::Img(face, "Planted", art, Color::White()), {0, 0.5f}, {56, 0}, {80, 80});
        seal->preserveAspect = true;
      } else {
        Image* seal = Ui::Place(Ui::Img(face, "Planted", TexGen::Disc(), Theme::WaxDark), {0, 0.5f}, {54, 0}, {76, 76});
        Ui::Stretch(Ui::Img(seal->GetNode(), "Wax", TexGen::Disc(), Theme::Wax), 5);
        Ui::At(Ui::Icon(seal->GetNode(), "Crest", 50, Theme::WaxDark), {0.5f, 0.5f}, {0, 0});
      }
    }
    Ref<Node> self = b;
    // Correctness is decided by text, so the answer must match its option exactly, including case
    // and spaces.
    const bool right = option.text == riddle->answer;
    const bool planted = option.planted;
    b->GetComponent<::Button>()->onClick.Subscribe([door, self, right, planted] {
      Node* button = self.Get();
      if (door->done || !button) return;
      if (right) {
        // Set before Solve because the buttons stay on screen during the pause; a second press
        // would otherwise run the whole reveal again.
        door->done = true;
        Ui::SetAccent(button, Theme::Go);
        if (door->taunt) door->taunt->Hide();
        Solve(door->dialog, door->area.Get(), door->riddle, button);
        return;
      }
      Sfx::Play("deny", 1, 1);
      Fx::Shake(button);
      if (planted) {
        // The dialog can lose its body while closing, and the bubble needs a parent, so the taunt
        // is dropped in that case.
        Node* body = door->dialog ? door->dialog->Body() : nullptr;
        if (!body) return;
        if (!door->taunt) door->taunt = std::make_unique<TauntBubble>(body);
        door->taunt->Show(Story::PlantedTaunt(door->riddle, Level() - 1));
      } else {
        ToastOptions options;
        options.mergeKey = "riddle";
        Toast::Show("Not quite. Read the clues again!", options);
      }
    });
  }
}

void RiddlePanel::Solve(const DialogPtr& dialog, Node* area, const Story::Riddle* riddle, Node* at) {
  if (!riddle) return;
  auto& solved = SaveManager::Data().riddlesSolved;
  // Added once at most, since the journal and the other readers treat this as a set of ids. The
  // save below happens before the animation, so quitting during the pause keeps the door solved.
  if (std::find(solved.begin(), solved.end(), riddle->id) == solved.end()) solved.push_back(riddle->id);
  SaveManager::Save("riddle");
  Sfx::Play("reveal", 1, 1);
  Fx::Confetti(at, 36, 620);
  Fx::StarBurst(at, 10, 260);
  // From here the way on is the button built below, which closes the dialog and calls AfterRiddle.
  // Dismissing the dialog with the back key would skip that step.
  if (dialog) dialog->SetDismissable(false);
  // The dialog may be gone when the delay ends, so the callback checks a weak handle instead of
  // keeping a raw node.
  Ref<Node> areaRef = area;
  Tweens::DelayedCall(OpenDelay, [dialog, areaRef, riddle] {
    Node* a = areaRef.Get();
    if (!a) return;
    for (const auto& child : a->Children()) Node::Destroy(child.get());
    Solved(a, riddle);
    Node* open = Ui::Button(a, "Open the Door!", Theme::Go, nullptr, 60, true);
    open->name = "OpenDoor";
    Ui::Place(open, {0.5f, 0}, {0, 70}, {620, 150});
    Fx::Breathe(open);
    // The flag lives on the heap because the handler is a non-mutable lambda and could not change
    // a plain bool captured by value.
    auto once = std::make_shared<bool>(false);
    open->GetComponent<::Button>()->onClick.Subscribe([dialog, riddle, once] {
      // The frame's close pops out over a few frames; a second press must not continue twice.
      if (*once) return;
      *once = true;
      if (dialog) dialog->Close();
      if (AfterRiddle) AfterRiddle(riddle);
    });
  });
}

// Shared by Open, for a door solved earlier, and by Solve, for one solved just now. It only adds
// nodes, so Solve clears the answer buttons out first.
void RiddlePanel::Solved(Node* area, const Story::Riddle* riddle) {
  if (!area || !riddle) return;
  Node* ribbon = Ui::Ribbon(area, UpperInvariant(riddle->answer), Theme::Go, 0, 60);
  Ui::At(ribbon, {0.5f, 1}, {0, -70});
  Fx::PopIn(ribbon);
  // Only the text of the first solved line is shown here; a riddle without such lines gets a
  // sentence made from its room name.
  const std::string line = !riddle->solved.empty() ? riddle->solved.front().text
                                                   : "The " + RoomName(*riddle) + " is open!";
  Label* text = Wrapped(area, line, 38, Theme::TextLight, Label::Align::Center);
  text->GetNode()->name = "SolvedText";
  AutoSize(text, 24, 38);
  Ui::Place(text, {0.5f, 1}, {0, -210}, {860, 150});
}

// ---- Taunt bubble ----

RiddlePanel::TauntBubble::TauntBubble(Node* parent) {
  Node* plate = Ui::LightPlate(parent, "Taunt", Theme::Wax);
  // Same anchor and offset as the inscription in Open and 20 units wider, so the bubble covers it
  // fully.
  Ui::Place(plate, {0.5f, 1}, {0, -250}, {900, 250});
  Node* ribbon = Ui::Ribbon(plate, "", Theme::Wax, 340, 44);
  Ui::At(ribbon, {0, 1}, {220, -6});
  ribbon->localScale = {0.8f, 0.8f, 0.8f};
  Label* label = Wrapped(plate, "", 38, Theme::Ink, Label::Align::Center);
  Ui::Stretch(label);
  label->SetMargins(50, 50, 50, 44);
  AutoSize(label, 24, 38);
  root = plate;
  tag = ribbon;
  text = label;
}

void RiddlePanel::TauntBubble::Show(const Story::Line& line) {
  Node* plate = root.Get();
  if (!plate) return;
  plate->SetActive(true);
  // Raised on each showing so that it draws over whatever else is on the body.
  plate->SetAsLastSibling();
  Node* ribbon = tag.Get();
  // Pip is not looked up as a character; the branch below gives him a fixed name and colour.
  const Story::Character* who = line.who.empty() || line.who == Story::Pip ? nullptr : Story::Find(line.who);
  bool named = true;
  if (ribbon) {
    if (who) {
      if (Label* t = Ui::RibbonText(ribbon)) t->text = who->name;
      Ui::SetRibbonColor(ribbon, who->color);
    } else {
      // False for a line without a speaker and for an id that Find does not know. The ribbon is
      // then hidden and the text set in italics, like narration.
      named = line.who == Story::Pip;
      if (Label* t = Ui::RibbonText(ribbon)) t->text = named ? "Pip" : "";
      Ui::SetRibbonColor(ribbon, Theme::Violet);
    }
    ribbon->SetActive(named);
  }
  if (Label* t = text.Get()) {
    t->text = line.text;
    t->fontStyle = named ? FontStyle::Normal : FontStyle::Italic;
  }
  Fx::PopIn(plate);
}

void RiddlePanel::TauntBubble::Hide() {
  if (Node* plate = root.Get()) plate->SetActive(false);
}

// ---- The journal ----

bool RiddlePanel::Revealed(const Story::Riddle& riddle) {
  // Reaching the chapter's first level reveals the page. Before that a single lit clue is enough,
  // and a clue at level 0 does it from the start.
  if (Level() >= riddle.First()) return true;
  return std::any_of(riddle.clues.begin(), riddle.clues.end(), [](const Story::Clue& c) { return Story::ClueLit(c); });
}

float RiddlePanel::PageHeight(const Story::Riddle& riddle) {
  if (!Revealed(riddle)) return 130;
  // 64 per clue is the row step used in Journal, and 250 covers the title, the inscription and the
  // margins. Five clues give 570, or 660 with the answer or button below them.
  float h = 64 * static_cast<float>(riddle.clues.size()) + 250;
  // Compares addresses, so the riddle passed in must be the element of Story::Riddles() itself; a
  // copy would come out 90 too short.
  if (Story::RiddleSolved(&riddle) || Story::PendingRiddle() == &riddle) h += 90;
  return h;
}

float RiddlePanel::JournalOffset() {
  const Story::Riddle* target = Story::PendingRiddle();
  // With no door waiting for an answer, the first revealed but unsolved page is the next best
  // target.
  if (!target)
    for (const auto& r : Story::Riddles())
      if (Revealed(r) && !Story::RiddleSolved(&r)) {
        target = &r;
        break;
      }
  float top = 0;
  for (const auto& r : Story::Riddles()) {
    // Leaves 20 units of air above the page. After one solved page of 660 plus its gap of 20, the
    // second page opens at 660. Without a target no address matches and the view starts at the
    // top.
    if (&r == target) return std::max(0.f, top - 20);
    top += PageHeight(r) + 20;
  }
  return 0;
}

RiddlePanel::DialogPtr RiddlePanel::Journal() {
  DialogPtr dialog = OpenFrame("Riddle Journal", Theme::Candle, {1000, 1640}, "Journal");
  if (!dialog) return nullptr;
  Node* body = dialog->Body();
  const auto& riddles = Story::Riddles();
  const auto opened =
      std::count_if(riddles.begin(), riddles.end(), [](const Story::Riddle& r) { return Story::RiddleSolved(&r); });

  Label* header = Ui::Text(body, "Doors opened " + std::to_string(opened) + " / " + std::to_string(riddles.size()), 38,
                           Theme::TextMuted, Label::Align::Center);
  header->GetNode()->name = "Header";
  Ui::Place(header, {0.5f, 1}, {0, -130}, {800, 50});

  Node* pages = Ui::Rect("Pages", body);
  Ui::Inset(pages, 40, 50, 40, 180);
  if (riddles.empty()) {
    Label* none = Ui::Text(pages, "No riddles in this script yet.", 40, Theme::TextMuted, Label::Align::Center);
    none->GetNode()->name = "Empty";
    Ui::Stretch(none);
    return dialog;
  }

  // The scroll view needs its full content height up front. PageHeight plus the gap of 20 has to
  // be summed the same way here, in the loop below and in JournalOffset.
  float total = 0;
  for (const auto& r : riddles) total += PageHeight(r) + 20;
  Node* content = Ui::Scroll(pages, total);
  const Story::Riddle* pending = Story::PendingRiddle();

  float top = 0;
  for (const auto& r : riddles) {
    const Story::Riddle* riddle = &r;
    const bool revealed = Revealed(r), solved = Story::RiddleSolved(riddle);
    const float h = PageHeight(r);
    Node* page = Ui::LightPlate(content, "Page" + std::to_string(r.id), solved ? Theme::Go : Theme::Gold);
    // Pages are placed by their centre, hence half the height on top of the running offset.
    Ui::Place(page, {0.5f, 1}, {0, -(top + h / 2)}, {900, h});
    top += h + 20;

    Label* title = Ui::Outlined(page, revealed ? std::to_string(r.id) + ".  " + RoomName(r) : "???", 40,
                                Color::White(), Theme::RubyDeep, 0.24f, 0.4f);
    title->GetNode()->name = "Title";
    title->alignment = Label::Align::Left;
    Ui::Place(title, {0, 1}, {330, -56}, {560, 54});
    if (solved) Ui::At(Ui::Icon(page, "Key", 56, Theme::GoSet.Dark), {1, 1}, {-70, -56});
    else if (!revealed) Ui::At(Ui::Icon(page, "Lock", 50, Theme::Muted), {1, 1}, {-70, -56});
    if (!revealed) continue;

    Label* text = Wrapped(page, QuoteOpen + r.text + QuoteShut, 30, Theme::Ink, Label::Align::TopLeft);
    text->GetNode()->name = "Inscription";
    text->fontStyle = FontStyle::Italic;
    AutoSize(text, 20, 30);
    Ui::Place(text, {0.5f, 1}, {0, -150}, {800, 110});

    float y = -236;
    for (const auto& clue : r.clues) {
      const bool lit = Story::ClueLit(clue);
      Label* row = Wrapped(page, lit ? "\xE2\x80\xA2 " + clue.text : "\xE2\x80\xA2 (Level " + std::to_string(clue.level) + ")",
                           28, lit ? Theme::Ink : Theme::Ink.WithAlpha(0.45f), Label::Align::Left);
      row->GetNode()->name = "Clue";
      AutoSize(row, 18, 28);
      Ui::Place(row, {0.5f, 1}, {0, y}, {800, 60});
      y -= 64;
    }
    // The last clue sits at -172 - 64n, so this is 94 below it: with five clues, -492 and -586.
    const float below = -64 * static_cast<float>(r.clues.size()) - 266;
    if (solved) {
      Label* answer = Ui::Outlined(page, "Answer: " + r.answer, 38, Theme::GoSet.Light, Ui::Dark(Theme::GoSet.Dark, 0.3f),
                                   Theme::LabelOutline, 0.f);
      answer->GetNode()->name = "Answer";
      Ui::Place(answer, {0.5f, 1}, {0, below}, {800, 56});
    } else if (riddle == pending) {
      Node* b = Ui::Button(page, "Answer it!", Theme::Go, nullptr, 46, true);
      b->name = "AnswerRiddle";
      Ui::Place(b, {0.5f, 1}, {0, below}, {400, 110});
      Fx::Breathe(b);
      auto once = std::make_shared<bool>(false);
      b->GetComponent<::Button>()->onClick.Subscribe([dialog, riddle, once] {
        // The journal pops out over a few frames; a second press must not open a second door.
        if (*once) return;
        *once = true;
        if (dialog) dialog->Close();
        Open(riddle);
      });
    }
  }
  // Done last, once the pages are built.
  if (auto* scroll = pages->GetComponent<ScrollView>()) scroll->SetContentOffset(JournalOffset());
  return dialog;
}

// Until OpenDialog is set again, Open and Journal return null.
void RiddlePanel::Reset() {
  OpenDialog = nullptr;
  AfterRiddle = nullptr;
}
