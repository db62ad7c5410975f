#include "app/Screens.h"

#include <algorithm>

#include "app/App.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/Notify.h"
#include "app/Scenery.h"
#include "core/Balance.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "look/Sfx.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "online/SdkBootstrap.h"
#include "save/SaveManager.h"

namespace {

Node* SafeRoot(Node* screen) {
  Node* safe = Ui::Rect("Safe", screen);
  safe->Stretch();
  Ui::FitSafeArea(safe);
  return safe;
}

Label* Title(Node* parent, const std::string& text, float y, float size) {
  Label* l = Ui::GoldTitle(parent, text, size);
  Ui::Place(l, {0.5f, 1}, {0, y}, {1000, size * 1.4f});
  l->autoSize = true;
  l->fontSizeMin = size * 0.5f;
  l->fontSizeMax = size;
  return l;
}

Node* NamedButton(Node* parent, const std::string& name, const std::string& label, Color accent, float font,
                  Vector2 anchor, Vector2 pos, Vector2 size, std::function<void()> onClick) {
  Node* b = Ui::Button(parent, label, accent, std::move(onClick), font, true);
  b->name = name;
  Ui::Place(b, anchor, pos, size);
  return b;
}

}  // namespace

// ---- Boot ----

void BootScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, true);
  Node* safe = SafeRoot(root);
  Title(safe, "Moonlit Jars", -600, 120);
  Label* s = Ui::Text(safe, SdkBootstrap::StatusText, 44, Theme::TextMuted, Label::Align::Center);
  s->GetNode()->name = "Status";
  s->wordWrap = true;
  Ui::Place(s, {0.5f, 0.5f}, {0, -200}, {900, 160});
  status = s;
  Node* r = NamedButton(safe, "Retry", "Retry", Theme::Go, 56, {0.5f, 0.5f}, {0, -420}, {420, 130},
                        [] { SdkBootstrap::Retry(); });
  r->SetActive(false);
  retry = r;
}

void BootScreen::Update() {
  if (Label* s = status.Get()) s->text = SdkBootstrap::StatusText;
  if (Node* r = retry.Get(); r && r->ActiveSelf() != SdkBootstrap::Failed) r->SetActive(SdkBootstrap::Failed);
}

// ---- Home ----

void HomeScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, true);
  Node* safe = SafeRoot(root);
  Title(safe, "Moonlit Jars", -420, 130);
  Label* amount = nullptr;
  Node* wallet = Ui::CoinPill(safe, "Wallet", &amount, [] { Modals::Shop(nullptr); });
  Ui::At(wallet, {1, 1}, {-160, -80});
  coins = amount;
  const std::string play = App::AllCleared() ? "Map" : "Play  Level " + std::to_string(App::Level());
  NamedButton(safe, "Play", play, Theme::Go, 64, {0.5f, 0.5f}, {0, -120}, {640, 170}, [] { App::I->Continue(); });
  NamedButton(safe, "Map", "Map", Theme::Violet, 52, {0.5f, 0.5f}, {-170, -330}, {300, 130},
              [] { App::I->ShowMap(); });
  NamedButton(safe, "Shop", "Shop", Theme::Candle, 52, {0.5f, 0.5f}, {170, -330}, {300, 130},
              [] { Modals::Shop(nullptr); });
  NamedButton(safe, "Album", "Portrait Gallery", Theme::Ruby, 46, {0.5f, 0.5f}, {0, -500}, {640, 120},
              [] { Modals::Album(); });
  NamedButton(safe, "Settings", "Settings", Theme::Frost, 46, {0.5f, 0}, {-200, 140}, {360, 110},
              [] { Modals::Settings(); });
  NamedButton(safe, "GiftCode", "Gift code", Theme::Candle, 46, {0.5f, 0}, {200, 140}, {360, 110},
              [] { Modals::GiftCode(); });
}

void HomeScreen::Update() {
  if (Label* c = coins.Get()) c->text = Ui::Num(SaveManager::Data().coins);
}

// ---- Map ----

void MapScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, false);
  Node* safe = SafeRoot(root);
  Title(safe, "The Castle", -90, 90);
  NamedButton(safe, "Back", "Home", Theme::Plum, 44, {0, 1}, {120, -80}, {200, 100}, [] { App::I->ShowHome(); });
  Node* area = Ui::Rect("Levels", safe);
  area->Stretch(40, 40, 40, 200);
  Node* content = Ui::Scroll(area, 10 * 190.f + 40);
  for (int L = 1; L <= Balance::Levels; ++L) {
    const int i = L - 1;
    const bool open = App::LevelOpen(L);
    Node* b = NamedButton(content, "Level" + std::to_string(L), std::to_string(L), open ? Theme::Go : Theme::Muted, 56,
                          {0.5f, 1}, {(i % 5 - 2) * 190.f, -(i / 5) * 190.f - 110}, {160, 160}, [L] {
                            if (App::LevelOpen(L))
                              App::I->StartLevel(L, true);
                            else
                              Sfx::Play("deny");
                          });
    (void)b;
  }
}

// ---- Story ----

void PlainStoryScreen::Play(std::vector<Story::Line> l, int portrait, std::string chap, std::string, std::function<void()> d,
                       bool) {
  lines = std::move(l);
  portraitLevel = portrait;
  chapter = std::move(chap);
  done = std::move(d);
  index = 0;
  if (built) ShowLine();
}

void PlainStoryScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, false);
  Node* safe = SafeRoot(root);
  // The whole screen advances the scene.
  Image* hit = Ui::Stretch(Ui::Img(safe, "Tap", Ui::White(), Color::Clear()));
  hit->raycastTarget = true;
  hit->GetNode()->AddComponent<Button>()->onClick.Subscribe([this] { Advance(); });
  chapterText = Title(safe, chapter, -120, 70);
  Node* box = Ui::LightPlate(safe, "Speech", Theme::Ruby, 1);
  Ui::Place(box, {0.5f, 0}, {0, 520}, {980, 520});
  Label* w = Ui::Text(box, "", 48, Theme::Ruby, Label::Align::TopLeft);
  Ui::Place(w, {0.5f, 1}, {0, -60}, {880, 60});
  who = w;
  Label* t = Ui::Text(box, "", 42, Theme::Ink, Label::Align::TopLeft);
  t->wordWrap = true;
  Ui::Place(t, {0.5f, 1}, {0, -280}, {880, 330});
  text = t;
  Node* c = Ui::Rect("Choices", safe);
  c->Stretch();
  choices = c;
  NamedButton(safe, "Skip", "Skip", Theme::Plum, 40, {1, 1}, {-130, -80}, {200, 96}, [this] { Finish(); });
  built = true;
  ShowLine();
}

void PlainStoryScreen::ShowLine() {
  if (Node* c = choices.Get())
    while (c->ChildCount() > 0) Node::DestroyImmediate(c->GetChild(0));
  if (reply) {
    if (Label* w = who.Get()) w->text = Story::Find(reply->who) ? Story::Find(reply->who)->name : reply->who;
    if (Label* t = text.Get()) t->text = reply->text;
    return;
  }
  if (index >= lines.size()) {
    Finish();
    return;
  }
  const Story::Line& line = lines[index];
  const Story::Character* c = Story::Find(line.who);
  if (Label* w = who.Get()) w->text = c ? c->name : line.who;
  if (Label* t = text.Get()) t->text = line.IsChoice() ? "" : line.text;
  if (line.IsChoice() && choices) {
    float y = 900;
    for (const auto& option : *line.choice) {
      Story::Option o = option;
      NamedButton(choices.Get(), "Option", option.text, Theme::Violet, 38, {0.5f, 0}, {0, y}, {900, 110},
                  [this, o] { Choose(o); });
      y -= 130;
    }
  }
}

void PlainStoryScreen::Choose(const Story::Option& option) {
  if (finished || index >= lines.size()) return;
  Story::ApplyChoiceTrust(option, portraitLevel);
  ++index;
  if (option.reply) reply = *option.reply;
  ShowLine();
}

void PlainStoryScreen::Advance() {
  if (finished) return;
  if (reply) {
    reply.reset();
    ShowLine();
    return;
  }
  if (index < lines.size() && lines[index].IsChoice()) return;  // pick an answer first
  ++index;
  ShowLine();
}

void PlainStoryScreen::Finish() {
  if (finished) return;
  finished = true;
  if (auto d = std::move(done)) d();
}

// ---- Reward ----

void RewardScreen::Begin(int lv, int c) {
  level = lv;
  coins = c;
  Node* root = GetNode();
  Scenery::Build(root, false);
  Node* safe = SafeRoot(root);
  Title(safe, "Portrait restored!", -260, 96);
  Label* name = Ui::Title(safe, Story::NameOf(level), 60);
  Ui::Place(name, {0.5f, 1}, {0, -400}, {900, 80});
  Label* gain = Ui::Outlined(safe, "+" + Ui::Num(coins) + " coins", 64, Theme::Gold, Theme::Outline, 0.24f, true);
  gain->GetNode()->name = "Coins";
  Ui::Place(gain, {0.5f, 1}, {0, -540}, {900, 90});
  const auto outro = Story::RewardOutro(level);
  if (!outro.empty()) {
    Label* t = Ui::Text(safe, outro.front().text, 42, Theme::TextLight, Label::Align::Center);
    t->wordWrap = true;
    t->fontStyle = FontStyle::Italic;
    Ui::Place(t, {0.5f, 0.5f}, {0, 80}, {900, 400});
  }
  NamedButton(safe, "Next", "Continue", Theme::Go, 60, {0.5f, 0}, {0, 420}, {600, 160}, [] { App::I->Continue(); });
  NamedButton(safe, "Map", "Map", Theme::Violet, 48, {0.5f, 0}, {-170, 220}, {300, 120}, [] { App::I->ShowMap(); });
  NamedButton(safe, "Home", "Home", Theme::Plum, 48, {0.5f, 0}, {170, 220}, {300, 120}, [] { App::I->ShowHome(); });
}

// ---- Riddle door ----

void RiddlePanel::Solve(const Story::Riddle* riddle) {
  if (!riddle) return;
  auto& solved = SaveManager::Data().riddlesSolved;
  if (std::find(solved.begin(), solved.end(), riddle->id) == solved.end()) {
    solved.push_back(riddle->id);
    SaveManager::Save("riddle");
  }
  if (App::I) App::I->AfterRiddle(riddle);
}

Modal* RiddlePanel::Open(const Story::Riddle* riddle) {
  if (!riddle) return nullptr;
  Modal* m = Modal::Open(riddle->title.value_or(riddle->roomName.empty() ? "Riddle Door" : riddle->roomName),
                         Theme::Violet, {1000, 1500}, true);
  Node* body = m->Body();
  Modals::Body(body, riddle->text, -170, 40);
  float y = -420;
  for (const auto& clue : riddle->clues) {
    Label* l = Ui::Text(body, App::ClueLit(clue) ? clue.text : "...", 32, Theme::TextMuted, Label::Align::Center);
    l->wordWrap = true;
    Ui::Place(l, {0.5f, 1}, {0, y}, {880, 80});
    y -= 86;
  }
  Ref<Modal> self = m;
  float by = 120;
  for (const auto& option : riddle->options) {
    const bool right = option.text == riddle->answer;
    Node* b = Ui::Button(body, option.text, Theme::Candle, [self, riddle, right] {
      if (!right) {
        Notify::Toast("The door stays shut.", "riddle");
        Sfx::Play("deny");
        return;
      }
      if (Modal* x = self.Get()) x->Close();
      RiddlePanel::Solve(riddle);
    }, 40, true);
    b->name = "Answer";
    Ui::Place(b, {0.5f, 0}, {0, by}, {800, 100});
    by += 115;
  }
  return m;
}
