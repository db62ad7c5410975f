#include <gtest/gtest.h>

#include <cmath>

#include "app/GameScreen.h"
#include "app/PieceView.h"
#include "app/SandView.h"
#include "core/SeededRandom.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

namespace {

int CountNamed(const Node* n, const std::string& name) {
  int count = 0;
  for (const auto& c : n->Children()) count += c->name == name ? 1 : 0;
  return count;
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
