#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Balance.h"
#include "core/Picture.h"

#include "app/GameScreen.h"
#include "app/PieceView.h"
#include "app/SandView.h"
#include "core/SeededRandom.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/CanvasGroup.h"
#include "engine/Paths.h"
#include "engine/RawImage.h"
#include "look/Theme.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

namespace {

int CountNamed(const Node* n, const std::string& name) {
  int count = 0;
  for (const auto& c : n->Children()) count += c->name == name ? 1 : 0;
  return count;
}

Color ColourOf(const Node* jar, const char* part) {
  const Node* n = jar->Find(part);
  if (!n) ADD_FAILURE() << "no " << part;
  return n ? n->GetComponent<Image>()->color : Color::Clear();
}

// Every sand colour a shipped level gives its jars, and a few hard ones: white, black, cream,
// pink, mid grey and the brownish grey that sits between dark and light ink.
std::vector<std::string> JarColours() {
  std::vector<std::string> hexes{"FFFFFF", "000000", "FFF4DC", "F7D6E0", "808080", "806860"};
  for (int level = 1; level <= Balance::Levels; ++level) {
    const auto text = Paths::ReadTextResource(std::string("Levels/pic_") + (level < 10 ? "0" : "") + std::to_string(level));
    if (!text) continue;
    for (const std::string& hex : Picture::Parse(*text).Palette) hexes.push_back(hex);
  }
  return hexes;
}

}  // namespace

// Jars of every shape: 0 two cells high (cap 6, dark), 1 an L (light), 2 one cell, 3 sealed with 2.
class ViewsTest : public AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    g = StartFixtureLevel("level_shapes.txt");
    ASSERT_NE(g, nullptr);
  }
  GameScreen* g = nullptr;
};

TEST_F(ViewsTest, BridgesJoinOnlyCellsThatTouch) {
  // Each bridge is drawn twice, once for the rim pass and once for the body pass.
  EXPECT_EQ(CountNamed(g->ViewOf(2)->GetNode(), "Bridge"), 0);  // one cell
  EXPECT_EQ(CountNamed(g->ViewOf(0)->GetNode(), "Bridge"), 2);  // one pair, one above the other
  EXPECT_EQ(CountNamed(g->ViewOf(1)->GetNode(), "Bridge"), 4);  // the L: right and down from its corner
  EXPECT_EQ(CountNamed(g->ViewOf(1)->GetNode(), "Rim"), 3);
  EXPECT_EQ(CountNamed(g->ViewOf(1)->GetNode(), "Fill"), 3);
  EXPECT_EQ(g->ViewOf(1)->GetNode()->name, "Piece1");
}

TEST_F(ViewsTest, ThePercentageIsDarkOnALightJarAndWhiteOnADarkOne) {
  EXPECT_EQ(g->ViewOf(0)->Pct()->color, Color::White());
  EXPECT_NE(g->ViewOf(1)->Pct()->color, Color::White());
  EXPECT_LT(g->ViewOf(1)->Pct()->color.r, 0.5f);
}

TEST_F(ViewsTest, EveryJarColourKeepsItsPartsLegibleAndItsOutlineOffTheBoard) {
  Node* board = g->ViewOf(0)->GetNode()->Parent();
  std::vector<Color> cells;
  for (const auto& c : board->Children())
    if (c->name == "Cell") cells.push_back(c->GetComponent<Image>()->color);
  ASSERT_FALSE(cells.empty());

  // The hint ghost at the faintest point of its breathing, over its own jar or a cell: its dark
  // rim or its gold frame stands out.
  Node* probe = g->ViewOf(0)->Ghost({50, -50});
  float faintest = 1;
  for (int i = 0; i < 90; ++i) {
    Frame();
    faintest = std::min(faintest, probe->GetComponent<CanvasGroup>()->alpha);
  }
  auto ghostReads = [&](const Node* ghost, Color under) {
    return std::max(Theme::Contrast(Color::Lerp(under, ColourOf(ghost, "GhostRim"), faintest), under),
                    Theme::Contrast(Color::Lerp(under, ColourOf(ghost, "Ghost"), faintest), under)) >=
           Theme::LegibleShape;
  };

  const Piece& jar = g->R->Board.Get(1);
  for (const std::string& hex : JarColours()) {
    SCOPED_TRACE(hex);
    PieceView* view = PieceView::Create(g, board, jar, 100, Theme::Hex(hex), "Heart");
    Node* n = view->GetNode();
    Node* ghost = view->Ghost({50, -50});
    const Color body = ColourOf(n, "Body"), fill = ColourOf(n, "Fill"), rim = ColourOf(n, "Rim");
    const Color glyph = ColourOf(n, "Glyph"), pct = n->Find("Pct")->GetComponent<Label>()->color;
    EXPECT_EQ(glyph.a, 1.f);
    for (Color under : {body, fill}) {
      EXPECT_GE(Theme::Contrast(pct, under), Theme::LegibleShape) << "percentage";
      EXPECT_GE(Theme::Contrast(glyph, under), Theme::LegibleShape) << "glyph";
    }
    EXPECT_TRUE(ghostReads(ghost, body)) << "hint ghost on the jar";
    for (Color cell : cells) {
      EXPECT_GE(Theme::Contrast(rim, cell), Theme::LegibleShape) << "outline on a cell";
      EXPECT_TRUE(ghostReads(ghost, cell)) << "hint ghost on a cell";
    }
    Node::DestroyImmediate(ghost);
    Node::DestroyImmediate(n);
  }
}

TEST_F(ViewsTest, NoJarGlyphIsALock) {
  // The padlock marks the stones; a sealed jar shows its count.
  for (std::string_view glyph : GameScreen::Glyphs) EXPECT_NE(glyph, "Lock");
}

TEST_F(ViewsTest, AJarFillsRowByRowFromTheBottom) {
  g->R->Board.Get(0).Fill = 3;  // cap 6, two rows
  Frame();
  PieceView* v = g->ViewOf(0);
  ASSERT_EQ(v->Fills().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const float amount = v->Fills()[i].Get()->fillAmount;
    EXPECT_EQ(amount, v->FillRows()[i] == 0 ? 1.f : 0.f) << "row " << v->FillRows()[i];
  }
  EXPECT_EQ(v->Pct()->text, "50%");
}

TEST_F(ViewsTest, ASealCountingDownPopsItsLabelButNotWhenItMelts) {
  PieceView* v = g->ViewOf(3);
  EXPECT_TRUE(v->Ice()->ActiveSelf());
  EXPECT_EQ(v->LockText()->text, "2");
  g->R->Board.Get(3).Lock = 1;
  Frame();
  EXPECT_EQ(v->LockText()->text, "1");
  EXPECT_GT(v->LockText()->GetNode()->localScale.x, 1.3f);
  Frames(30);
  EXPECT_FLOAT_EQ(v->LockText()->GetNode()->localScale.x, 1.f);
  g->R->Board.Get(3).Lock = 0;
  Frame();
  EXPECT_FLOAT_EQ(v->LockText()->GetNode()->localScale.x, 1.f);
  v->Thaw();
  Frames(40);
  EXPECT_FALSE(v->Ice()->ActiveSelf());
}

TEST_F(ViewsTest, TheSandTextureUsesFixedShadesPerPositionAndEmptyIsTransparent) {
  SandView* sv = g->Sand();
  const int W = g->R->Sand.W, H = g->R->Sand.H;
  SeededRandom rng(7);
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(sv->VariantAt(i), rng.Next(8)) << i;
  // 90 % to 108 % of the palette colour.
  const Color c = sv->ColorOf(3);
  EXPECT_EQ(sv->Shade(3, 0).r, static_cast<uint8_t>(std::lround(c.r * 0.9f * 255)));
  EXPECT_EQ(sv->Shade(3, 7).g, static_cast<uint8_t>(std::lround(std::min(1.f, c.g * 1.08f) * 255)));
  EXPECT_EQ(sv->ColorOf(0).a, 0.f);

  g->R->Sand.C[5] = 0;
  g->R->Sand.Recount();
  sv->Refresh();
  const auto& tex = *sv->Tex();
  EXPECT_EQ(tex.GetPixel(5, H - 1).a, 0);  // grid row 0 is the texture's top row
  const int c6 = g->R->Sand.C[6];
  EXPECT_EQ(tex.GetPixel(6, H - 1), sv->Shade(c6, sv->VariantAt(6)));
  EXPECT_EQ(tex.filterMode, FilterMode::Point);
}

TEST_F(ViewsTest, FlyingGrainsArePooled) {
  SandView* sv = g->Sand();
  for (int i = 0; i < 5; ++i) sv->Fly({0, 0}, {10, 10}, Color::White(), 0.1f);
  EXPECT_EQ(sv->GrainLayer()->ChildCount(), 5);
  Frames(20);
  EXPECT_EQ(sv->PoolSize(), 5u);
  for (int i = 0; i < 3; ++i) sv->Fly({0, 0}, {10, 10}, Color::White(), 0.1f);
  EXPECT_EQ(sv->GrainLayer()->ChildCount(), 5);
  EXPECT_EQ(sv->PoolSize(), 2u);
  // Grain centres in the play area's centre-based coordinates: the top-left grain.
  const Vector2 p = sv->GrainPos(0, 0);
  const float w = 6 * g->Cell();
  EXPECT_NEAR(p.x, -w / 2 + w / 180, 0.01f);
  EXPECT_NEAR(p.y, sv->GetNode()->anchoredPosition.y + w / 2 - w / 180, 0.01f);
}

}  // namespace AppTest
