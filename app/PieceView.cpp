/*
 * Draws one jar of the board and keeps it in step with its Piece. Build makes the layers once,
 * from the rim up to the wax seal; after that Sync compares the piece with the values last shown
 * and eases the node towards target. While the jar is lifted the drag sets target through Follow,
 * otherwise it comes from the piece's cell. Pop, Shake, Thaw, Pulse and Ghost add effects, and
 * Restore drops the jar's running effects and returns it to the piece's state.
 */
#include "app/PieceView.h"

#include <cmath>
#include <random>
#include <set>

#include "app/AppUtil.h"
#include "app/GameScreen.h"
#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/tween/NodeTweens.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"

namespace {

// Within this many canvas units of its cell a jar counts as arrived.
constexpr float GlideRest = 0.5f;
// The hint ghost's breathing low: its dark rim still stands out on the lightest jar or cell.
constexpr float GhostFaintest = 0.75f;

Image* Tile(Node* parent, const std::string& name, Color colour) { return Ui::Img(parent, name, Ui::Fill(), colour, true); }


}  // namespace

using AppUtil::TopLeft;
using AppUtil::Uniform;

// Puts a square on the cell (dx, dy) of the jar, counted from the node's own cell. Board rows grow
// downwards, hence the minus. With cell 100, dx 1, dy 2 and shrink 7 it sits at (100, -200) and is
// 86 wide.
void PieceView::Place(Node* node, int dx, int dy, float cell, float shrink) {
  node->anchorMin = node->anchorMax = {0.5f, 0.5f};
  node->pivot = {0.5f, 0.5f};
  node->anchoredPosition = {dx * cell, -dy * cell};
  node->sizeDelta = {cell - 2 * shrink, cell - 2 * shrink};
}

PieceView* PieceView::Create(GameScreen* game, Node* board, const Piece& piece, float cell, Color color,
                             const std::string& glyph) {
  Node* n = Ui::Rect("Piece" + std::to_string(piece.Id), board);
  TopLeft(n);
  n->sizeDelta = {cell, cell};
  auto* view = n->AddComponent<PieceView>();
  view->game = game;
  view->board = board;
  view->id = piece.Id;
  view->cell = cell;
  view->height = piece.Height();
  view->Build(piece, color, glyph);
  return view;
}

// Looked up by id on each call, so the view holds no reference into a board that may have been
// replaced.
const Piece& PieceView::P() const { return game->R->Board.Get(id); }

Vector2 PieceView::Home() const {
  const Piece& p = P();
  return game->AnchorPos(p.X, p.Y);
}

void PieceView::Build(const Piece& piece, Color color, const std::string& glyph) {
  Node* n = GetNode();
  const auto& dx = piece.Dx();
  const auto& dy = piece.Dy();
  std::set<int> keys;
  // Cell (1, 2) gets key 21; its right neighbour would be 22 and the one below it 31. This works
  // while a jar is under 10 cells wide.
  for (size_t i = 0; i < dx.size(); ++i) keys.insert(dx[i] + 10 * dy[i]);

  // The rim is the jar's outline: dark enough to stand out on every board cell, whatever the
  // sand's colour (a cream jar on the cream intake row).
  const Color rim = Theme::LegibleOn(Ui::Dark(color, 0.35f), {Theme::IntakeCell, Theme::BoardCell, Theme::BoardCellAlt},
                                     Theme::LegibleShape);
  const Color body = GameScreen::Tint(color, 0.3f);
  const Color fillColour = Ui::Dark(color, 0.12f);
  bodyColour = body;
  struct Pass {
    const char* name;
    Color colour;
    float inset;
  };
  // The whole rim is laid down before the body. Drawn cell by cell instead, the next cell's rim
  // would cover the body bridge that leads into it.
  for (const Pass& pass : {Pass{"Rim", rim, 7}, Pass{"Body", body, 14}}) {
    const float s = pass.inset;
    for (size_t i = 0; i < dx.size(); ++i) {
      Place(Tile(n, pass.name, pass.colour)->GetNode(), dx[i], dy[i], cell, s);
      const int key = dx[i] + 10 * dy[i];
      if (keys.count(key + 1)) {
        // With an inset of 7 the gap between two tiles is 14; the bridge is 22 across it, so it
        // laps 4 over each tile, and it stops 8 short of the tile's edge at both ends.
        Node* b = Ui::Img(n, "Bridge", Ui::White(), pass.colour)->GetNode();
        Place(b, 0, 0, cell, 0);
        b->anchoredPosition = {dx[i] * cell + cell / 2, -dy[i] * cell};
        b->sizeDelta = {2 * s + 8, cell - 2 * s - 16};
      }
      if (keys.count(key + 10)) {
        Node* b = Ui::Img(n, "Bridge", Ui::White(), pass.colour)->GetNode();
        Place(b, 0, 0, cell, 0);
        b->anchoredPosition = {dx[i] * cell, -dy[i] * cell - cell / 2};
        b->sizeDelta = {cell - 2 * s - 16, 2 * s + 8};
      }
    }
  }

  for (size_t i = 0; i < dx.size(); ++i) {
    Image* f = Tile(n, "Fill", fillColour);
    f->type = Image::Type::Filled;
    f->fillMethod = Image::FillMethod::Vertical;
    f->fillOrigin = 0;
    f->fillAmount = 0;
    Place(f->GetNode(), dx[i], dy[i], cell, 19);
    fills.push_back(f);
    // Rows are counted from the bottom, so the sand rises from row 0.
    fillRow.push_back(height - 1 - dy[i]);
  }

  Node* gloss = Tile(n, "Gloss", Color::White().WithAlpha(0.28f))->GetNode();
  Place(gloss, 0, 0, cell, 21);
  gloss->anchoredPosition.y += 0.22f * cell;
  gloss->sizeDelta.y = 0.16f * cell;

  // The glyph and the percentage sit on the body while the jar is empty and on the fill as it
  // rises: each reads on both.
  if (!glyph.empty()) {
    Image* icon = Ui::Icon(n, glyph, 0.3f * cell, Theme::LegibleOn(rim, {body, fillColour}, Theme::LegibleShape));
    icon->GetNode()->name = "Glyph";
  }

  size_t corner = 0;
  // Picks the rightmost cell of the lowest row for the percentage: cells (0,0), (1,0) and (0,1)
  // give (0,1).
  for (size_t i = 1; i < dx.size(); ++i)
    if (dy[i] > dy[corner] || (dy[i] == dy[corner] && dx[i] > dx[corner])) corner = i;
  // Bright sand, above 0.55, starts from dark text and other sand from white: pure red gives 0.3,
  // so white. LegibleOn then has the last word.
  const float lum = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
  const Color pctColour =
      Theme::LegibleOn(lum > 0.55f ? Ui::Dark(rim, 0.3f) : Color::White(), {body, fillColour}, Theme::LegibleText);
  Label* label = Ui::Text(n, "0%", 0.19f * cell, pctColour, Label::Align::BottomRight);
  label->GetNode()->name = "Pct";
  if (!dx.empty()) Place(label->GetNode(), dx[corner], dy[corner], cell, 18);
  label->wordWrap = false;
  pct = label;

  Node* iceNode = Ui::Rect("Ice", n);
  iceNode->anchorMin = iceNode->anchorMax = {0.5f, 0.5f};
  iceNode->sizeDelta = {0, 0};
  for (size_t i = 0; i < dx.size(); ++i) {
    Image* frost = Tile(iceNode, "Frost", Theme::WaxGlaze.WithAlpha(0.6f));
    Place(frost->GetNode(), dx[i], dy[i], cell, 5);
    Image* shine = Tile(frost->GetNode(), "Shine", Color::White().WithAlpha(0.5f));
    Ui::Place(shine, {0.3f, 0.75f}, {0, 0}, {0.35f * cell, 0.1f * cell});
    shine->GetNode()->localRotation = 35;
  }
  Image* sealRim = Ui::Img(iceNode, "SealRim", TexGen::Disc(), Theme::WaxDark);
  Ui::Place(sealRim, {0.5f, 0.5f}, {0, 0}, {0.56f * cell, 0.56f * cell});
  Image* lockBg = Ui::Img(sealRim->GetNode(), "LockBg", TexGen::Disc(), Theme::Wax);
  Ui::Place(lockBg, {0.5f, 0.5f}, {0, 0.02f * cell}, {0.48f * cell, 0.48f * cell});
  Ui::At(Ui::Icon(lockBg->GetNode(), "Crest", 0.42f * cell, Theme::WaxDark.WithAlpha(0.55f)), {0.5f, 0.5f}, {0, 0});
  Label* count = Ui::Outlined(lockBg->GetNode(), "", 0.32f * cell, Color::White(), Theme::Outline, 0.25f, false);
  Ui::Stretch(count);
  count->GetNode()->name = "LockCount";
  lockText = count;
  ice = iceNode;
  // The overlay is built for unlocked jars too, so Sync and Restore can show it later without
  // building anything.
  iceNode->SetActive(piece.Lock > 0);

  target = game->AnchorPos(piece.X, piece.Y);
  n->anchoredPosition = target;
}

void PieceView::Lift(bool on) {
  Node* n = GetNode();
  // Sync leaves target alone while this is set, so the drag decides it. On release target goes
  // back to the piece's cell and Sync glides the jar there.
  lifted = on;
  DOKill(n);
  DOScale(n, on ? 1.06f : 1.f, 0.12f);
  if (on)
    n->SetAsLastSibling();
  else
    target = Home();
}

void PieceView::Follow(Vector2, Vector2 snapped) { target = snapped; }

bool PieceView::Gliding() const {
  const Node* n = GetNode();
  if (gone || lifted || !n->ActiveInHierarchy()) return false;
  return (n->anchoredPosition - target).SqrMagnitude() > GlideRest * GlideRest;
}

void PieceView::Sync() {
  if (gone || !game || !game->R) return;
  Node* n = GetNode();
  const Piece& p = P();
  if (!lifted) target = game->AnchorPos(p.X, p.Y);
  // Makes the easing independent of the frame rate: a step of 1/60 s covers about 31% of the way,
  // and two of them cover 52%, the same as one step of 1/30 s.
  const float k = Mathf::Clamp01(1.f - std::exp(-22.f * Time::deltaTime));
  n->anchoredPosition = Vector2::Lerp(n->anchoredPosition, target, k);

  if (p.Lock != lastLock) {
    Label* label = lockText.Get();
    // The bump plays when the count falls from 3 to 2, but not right after Restore, where lastLock
    // is -1, nor on reaching 0.
    if (label && p.Lock > 0 && lastLock > 0 && p.Lock < lastLock) {
      Node* ln = label->GetNode();
      DOKill(ln);
      ln->localScale = {1.5f, 1.5f, 1.5f};
      DOScale(ln, 1.f, 0.3f);
    }
    if (label) label->text = std::to_string(p.Lock);
    // Sync shows the ice but does not hide it at 0; that is left to Thaw, which fades it, and to
    // Restore.
    if (p.Lock > 0 && ice) ice->SetActive(true);
    lastLock = p.Lock;
  }
  if (p.Fill != lastFill) {
    const float cap = static_cast<float>(std::max(p.Cap, 1));
    // With height 2, Cap 10 and Fill 7 the sand stands 1.4 rows high: row 0 is full and row 1 gets
    // 0.4.
    for (size_t i = 0; i < fills.size(); ++i)
      if (Image* f = fills[i].Get()) f->fillAmount = Mathf::Clamp01(p.Fill / cap * height - fillRow[i]);
    if (Label* label = pct.Get()) label->text = std::to_string(p.Fill * 100 / std::max(p.Cap, 1)) + "%";
    lastFill = p.Fill;
  }
}

void PieceView::Pop() {
  // From here on Sync leaves the node alone. The node is hidden at the end and not destroyed, so
  // Restore can bring it back.
  gone = true;
  Node* n = GetNode();
  DOKill(n);
  Ref<Node> self = n;
  Tweens::NewSequence()
      .SetTarget(n)
      .SetLink(n->Lifetime())
      .Append(DOScale(n, 1.18f, 0.12f).SetEase(Ease::OutQuad))
      .Append(DOScale(n, 0.f, 0.22f).SetEase(Ease::InBack))
      .AppendCallback([self] {
        if (Node* node = self.Get()) node->SetActive(false);
      });
  Node* parent = board.Get();
  if (!parent) return;
  for (int i = 0; i < 6; ++i) {
    Image* star = Ui::Icon(parent, "Star", 40, Theme::Gold);
    Node* s = star->GetNode();
    TopLeft(s);
    s->anchoredPosition = n->anchoredPosition;
    // Points outside the unit circle are drawn again, so the diagonals are not favoured as they
    // would be in a square.
    Vector2 dir{Uniform(-1, 1), Uniform(-1, 1)};
    while (dir.SqrMagnitude() > 1) dir = {Uniform(-1, 1), Uniform(-1, 1)};
    dir = dir.Magnitude() < 0.00001f ? Vector2{} : dir.Normalized();
    const Vector2 to = s->anchoredPosition + dir * Uniform(80, 160);
    Ref<Node> sr = s;
    DOAnchorPos(s, to, 0.5f).SetEase(Ease::OutQuad);
    DOFade(star, 0.f, 0.5f).SetDelay(0.15f).OnComplete([sr] {
      if (Node* node = sr.Get()) Node::Destroy(node);
    });
  }
}

void PieceView::Shake() {
  Node* n = GetNode();
  // Completes a tween still running on the node, so that shakes do not add up.
  DOComplete(n);
  Ref<PieceView> self = this;
  DOShakeAnchorPos(n, 0.3f, {14, 0}, 30, 0, false, true).OnComplete([self] {
    if (PieceView* v = self.Get()) v->GetNode()->anchoredPosition = v->target;
  });
}

void PieceView::Thaw() {
  Node* overlay = ice.Get();
  if (!overlay || !overlay->ActiveSelf()) return;
  auto* group = overlay->GetComponent<CanvasGroup>();
  if (!group) group = overlay->AddComponent<CanvasGroup>();
  group->alpha = 1;
  DOKill(overlay);
  DOKill(group);
  overlay->localScale = Vector3::One();
  DOScale(overlay, 1.15f, 0.25f);
  Ref<Node> ref = overlay;
  DOFade(group, 0.f, 0.35f).OnComplete([ref] {
    Node* o = ref.Get();
    if (!o) return;
    // Scale and alpha go back once the overlay is hidden, so it is whole if it is shown again.
    o->SetActive(false);
    o->localScale = Vector3::One();
    if (auto* g = o->GetComponent<CanvasGroup>()) g->alpha = 1;
  });
}

void PieceView::Restore() {
  Node* n = GetNode();
  const Piece& p = P();
  gone = !p.Alive;
  DOKill(n);
  n->SetActive(p.Alive);
  n->localScale = Vector3::One();
  // Matches neither a fill nor a lock count, so the next Sync redraws both.
  lastFill = -1;
  lastLock = -1;
  if (Node* overlay = ice.Get()) {
    DOKill(overlay);
    overlay->localScale = Vector3::One();
    if (auto* g = overlay->GetComponent<CanvasGroup>()) {
      DOKill(g);
      g->alpha = 1;
    }
    overlay->SetActive(p.Lock > 0);
  }
  target = Home();
  n->anchoredPosition = target;
}

void PieceView::Pulse(bool on) {
  Node* n = GetNode();
  DOKill(n);
  // Back to 1 first, so the loop swings between 1 and 1.08 and not from wherever a stopped tween
  // left the scale.
  n->localScale = Vector3::One();
  if (on) DOScale(n, 1.08f, 0.35f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
}

Node* PieceView::Ghost(Vector2 at) {
  Node* parent = board.Get();
  if (!parent) return nullptr;
  Node* g = Ui::Rect("HintGhost", parent);
  TopLeft(g);
  g->sizeDelta = {cell, cell};
  g->anchoredPosition = at;
  const Piece& p = P();
  // A dark rim under the gold: the target is most often in the intake row, whose cells are gold
  // themselves, and a gold frame alone barely shows there. Where the ghost lies over its own dark
  // jar the rim is lost, so the gold lightens until it reads there.
  const Color gold = Theme::Contrast(Theme::Outline, bodyColour) >= Theme::LegibleText
                         ? Theme::Gold
                         : Theme::LegibleOn(Theme::Gold, {bodyColour}, Theme::LegibleText);
  for (int i = 0; i < p.Size(); ++i) {
    Place(Ui::Img(g, "GhostRim", Ui::Frame(), Theme::Outline, true)->GetNode(), p.Dx()[i], p.Dy()[i], cell, 2);
    Place(Ui::Img(g, "Ghost", Ui::Frame(), gold, true)->GetNode(), p.Dx()[i], p.Dy()[i], cell, 6);
  }
  auto* group = g->AddComponent<CanvasGroup>();
  group->alpha = 0.9f;
  group->blocksRaycasts = false;
  // Breathes without end, and the view keeps no handle to it, so whoever called Ghost has to
  // destroy the returned node.
  DOFade(group, GhostFaintest, 0.5f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
  g->SetAsLastSibling();
  return g;
}

// Pulse loops without end, so its tween has to be stopped along with the node.
void PieceView::OnDestroy() { KillTweensInChildren(GetNode()); }
