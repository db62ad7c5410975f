/*
 * Runs one level from its files to the win. Begin parses picture and level into the Round `R`,
 * Build lays out the screen, and Update then steps the sand, refreshes the views and decides
 * between won, out of moves and stuck. Touches pass through OnDown, OnDrag and OnUp to ApplyMove,
 * which BotMove also calls. `R` holds the position and the nodes are built from it, so Relayout
 * can throw them away and Undo can restore a snapshot. Hint and stuck searches work on clones in
 * background jobs, whose results later frames pick up.
 */
#include "app/GameScreen.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "app/App.h"
#include "app/AppUtil.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/Notify.h"
#include "app/PieceView.h"
#include "app/SandView.h"
#include "app/Scenery.h"
#include "app/ScreenKit.h"
#include "app/fx/Fx.h"
#include "core/Balance.h"
#include "core/Errors.h"
#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/EventSystem.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/tween/NodeTweens.h"
#include "look/Sfx.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"
#include "save/SaveManager.h"
#include "solve/Solver.h"
#include "story/Story.h"

const std::array<Color, 2> GameScreen::ItemColors{Theme::Candle, Theme::Violet};
const std::array<std::string_view, 2> GameScreen::ItemIcons{"Hint", "Hourglass"};
// No lock among them: a padlock marks the stones, and a sealed jar shows its count.
const std::array<std::string_view, 9> GameScreen::Glyphs{"",     "Moon",  "Star",     "Flower", "Coin",
                                                         "Gift", "Music", "Question", "Heart"};

namespace {


// Pads to at least two digits: 7 gives "07", 50 gives "50".
std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// The same jars in the same places with the same fills and seals over the same sand: what a stuck
// verdict was reached for.
bool SamePosition(const Round& a, const Round& b) {
  // The piece counts are compared here as well, so the loop below may index both lists with the
  // same `i`.
  if (a.Board.Occ != b.Board.Occ || a.Sand.C != b.Sand.C || a.Board.Pieces.size() != b.Board.Pieces.size()) return false;
  for (size_t i = 0; i < a.Board.Pieces.size(); ++i) {
    const Piece& p = a.Board.Pieces[i];
    const Piece& q = b.Board.Pieces[i];
    if (p.X != q.X || p.Y != q.Y || p.Fill != q.Fill || p.Alive != q.Alive || p.Lock != q.Lock) return false;
  }
  return true;
}


}  // namespace

using AppUtil::ReplaceAll;
using AppUtil::TopLeft;
using AppUtil::Uniform;

// Moves the four channels, alpha included, the fraction `k` of the way to 1: a channel of 0.2 with
// k 0.5 becomes 0.6. The clamp keeps a channel from overshooting 1.
Color GameScreen::Tint(Color c, float k) {
  k = Mathf::Clamp01(k);
  return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a + (1 - c.a) * k};
}

// ---- Loading and layout ----

std::optional<std::string> GameScreen::ReadLevelFile(const std::string& kind, int level) {
  // Kind "pic" and level 7 give Levels/pic_07. When LoadText is set it takes the place of the
  // resource loader, and the size limit is not applied.
  const std::string path = "Levels/" + kind + "_" + TwoDigits(level);
  return LoadText ? LoadText(path) : Resources::LoadText(path, MaxLevelFileBytes);
}

// Throws FormatError on a missing file or an unplayable board, before the run is counted or a node
// is built. The raised runsPlayed stays in memory here and reaches the disk with a later save.
void GameScreen::Begin(int level) {
  Level = level;
  const std::string nn = TwoDigits(level);
  auto read = [level](const std::string& kind) {
    auto text = ReadLevelFile(kind, level);
    if (!text) throw FormatError("missing resource Levels/" + kind + "_" + TwoDigits(level));
    return *text;
  };
  pic = Picture::Parse(read("pic"));
  Data = LevelData::Parse(read("level"));
  // An empty or headless file parses to a board nobody could ever clear.
  if (Data.Rows < 1 || Data.Pieces.empty()) throw FormatError("level " + nn + " has no board rows or no jars");
  R = ::Round::FromLevel(Data, pic);
  // The grain count before the first tick, against which Progress measures; taken any later it
  // would miss sand already drained.
  total = R->Sand.Grains();
  moveLimit = Data.Limit();
  SaveManager::Data().runsPlayed += 1;
  Build();
}

// The centre of a cell, measured from the board's top-left corner with y negative downwards: at a
// cell size of 100, cell (2, 1) gives (250, -150).
Vector2 GameScreen::CellPos(int x, int y) const { return {(x + 0.5f) * cell, -(y + 0.5f) * cell}; }

Vector2 GameScreen::BoardToPlay(Vector2 p) const {
  const Node* b = boardRt.Get();
  if (!b) return p;
  // Moves the origin from the board's top-left corner to the centre of the play area, to which the
  // board is anchored. For a board 500 wide and 600 high, whose centre lies 250 below, corner (0,
  // 0) becomes (-250, 50), the lower left corner of the sand.
  return p + Vector2{b->anchoredPosition.x - b->sizeDelta.x / 2, b->anchoredPosition.y + b->sizeDelta.y / 2};
}

// Touches count y upwards from the board's bottom, cells downwards from its top; subtracting the
// board's height joins the two. With six rows of 100, a touch at y 550 becomes -50, the centre
// line of row 0.
Vector2 GameScreen::BoardPos(Vector2 p) const { return {p.x, p.y - cell * R->Board.Rows}; }

Vector3 GameScreen::CellWorld(int x, int y) const {
  const Node* b = boardRt.Get();
  if (!b) return {};
  const Vector2 local = CellPos(x, y) + Vector2{-b->sizeDelta.x / 2, b->sizeDelta.y / 2};
  return b->LocalToWorld().Apply(local);
}

void GameScreen::Build() {
  Layout();
  if (Level == 1 && moves.empty()) ShowTutorial();
  bool sealed = false;
  for (const Piece& jar : R->Board.Pieces) sealed = sealed || jar.Frozen();
  if (!SaveManager::Data().seenSealTip && sealed) {
    // Marked and saved before the tip is shown, so leaving the level early does not bring it back
    // next time.
    SaveManager::Data().seenSealTip = true;
    SaveManager::Save("tip");
    ShowSealTip();
  }
}

float GameScreen::CellFor(float safeHeight, int rows) {
  // Shares the height left over among the rows plus six: 1500 units and 9 rows give a cell of 100.
  // The cap of 150 stops a board with few rows from growing on with a tall screen.
  return std::min((safeHeight - HudHeight - 230 - 40) / (rows + 6), 150.f);
}

// Creates nodes from `R` without changing the round, which is why both Build and Relayout can call
// it.
void GameScreen::Layout() {
  Node* root = GetNode();
  Scenery::Build(root, false);
  Node* safe = ScreenKit::SafeRoot(root);

  // Sized from the safe area, not the whole canvas: a notch and a home bar take their share, so
  // the board never runs over the item bar.
  const int rows = R->Board.Rows;
  cell = CellFor(safe->Size().y, rows);
  // The play area is W wide and W + B high, a square of sand on top of the board. Measured from
  // its centre, the sand's middle is therefore B / 2 up and the board's W / 2 down.
  const float W = Balance::Cols * cell, B = rows * cell;

  Node* card = Ui::Plate(safe, "Card", Theme::Ruby, 0.95f, false);
  Ui::Place(card, {0.5f, 1}, {0, -HudHeight - (W + B) / 2}, {W + 44, W + B + 44});
  Node* p = Ui::Rect("Play", safe);
  Ui::Place(p, {0.5f, 1}, {0, -HudHeight - (W + B) / 2 + 5}, {W, W + B});
  play = p;

  Ui::Place(Ui::Img(p, "SandBg", Ui::White(), Theme::SandWall), {0.5f, 0.5f}, {0, B / 2}, {W, W});
  SandView* sv = SandView::Create(p, pic, R->Sand, W);
  sv->GetNode()->anchoredPosition = {0, B / 2};
  sandView = sv;

  Node* board = Ui::Rect("Board", p);
  Ui::Place(board, {0.5f, 0.5f}, {0, -W / 2}, {W, B});
  boardRt = board;

  const ::Board& bd = R->Board;
  for (int y = 0; y < bd.Rows; ++y)
    for (int x = 0; x < bd.Cols; ++x) {
      const Color colour = y == 0 ? Theme::IntakeCell : (x + y) % 2 == 0 ? Theme::BoardCell : Theme::BoardCellAlt;
      Image* c = Ui::Img(board, "Cell", Ui::Fill(), colour, true);
      Node* cn = c->GetNode();
      TopLeft(cn);
      cn->anchoredPosition = CellPos(x, y);
      cn->sizeDelta = {cell - 6, cell - 6};
      if (bd.Occ[x + bd.Cols * y] == ::Board::Stone) {
        Image* stone = Ui::Stretch(Ui::Img(cn, "Stone", Ui::Fill(), Ui::Hex("4A3F55"), true), 4);
        Node* sn = stone->GetNode();
        Ui::At(Ui::Icon(sn, "Lock", 0.4f * cell, Color::White().WithAlpha(0.55f)), {0.5f, 0.5f}, {0, 0});
        Ui::Place(Ui::Img(sn, "Shine", Ui::Fill(), Color::White().WithAlpha(0.18f), true), {0.5f, 1},
                  {0, -0.18f * cell}, {0.6f * cell, 0.16f * cell});
      }
      if (y == 0) {
        Image* arrow = Ui::Icon(cn, "Back", 0.3f * cell, Theme::Plum.WithAlpha(0.3f));
        Ui::At(arrow, {0.5f, 0.5f}, {0, 0});
        arrow->GetNode()->localRotation = -90;
      }
    }

  for (const Piece& jar : bd.Pieces) {
    // Glyphs has nine entries; the clamp keeps a colour outside 0 to 8 from reading past them.
    const int g = std::clamp(jar.Color, 0, 8);
    views[jar.Id] = PieceView::Create(this, board, jar, cell, sv->ColorOf(jar.Color), std::string(Glyphs[g]));
  }

  // A clear image still takes pointer hits when raycastTarget is set. It makes the whole board one
  // touch area, the gaps between the cells included.
  Image* hit = board->AddComponent<Image>();
  hit->color = Color::Clear();
  hit->raycastTarget = true;
  auto* pad = board->AddComponent<TouchPad>();
  pad->Down = [this](Vector2 pos) { OnDown(pos); };
  pad->Drag = [this](Vector2 pos) { OnDrag(pos); };
  pad->Up = [this] { OnUp(); };

  BuildHud(safe);
  BuildItemBar(safe);
  // The tutorial bubble and the seal tip belong to the play area; drawn last, they are never
  // hidden behind another part of the screen.
  p->SetAsLastSibling();
  RefreshCounts();
  UpdateHud();
}

// Rebuilds the screen for a changed size and leaves the round as it is. What is on show must be
// noted before Clear, which removes the nodes it is read from, and the old references are reset
// before Layout and the restoring steps fill them again.
void GameScreen::Relayout() {
  if (!R) return;
  // What is on show besides the round: the tips, Pip's hint, a jar under the finger.
  const bool hadTutorial = tutorial.Alive();
  const bool hadSealTip = play && play.Get()->Find("IceTip");
  const int held = dragging ? dragging.Get()->Id() : -1;
  const std::optional<Step> shownHint = hintShown;
  const float oldCell = cell;
  Ref<Node> oldBoard = boardRt;
  ScreenKit::Clear(GetNode());
  views.clear();
  hintMark.Reset();
  tutorial.Reset();
  dragging.Reset();
  drainMarks.Reset();
  Layout();
  if (hadTutorial) ShowTutorial();
  if (hadSealTip) ShowSealTip();
  if (shownHint) MarkHint(*shownHint);
  if (PieceView* v = held >= 0 ? ViewOf(held) : nullptr) {
    dragging = v;
    // dragTarget and reachOrder hold cell indices and carry over as they are, but the grab offset
    // is a length and must scale with the cell: 30 at a cell of 100 becomes 36 at 120.
    grabOffset = grabOffset * (cell / oldCell);
    const int cols = R->Board.Cols;
    v->Lift(true);
    v->Follow(CellPos(dragTarget % cols, dragTarget / cols), CellPos(dragTarget % cols, dragTarget / cols));
    // The finger went down on the old board's pad; the press is handed to the new board so that
    // the rest of the drag and the release arrive there.
    if (Node* b = oldBoard.Get()) EventSystem::Retarget(b, boardRt.Get());
    ShowDrainMarks();
  }
}

void GameScreen::BuildHud(Node* safe) {
  Node* pause = Ui::Button(safe, "", Theme::Violet, [this] { Modals::Pause(this); }, 58, true);
  pause->name = "Pause";
  Ui::Place(pause, {0, 1}, {90, -80}, {120, 120});
  Ui::At(Ui::Icon(Ui::Face(pause), "Pause", 64, Color::White()), {0.5f, 0.5f}, {0, 4});

  const std::string name = Story::NameOf(Level);
  std::string title = "Level " + std::to_string(Level) + "  \xC2\xB7  " + name;
  Label* t = Ui::Title(safe, title, 38);
  t->GetNode()->name = "LevelTitle";
  Ui::Place(t, {0.5f, 1}, {-85, -60}, {578, 70});
  t->wordWrap = false;
  // Decided at the size of 38 given above, before auto-sizing is switched on: a title too wide
  // even then starts with "L12" instead of "Level 12".
  if (t->PreferredWidth() > 578) t->text = "L" + std::to_string(Level) + "  \xC2\xB7  " + name;
  t->fontSize = 54;
  t->autoSize = true;
  t->fontSizeMin = 32;
  t->fontSizeMax = 54;
  t->overflow = Label::Overflow::Ellipsis;

  Image* pill = Ui::Round(safe, "Moves", Ui::Fill(), Theme::Frost, 24);
  Ui::Place(pill, {0.5f, 1}, {-260, -134}, {200, 64});
  Node* pn = pill->GetNode();
  Ui::Stretch(Ui::Round(pn, "Outline", Ui::Frame(), Theme::Outline, 24), -3);
  Ui::Place(Ui::Round(pn, "Gloss", Ui::Fill(), Color::White().WithAlpha(0.35f), 14), {0.5f, 1}, {0, -16}, {170, 20});
  Label* ml = Ui::Stretch(Ui::Outlined(pn, "", 34, Color::White(), Theme::Outline, 0.24f, false));
  ml->GetNode()->name = "MovesLeft";
  movesPill = pill;
  movesText = ml;

  Image* frame = Ui::Round(safe, "ProgressFrame", Ui::Fill(), Theme::Outline, 22);
  Ui::Place(frame, {0.5f, 1}, {90, -134}, {412, 44});
  Image* bar = Ui::Stretch(Ui::Round(frame->GetNode(), "Progress", Ui::Fill(), Ui::Dark(Theme::NightDeep, 0.3f), 18), 4);
  Image* fill = Ui::Round(bar->GetNode(), "Fill", TexGen::RoundGradient(Theme::GoSet.Light, Theme::GoSet.Base),
                          Color::White(), 18);
  Node* fn = fill->GetNode();
  fn->anchorMin = {0, 0};
  // The fill is sized by its right anchor, which UpdateHud moves; 0.04 leaves a stub visible at
  // 0%.
  fn->anchorMax = {0.04f, 1};
  fn->pivot = {0, 0.5f};
  fn->SetOffsetMin({0, 0});
  fn->SetOffsetMax({0, 0});
  progressFill = fn;
  progressText = Ui::Stretch(Ui::Outlined(bar->GetNode(), "0%", 28, Color::White(), Theme::Outline, 0.24f, false));

  Label* coins = nullptr;
  Node* wallet = Ui::CoinPill(safe, "Wallet", &coins);
  Ui::At(wallet, {1, 1}, {-160, -80});
  walletCoins = coins;
}

void GameScreen::BuildItemBar(Node* safe) {
  static constexpr std::array<std::string_view, 2> Names{"Hint", "Undo"};
  static constexpr std::array<std::string_view, 2> Labels{"Pip's Hint", "Rewind"};
  static constexpr std::array<float, 2> Xs{-230, 70};
  // The slot number ties the arrays together, here and in UseItem and ItemIds::FromSlot: 0 is the
  // hint, 1 the rewind. A change of order must be made in all of them.
  for (int slot = 0; slot < 2; ++slot) {
    Node* b = Ui::Button(safe, "", ItemColors[slot], [this, slot] { UseItem(slot); }, 58, true);
    b->name = std::string(Names[slot]);
    Ui::Place(b, {0.5f, 0}, {Xs[slot], ItemBarTop - 85}, {220, 170});
    Node* face = Ui::Face(b);
    Ui::At(Ui::Icon(face, ItemIcons[slot], 80, Color::White()), {0.5f, 0.5f}, {0, 18});
    Label* l = Ui::Outlined(face, std::string(Labels[slot]), 32, Color::White(), Theme::Outline, 0.28f, true);
    Ui::Place(l, {0.5f, 0}, {0, 30}, {200, 40});
    l->autoSize = true;
    l->fontSizeMin = 20;
    l->fontSizeMax = 32;
    Image* ring = Ui::Img(b, "BadgeRing", TexGen::Disc(), Theme::Outline);
    Ui::Place(ring, {1, 1}, {-14, -14}, {72, 72});
    Image* badge = Ui::Img(ring->GetNode(), "Badge", TexGen::Disc(), Theme::Ruby);
    Ui::Place(badge, {0.5f, 0.5f}, {0, 0}, {60, 60});
    itemCounts[slot] = Ui::Stretch(Ui::Outlined(badge->GetNode(), "", 34, Color::White(), Theme::Outline, 0.2f, false));
    itemButtons[slot] = b;
  }
  Node* restart = Ui::Button(safe, "", Theme::Plum, [this] { Restart(); }, 58, true);
  restart->name = "Restart";
  Ui::Place(restart, {0.5f, 0}, {360, ItemBarTop - 85}, {170, 170});
  Ui::At(Ui::Icon(Ui::Face(restart), "Retry", 80, Color::White()), {0.5f, 0.5f}, {0, 8});
}

void GameScreen::ShowTutorial() {
  // The tip acts out the first step of the stored solution, so it fits only an untouched board:
  // Build asks for an empty move list, and ApplyMove takes the tip down.
  if (Data.Solution.empty() || !play) return;
  const Step s = Data.Solution.front();
  Node* tut = Ui::Rect("Tutorial", play.Get());
  tut->Stretch();
  Node* bubble = Ui::LightPlate(tut, "Bubble", Theme::Ruby, 1);
  PlaceTip(bubble, {880, 170}, 0);
  Label* text = Ui::Stretch(Ui::Text(bubble, Story::PipUi("tutorial", "Drag a jar into the top row\nunder sand of its colour!"),
                                     36, Theme::Ink, Label::Align::Center));
  text->wordWrap = true;
  text->SetMargins(30, 14, 30, 26);
  Image* pip = Ui::HasArt(std::string(Theme::ArtKeys::Mascot))
                   ? Ui::Img(tut, "Pip", Ui::Art(std::string(Theme::ArtKeys::Mascot)), Color::White())
                   : Ui::Img(tut, "Pip", TexGen::Icon("Bat"), Theme::Night);
  pip->GetNode()->name = "Pip";
  pip->preserveAspect = true;
  const Piece& jar = R->Board.Get(s.Piece);
  const Vector2 from = BoardToPlay(CellPos(jar.X, jar.Y));
  const Vector2 to = BoardToPlay(CellPos(s.X, s.Y));
  Ui::Place(pip, {0.5f, 0.5f}, from, {120, 120});
  Node* pn = pip->GetNode();
  Ref<Node> pr = pn;
  // Glides from the jar to its target, rests, jumps back and repeats without end, so the sequence
  // is linked to the node's lifetime and the callback goes through a Ref.
  Tweens::NewSequence()
      .SetTarget(pn)
      .SetLink(pn->Lifetime())
      .Append(DOAnchorPos(pn, to, 1.1f).SetEase(Ease::InOutSine))
      .AppendInterval(0.4f)
      .AppendCallback([pr, from] {
        if (Node* n = pr.Get()) n->anchoredPosition = from;
      })
      .SetLoops(-1, LoopType::Restart);
  tutorial = tut;
}

void GameScreen::PlaceTip(Node* tip, Vector2 size, int slot) {
  // The places in order of preference: below the board, its top 20 under the board's edge, when
  // that leaves the item buttons clear, else centred in the gap between the board and the item
  // bar when it fits there; then over the top of the sand square, one under the other. Only the
  // sand is never pressed: a tip must not cover a control. `slot` picks the n-th place, so the
  // tutorial and the seal tip of one level never cover each other either.
  static constexpr float Below = 105, Margin = 8;
  Node* p = play.Get();
  const Node* safe = p ? p->Parent() : nullptr;
  const float playBottom = p ? -p->anchoredPosition.y + p->sizeDelta.y / 2 : 0;  // from the safe top
  const float gap = (safe ? safe->Size().y : 0) - playBottom - ItemBarTop;
  // For a tip 170 high, a gap of 198 or more (105 + 85 + 8) puts it at the fixed distance below
  // the board, 186 to 198 centres it in the gap, and less sends it over the sand.
  if (gap >= Below + size.y / 2 + Margin) {
    if (slot-- == 0) return void(Ui::Place(tip, {0.5f, 0}, {0, -Below}, size));
  } else if (gap >= size.y + 2 * Margin) {
    if (slot-- == 0) return void(Ui::Place(tip, {0.5f, 0}, {0, -gap / 2}, size));
  }
  // `slot` was already lowered if a place below the board existed, so slot 1 then gets the first
  // place over the sand. Without such a place it stays 1, and a tip 170 high moves down by 178,
  // clear of the one above it.
  Ui::Place(tip, {0.5f, 1}, {0, -size.y / 2 - 3 * Margin - std::max(slot, 0) * (size.y + Margin)}, size);
}

void GameScreen::HideTutorial() {
  if (Node* t = tutorial.Get()) {
    KillTweensInChildren(t);
    Node::Destroy(t);
  }
  tutorial.Reset();
}

void GameScreen::ShowSealTip() {
  if (!play) return;
  Node* tip = Ui::LightPlate(play.Get(), "IceTip", Theme::Wax, 1);
  PlaceTip(tip, {940, 170}, tutorial ? 1 : 0);
  Label* text = Ui::Stretch(Ui::Text(tip,
                                     Story::PipUi("seal_tip", "Sealed jars can't move. Every jar you fill counts\nthe "
                                                              "wax seal down. At 0 it melts!"),
                                     34, Theme::Ink, Label::Align::Center));
  text->wordWrap = true;
  text->SetMargins(30, 14, 30, 26);
  auto* group = tip->AddComponent<CanvasGroup>();
  // Touches pass through the tip to whatever lies beneath it.
  group->blocksRaycasts = false;
  Ref<Node> ref = tip;
  // Stays seven seconds, then fades and removes itself; the Ref covers a tip that a Relayout has
  // destroyed in the meantime.
  DOFade(group, 0.f, 0.6f).SetDelay(7).OnComplete([ref] {
    if (Node* n = ref.Get()) Node::Destroy(n);
  });
}

void GameScreen::RefreshCounts() {
  for (int slot = 0; slot < 2; ++slot)
    if (Label* l = itemCounts[slot].Get()) {
      const int n = Inventory::Get(ItemIds::FromSlot(slot));
      l->text = n < 1 ? "+" : std::to_string(n);
    }
}

void GameScreen::OnEnable() {
  // A second subscription would overwrite inventoryToken, and the first could no longer be
  // removed.
  if (subscribed) return;
  subscribed = true;
  Ref<GameScreen> self = this;
  inventoryToken = Inventory::Changed.Subscribe([self](const ItemChange&) {
    if (GameScreen* g = self.Get()) g->RefreshCounts();
  });
}

void GameScreen::OnDisable() {
  if (!subscribed) return;
  subscribed = false;
  Inventory::Changed.Unsubscribe(inventoryToken);
}

void GameScreen::OnDestroy() {
  // The time scale is global: leaving a paused game without this would freeze the screens that
  // follow.
  SetPaused(false);
  KillTweensInChildren(GetNode());
}

// ---- Derived values ----

float GameScreen::Progress() const {
  if (!R) return 0;
  // The share of grains gone: 400 left of 1000 gives 0.6. The max avoids a division by zero for a
  // picture without sand.
  return 1.f - static_cast<float>(R->Sand.Grains()) / static_cast<float>(std::max(total, 1));
}

int GameScreen::MovesLeft() const { return moveLimit + extraMoves - static_cast<int>(moves.size()); }

bool GameScreen::Busy() const { return Finished || Modal::Top() != nullptr; }

// Under turbo a single quiet frame is enough, as each frame runs many ticks; at normal speed the
// board must rest for 0.3 seconds.
bool GameScreen::Settled() const { return TurboSteps >= 1 ? idleFor > 0 : idleFor > 0.3f; }

PieceView* GameScreen::ViewOf(int id) const {
  auto it = views.find(id);
  return it == views.end() ? nullptr : it->second.Get();
}

SandView* GameScreen::Sand() const { return sandView.Get(); }

bool GameScreen::OnTrack() const {
  // The size test also guarantees that Data.Solution[moves.size()] exists, on which RequestHint
  // relies. Equal moves are not enough when `diverged` is set, because a move made while sand was
  // still running can lead to a different position.
  if (diverged || moves.size() >= Data.Solution.size()) return false;
  for (size_t i = 0; i < moves.size(); ++i)
    if (!(moves[i] == Data.Solution[i])) return false;
  return true;
}

// ---- Touches ----

void GameScreen::OnDown(Vector2 pos) {
  if (!R || Busy()) return;
  // With no moves left a touch brings the dialog back even after it was closed; setting outShown
  // keeps Update from opening it a second time.
  if (MovesLeft() <= 0) {
    outShown = true;
    Modals::OutOfMoves(this);
    return;
  }
  const ::Board& bd = R->Board;
  // floor rather than a plain cast, which rounds towards zero: a touch slightly left of the board
  // gives -1 and is rejected instead of landing in column 0.
  const int x = static_cast<int>(std::floor(pos.x / cell));
  const int y = bd.Rows - 1 - static_cast<int>(std::floor(pos.y / cell));
  if (x < 0 || y < 0 || x >= bd.Cols || y >= bd.Rows) return;
  const int v = bd.Occ[x + bd.Cols * y];
  if (v < 0) return;
  const Piece& jar = bd.Get(v);
  if (!jar.Alive) return;
  PieceView* view = ViewOf(jar.Id);
  if (!view) return;
  if (jar.Frozen()) {
    view->Shake();
    std::string text = Story::PipUi("sealed", "Sealed! Fill {n} more jar{s} to melt the wax.");
    text = ReplaceAll(ReplaceAll(text, "{n}", std::to_string(jar.Lock)), "{s}", jar.Lock > 1 ? "s" : "");
    Notify::Toast(text, "ice");
    Sfx::Play("deny", 1, 1, 0);
    return;
  }
  // The list includes the cell the jar stands on, hence the test for fewer than two.
  std::vector<int> cells = bd.Reachable(jar);
  if (cells.size() < 2) {
    // Walled in where it stands: nothing to pick up.
    view->Shake();
    Sfx::Play("deny", 1, 1, 0);
    return;
  }
  dragging = view;
  reachOrder = std::move(cells);
  reach = std::set<int>(reachOrder.begin(), reachOrder.end());
  // The distance from the jar's own cell to the finger. OnDrag subtracts it again, so the jar does
  // not jump to centre itself under the finger.
  grabOffset = BoardPos(pos) - CellPos(jar.X, jar.Y);
  dragTarget = jar.X + bd.Cols * jar.Y;
  view->Lift(true);
  ShowDrainMarks();
  Sfx::Play("click", 1.3f, 0.6f);
}

void GameScreen::OnDrag(Vector2 pos) {
  PieceView* view = dragging.Get();
  if (!view || !R) return;
  const int cols = R->Board.Cols;
  const Vector2 f = BoardPos(pos) - grabOffset;
  int best = dragTarget;
  float bestD = std::numeric_limits<float>::max();
  for (int c : reachOrder) {
    const Vector2 d = (CellPos(c % cols, c / cols) - f) / cell;
    // A squared distance in cells; since the limit below is 1, no root is needed. A finger 0.6
    // across and 0.7 down from a cell gives 0.85 and still snaps to it.
    const float dist = d.SqrMagnitude();
    if (dist < bestD) {
      bestD = dist;
      best = c;
    }
  }
  // More than a cell from every offered cell the jar waits at home, and a release there moves
  // nothing: a slip of the finger costs no move.
  if (bestD > 1) best = view->P().X + cols * view->P().Y;
  if (best != dragTarget) {
    dragTarget = best;
    Sfx::Play("click", 1.6f, 0.25f, 0.04f);
  }
  view->Follow(f, CellPos(dragTarget % cols, dragTarget / cols));
}

void GameScreen::OnUp() {
  PieceView* view = dragging.Get();
  if (!view || !R) {
    dragging.Reset();
    return;
  }
  // EndDrag clears `dragging` but leaves dragTarget alone, so the drop cell can still be read
  // below. A drop on the jar's own cell is no move.
  EndDrag();
  const int cols = R->Board.Cols;
  const Piece& jar = view->P();
  if (dragTarget != jar.X + cols * jar.Y) ApplyMove(jar.Id, dragTarget % cols, dragTarget / cols);
}

void GameScreen::EndDrag() {
  if (PieceView* v = dragging.Get()) v->Lift(false);
  dragging.Reset();
  if (Node* marks = drainMarks.Get()) Node::Destroy(marks);
  drainMarks.Reset();
}

void GameScreen::ShowDrainMarks() {
  Node* board = boardRt.Get();
  PieceView* view = dragging.Get();
  if (!board || !view) return;
  Node* marks = Ui::Rect("DrainMarks", board);
  marks->Stretch();
  // Over the cells, under every jar.
  int under = board->ChildCount() - 1;
  for (const auto& [id, ref] : views)
    if (const PieceView* v = ref.Get()) under = std::min(under, v->GetNode()->SiblingIndex());
  marks->SetSiblingIndex(under);
  const Color colour = sandView ? sandView->ColorOf(view->P().Color) : Color::White();
  for (int x = 0; x < R->Board.Cols; ++x) {
    Node* m = Ui::Img(marks, "DrainMark", Ui::Fill(), colour.WithAlpha(0.75f), true)->GetNode();
    TopLeft(m);
    m->anchoredPosition = CellPos(x, 0);
    m->sizeDelta = {cell - 26, cell - 26};
  }
  drainMarks = marks;
  UpdateDrainMarks();
}

void GameScreen::UpdateDrainMarks() {
  Node* marks = drainMarks.Get();
  PieceView* view = dragging.Get();
  if (!marks || !view) return;
  const Piece& jar = view->P();
  const int cols = R->Board.Cols;
  // A column lights up when some reachable placement would drain and has one of the jar's cells in
  // the top row, that is where y + Dy is 0. With the jar at x 2, y 1, a cell at offset (1, -1)
  // lights column 3. Sand on the move changes the answer, so Update calls this again after active
  // ticks.
  std::vector<bool> drains(cols, false);
  for (int c : reachOrder) {
    const int x = c % cols, y = c / cols;
    if (!R->WouldDrain(jar, x, y)) continue;
    for (int i = 0; i < jar.Size(); ++i)
      if (const int col = x + jar.Dx()[i]; jar.Dy()[i] == -y && col >= 0 && col < cols) drains[col] = true;
  }
  for (int x = 0; x < cols && x < marks->ChildCount(); ++x) marks->GetChild(x)->SetActive(drains[x]);
}

bool GameScreen::IsLegal(const Step& s) const {
  // A step may come from a level file, so the piece number and the coordinates are range-checked
  // before they are used to look anything up.
  if (!R || s.Piece < 0 || s.Piece >= static_cast<int>(R->Board.Pieces.size())) return false;
  const Piece& jar = R->Board.Get(s.Piece);
  if (!jar.Alive) return false;
  if (s.X < 0 || s.Y < 0 || s.X >= R->Board.Cols || s.Y >= R->Board.Rows) return false;
  const auto cells = R->Board.Reachable(jar);
  return std::find(cells.begin(), cells.end(), s.X + R->Board.Cols * s.Y) != cells.end();
}

bool GameScreen::BotMove(const Step& s) {
  if (!IsLegal(s)) return false;
  ApplyMove(s.Piece, s.X, s.Y);
  return true;
}

void GameScreen::ApplyMove(int id, int x, int y) {
  // The first level's tip stays until the player has made a move, not merely touched a jar.
  HideTutorial();
  // Steps a throwaway copy: a non-zero result means that the sand had not settled when the move
  // was made, so the stored solution may no longer fit. It has to happen before the board changes.
  if (R->Clone().Step() != 0) diverged = true;
  // Taken before the move, so the last snapshot pairs with the last entry of `moves`. Past MaxUndo
  // the oldest snapshot goes while its move stays counted, and that move can no longer be rewound.
  undo.push_back(R->Clone());
  if (undo.size() > MaxUndo) undo.erase(undo.begin());
  Piece& jar = R->Board.Get(id);
  R->Board.Move(jar, x, y);
  moves.push_back(Step{id, x, y});
  // The quiet time counts from the last move too, not only from the last sand tick.
  idleFor = 0;
  outShown = false;
  ClearHint();
  checkStuck = true;
  stuckShown = false;
  if (R->WouldDrain(jar, x, y))
    Sfx::Play("drop", 1.1f, 1, 0);
  else
    Sfx::Play("stack", 1.0f, 1, 0);
}

// ---- Frame ----

bool GameScreen::AnyJarGliding() const {
  for (const auto& [id, ref] : views)
    if (const PieceView* v = ref.Get(); v && v->Gliding()) return true;
  return false;
}

void GameScreen::Update() {
  if (!R) return;
  const float dt = Time::deltaTime;
  if (!Finished && !paused) {
    accum += dt * Balance::TicksPerSecond;
    // Runs the whole ticks owed and keeps the fraction: of 1.5 owed, one runs and 0.5 carries
    // over. After a long frame at most TickCap run, and a backlog still above the cap is dropped
    // so that the sand does not race to catch up.
    int n = std::min(static_cast<int>(accum), static_cast<int>(TickCap));
    accum -= n;
    if (accum > TickCap) accum = 0;
    // Turbo replaces the count altogether, so the ticks per frame no longer depend on elapsed
    // time.
    if (TurboSteps >= 1) n = TurboSteps;
    bool active = false;
    for (int i = 0; i < n; ++i) {
      if (R->Step() > 0) {
        active = true;
        // Called after each active tick and not once per frame, since it shows what the latest
        // step recorded.
        TickEffects();
      }
    }
    if (active) {
      if (SandView* sv = sandView.Get()) sv->Refresh();
      UpdateDrainMarks();
      idleFor = 0;
    } else if (AnyJarGliding()) {
      // A jar still on its way to its cell is not a quiet board: no stuck or out-of-moves
      // dialog over a moving jar.
      idleFor = 0;
    } else {
      idleFor += dt;
    }
    // Tested before the move limit, so a last allowed move that clears the sand wins.
    if (R->Won()) {
      Win();
    } else if (MovesLeft() < 1 && !outShown && idleFor > 0.5f && !dragging && !Modal::Top()) {
      outShown = true;
      Modals::OutOfMoves(this);
    } else if (!dragging && !Modal::Top()) {
      // Held while a dialog is open or a jar is held (a due check would skip and the position
      // never be looked at again, a verdict waits in its slot); it goes on once they have gone.
      StuckCheck();
    }
  }
  for (auto& [id, ref] : views)
    if (PieceView* v = ref.Get()) v->Sync();
  UpdateHud();
  // While paused the result waits in its slot. An empty one means that the search found no move or
  // failed, and it costs no hint.
  if (std::optional<Step> result; !paused && hintJob.Take(result)) {
    if (!result) {
      Notify::Toast(Story::PipUi("hint_none", "No way forward from here. Try Rewind!"), "hint");
      Sfx::Play("deny");
    } else {
      SpendHint(*result);
    }
  }
}

void GameScreen::UpdateHud() {
  const float p = Progress();
  if (Node* fill = progressFill.Get()) {
    // The stub of 0.04 plus a share of the rest: half done gives 0.52.
    fill->anchorMax.x = p < 0 ? 0.04f : 0.04f + 0.96f * std::min(p, 1.f);
    fill->SetOffsetMax({0, 0});
  }
  // Rounded down, so 99.9 still reads 99% while grains remain.
  if (Label* t = progressText.Get()) t->text = std::to_string(static_cast<int>(std::floor(p * 100))) + "%";
  const int left = MovesLeft();
  const std::string text = "Moves " + std::to_string(std::max(left, 0));
  // Comparing the text limits the recolouring and the punch to frames in which the number has
  // changed; otherwise the punch would restart every frame during the last five moves.
  if (Label* mt = movesText.Get(); mt && mt->text != text) {
    mt->text = text;
    if (Image* pill = movesPill.Get()) {
      pill->color = left < 6 ? Theme::Ruby : left < 16 ? Theme::Candle : Theme::Frost;
      if (left >= 1 && left <= 5) {
        Node* pn = pill->GetNode();
        // Finishes a punch still running and resets the scale, or quick changes would start from a
        // half-scaled pill.
        DOKill(pn, true);
        pn->localScale = Vector3::One();
        DOPunchScale(pn, {0.12f, 0.12f, 0}, 0.3f, 6, 1);
      }
    }
  }
  if (Label* c = walletCoins.Get()) c->text = Ui::Num(SaveManager::Data().coins);
}

void GameScreen::TickEffects() {
  SandView* sv = sandView.Get();
  const ::Round& r = *R;
  const ::Board& bd = r.Board;
  if (sv) {
    const Node* sn = sv->GetNode();
    const Vector2 sc = sn->anchoredPosition, ss = sn->sizeDelta;
    for (int c = 0; c < static_cast<int>(r.LastDrain.size()) && c < bd.Cols; ++c) {
      const int drained = r.LastDrain[c];
      if (drained <= 0) continue;
      const Piece* docked = bd.DockedAt(c);
      const Color colour = sv->ColorOf(docked ? docked->Color : 1);
      const Vector2 target = BoardToPlay({(c + 0.5f) * cell, -0.5f * cell});
      // At most two grains fly per column and tick, however many drained.
      for (int i = 0; i < std::min(drained, 2); ++i) {
        const Vector2 from{sc.x - ss.x / 2 + (Uniform(0, 1) + c) * cell, sc.y - ss.y / 2 + Uniform(0, 0.25f * cell)};
        const Vector2 to = target + Vector2{Uniform(-0.3f, 0.3f) * cell, 0};
        sv->Fly(from, to, colour, Uniform(0.18f, 0.3f));
      }
      Sfx::Play("tap", Uniform(1.4f, 1.8f), 0.18f, 0.06f);
    }
    if (!r.LastSwept.empty()) {
      // Used when no docked jar has the swept colour; otherwise the grains fly to the first jar
      // found that does.
      float x = 2.5f;
      for (int c = 0; c < bd.Cols; ++c)
        if (const Piece* d = bd.DockedAt(c); d && d->Color == r.LastSweptColor) {
          x = d->X + 0.5f;
          break;
        }
      const Vector2 target = BoardToPlay({x * cell, -0.5f * cell});
      const size_t count = r.LastSwept.size();
      // Thins out a large sweep: 200 grains give a stride of 5 and 40 flights. Below 80 the stride
      // is 1 and each grain flies.
      const size_t stride = std::max<size_t>(1, count / 40);
      const int w = std::max(r.Sand.W, 1);
      for (size_t i = 0; i < count; i += stride) {
        const int idx = r.LastSwept[i];
        sv->Fly(sv->GrainPos(idx % w, idx / w), target, sv->ColorOf(r.LastSweptColor), Uniform(0.35f, 0.7f));
      }
      Sfx::Play("reveal", 1.2f, 0.5f, 0.3f);
    }
  }
  for (int id : bd.JustThawed) {
    if (PieceView* v = ViewOf(id)) v->Thaw();
    Sfx::Play("splash", 1.3f, 0.6f);
  }
  for (int id : r.JustFilled) {
    if (PieceView* v = ViewOf(id)) v->Pop();
    Sfx::Play("pop", Uniform(0.95f, 1.1f), 1);
  }
}

void GameScreen::Win() {
  if (Finished) return;
  Finished = true;
  ClearHint();
  EndDrag();
  int coins = Balance::WinCoins(Level);
  // Must be read before RecordWin, which can move the record's level on; after it, a first win
  // would look like a replay. A replay pays a third, rounded down: 50 becomes 16.
  if (Level < SaveManager::Data().level) coins /= 3;
  SaveManager::RecordWin(Level, 1);
  granted = coins;
  // Both branches carry the reason "level_win", which the drill listens for; the second still
  // writes the record when there are no coins to grant.
  if (coins > 0)
    Inventory::Grant({Reward{ItemIds::Coin, coins}}, "level_win");
  else
    SaveManager::Save("level_win");
  Sfx::Play("win", 1, 1);
  if (TurboSteps < 1 && play) Fx::StarBurst(play.Get(), 10, 320);
  Ref<GameScreen> self = this;
  Tweens::DelayedCall(0.6f, [self] {
    GameScreen* g = self.Alive() ? self.Get() : nullptr;
    // The screen may have changed during the delay, and the reward must not open over another one.
    // With TurboSteps set, the driver moves on by itself.
    if (!g || !App::I || App::I->Current() != g || TurboSteps != 0) return;
    App::I->ShowReward(g->Level, g->granted);
  });
}

void GameScreen::StuckCheck() {
  if (Finished || Modal::Top()) return;
  if (DrainSearch::Outcome verdict; stuckJob.Take(verdict)) {
    // The player may have moved while the search ran, so the verdict counts only if the round
    // still matches the clone kept at its start.
    const bool current = stuckPosition && SamePosition(*stuckPosition, *R);
    stuckPosition.reset();
    // Only a search that has looked at every arrangement may call the player stuck.
    if (current && verdict == DrainSearch::Outcome::Stuck && !stuckShown) {
      stuckShown = true;
      Modals::Stuck(this);
      return;
    }
  }
  // checkStuck is cleared only past this line, so a restless board or a running search postpones
  // the check and does not lose it.
  if (!checkStuck || idleFor <= 0.4f || stuckJob.Busy()) return;
  checkStuck = false;
  if (stuckShown) return;
  stuckPosition = R->Clone();
  // The worker gets a clone and a copy of the search hook, never `R` itself, which keeps changing
  // on the main thread. A search that throws gives Unknown, which opens no dialog.
  stuckJob.Start(
      [position = R->Clone(), search = StuckSearch] {
        return search ? search(position) : DrainSearch().Run(position).Verdict;
      },
      DrainSearch::Outcome::Unknown);
}

// Both flags are needed: with stuckShown still set, StuckCheck would drop the request without
// searching.
void GameScreen::RecheckStuck() {
  stuckShown = false;
  checkStuck = true;
}

void GameScreen::SetPaused(bool on) {
  // A repeated pause would store 0 as the scale to return to, and the game would stay frozen after
  // resuming.
  if (on == paused) return;
  paused = on;
  if (on) {
    // A drag in flight is dropped where it started: no move lands behind the dialog.
    EndDrag();
    timeScaleBeforePause = Time::timeScale;
    Time::timeScale = 0;
  } else {
    Time::timeScale = timeScaleBeforePause;
  }
}

void GameScreen::AddMoves(int n) {
  // Lets the dialog open again when the added moves run out too.
  outShown = false;
  extraMoves += n;
  movesBought += 1;
  if (Image* pill = movesPill.Get()) {
    Node* pn = pill->GetNode();
    DOKill(pn, true);
    pn->localScale = Vector3::One();
    DOPunchScale(pn, {0.25f, 0.25f, 0}, 0.4f, 6, 1);
  }
  Sfx::Play("star", 1.2f, 1);
}

// ---- Items ----

void GameScreen::UseItem(int slot) {
  if (Busy() || slot < 0 || slot > 1) return;
  if (Inventory::Get(ItemIds::FromSlot(slot)) < 1) {
    Modals::GetItem(slot, nullptr);
    return;
  }
  if (slot == 1)
    Undo(false);
  else
    RequestHint();
}

void GameScreen::Restart() {
  if (Busy()) return;
  // Before the first move there is nothing to lose, so no confirmation is asked.
  if (moves.empty())
    App::I->StartLevel(Level, false);
  else
    Modals::ConfirmRestart(this);
}

void GameScreen::Undo(bool free) {
  // Checked before TrySpend, so an empty history costs no item.
  if (undo.empty()) {
    Notify::Toast(Story::PipUi("rewind_empty", "Nothing to rewind yet"), "undo");
    Sfx::Play("deny");
    return;
  }
  if (!free && !Inventory::TrySpend(ItemIds::Undo, 1, "undo")) return;
  ::Round snapshot = std::move(undo.back());
  undo.pop_back();
  if (!moves.empty()) moves.pop_back();
  outShown = false;
  EndDrag();
  // Copied into the existing round instead of replacing it, as the views were created on its
  // pieces and sand; Restore and Refresh then bring them into line. With one entry fewer in
  // `moves`, the move also returns to the count.
  R->CopyFrom(snapshot);
  for (auto& [id, ref] : views)
    if (PieceView* v = ref.Get()) v->Restore();
  if (SandView* sv = sandView.Get()) sv->Refresh();
  ClearHint();
  stuckShown = false;
  Sfx::Play("shuffle", 1.2f, 0.6f);
}

void GameScreen::RequestHint() {
  // A result not yet taken counts as a running search: the slot must not be rewritten.
  if (hintJob.Busy()) return;
  // The stored solution's next move, unless it is no longer a legal move here (a level file
  // out of step with its picture): then the worker searches like off the track.
  if (OnTrack() && IsLegal(Data.Solution[moves.size()])) {
    SpendHint(Data.Solution[moves.size()]);
    return;
  }
  Notify::Toast(Story::PipUi("hint_thinking", "Pip is thinking..."), "hint");
  // Searches a clone within fixed limits on states and nodes; Update collects the result. An
  // exception ends as an empty result, just like a search that finds nothing.
  hintJob.Start(
      [position = R->Clone()] {
        Solver solver;
        solver.MaxStates = HintStates;
        solver.NodeBudget = HintBudget;
        return solver.Hint(position);
      },
      std::nullopt);
}

void GameScreen::SpendHint(const Step& s) {
  // The item is paid for only here, with a move at hand. If none is left by the time a search
  // ends, nothing is shown.
  if (!Inventory::TrySpend(ItemIds::Hint, 1, "hint")) return;
  Sfx::Play("hint");
  ClearHint();
  MarkHint(s);
}

// Draws the hint without charging for it, so Relayout can use it to restore one already paid for.
void GameScreen::MarkHint(const Step& s) {
  PieceView* v = ViewOf(s.Piece);
  if (!v) return;
  v->Pulse(true);
  hintMark = v->Ghost(CellPos(s.X, s.Y));
  hintShown = s;
}

// Also forgets hintShown; otherwise the next Relayout would bring an outdated hint back.
void GameScreen::ClearHint() {
  for (auto& [id, ref] : views)
    if (PieceView* v = ref.Get(); v && !v->Gone()) v->Pulse(false);
  if (Node* m = hintMark.Get()) {
    KillTweensInChildren(m);
    Node::Destroy(m);
  }
  hintMark.Reset();
  hintShown.reset();
}
