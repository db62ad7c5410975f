// The game laid out for the phone it runs on and again whenever the window changes: phones at
// 9:16 and 9:19.5 and a 3:4 tablet, with and without a notch and a home bar, and landscape
// desktop windows. Nothing overlaps, everything stays inside the safe area, every button takes
// its own taps, and a resize keeps the round, the drag and the open dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/HomeScreen.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/PieceView.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/headless/Headless.h"
#include "look/Ui.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {
namespace {

// The tallest boards ship last: seven rows.
constexpr int TallLevel = 50;

struct Surface {
  const char* name;
  int w, h;
  float bottom = 0, top = 0;  // window pixels outside the safe area
};

void Apply(const Surface& s) {
  Screen::SetSize(s.w, s.h);
  Screen::insetBottom = s.bottom;
  Screen::insetTop = s.top;
}

// A node's rectangle in window pixels.
Rect Box(const Node* n) {
  Vector2 c[4];
  n->GetWorldCorners(c);
  return Rect::MinMax(c[0], c[2]);
}

Rect SafePixels() {
  Vector2 lo, hi;
  Ui::SafeAnchors(lo, hi);
  const Vector2 s{static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
  return Rect::MinMax(Vector2::Scale(lo, s), Vector2::Scale(hi, s));
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

bool Inside(const Rect& in, const Rect& out) {
  constexpr float e = 0.5f;
  return in.xMin() >= out.xMin() - e && in.yMin() >= out.yMin() - e && in.xMax() <= out.xMax() + e &&
         in.yMax() <= out.yMax() + e;
}

std::string Show(const Rect& r) {
  return "(" + std::to_string(r.xMin()) + ", " + std::to_string(r.yMin()) + ")-(" + std::to_string(r.xMax()) + ", " +
         std::to_string(r.yMax()) + ")";
}

// A tap at `p` reaches `n` (the top-most target there is `n` or lies under it).
bool Takes(const Node* n, Vector2 p) {
  const Graphic* g = EventSystem::Raycast(p);
  for (const Node* x = g ? g->GetNode() : nullptr; x; x = x->Parent())
    if (x == n) return true;
  return false;
}

// The middle and the middles of the four edges, 6 pixels in.
std::vector<Vector2> Probes(const Rect& r) {
  const Vector2 c = r.center();
  return {c, {c.x, r.yMax() - 6}, {c.x, r.yMin() + 6}, {r.xMin() + 6, c.y}, {r.xMax() - 6, c.y}};
}

const std::string GameSafe = "[App]/Canvas/Screens/Game/Safe";

Node* Need(const std::string& path) {
  Node* n = Engine::Find(path);
  EXPECT_NE(n, nullptr) << path;
  return n;
}

class LayoutTest : public AppWorld {
 protected:
  // The game screen: inside the safe area, no part over another, the board's cells and every
  // button take their own taps, the cell as the safe area's height gives it.
  void ExpectGameFits() {
    GameScreen* g = Game();
    ASSERT_NE(g, nullptr);
    const Rect safe = SafePixels();
    const char* parts[] = {"Pause", "LevelTitle", "Moves", "ProgressFrame", "Wallet", "Card", "Hint", "Undo", "Restart"};
    std::vector<std::pair<std::string, Rect>> boxes;
    for (const char* p : parts) {
      Node* n = Need(GameSafe + "/" + p);
      if (!n) return;
      boxes.emplace_back(p, Box(n));
      EXPECT_TRUE(Inside(boxes.back().second, safe)) << p << " " << Show(boxes.back().second) << " outside " << Show(safe);
    }
    for (const char* badge : {"Hint/BadgeRing", "Undo/BadgeRing"})
      if (Node* n = Need(GameSafe + "/" + badge)) boxes.emplace_back(badge, Box(n));
    // The board and the controls clear of everything (a badge sits on its own button); the
    // counters of the head-up display sit as the design places them (the wallet's corner touches
    // the bar's end on a narrow canvas).
    auto counter = [](const std::string& name) {
      return name == "LevelTitle" || name == "Moves" || name == "ProgressFrame" || name == "Wallet";
    };
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const std::string& a = boxes[i].first;
        const std::string& b = boxes[j].first;
        if (b.rfind(a + "/", 0) == 0 || (counter(a) && counter(b))) continue;
        EXPECT_FALSE(Overlap(boxes[i].second, boxes[j].second)) << a << " over " << b;
      }
    for (const char* button : {"Pause", "Hint", "Undo", "Restart"}) {
      Node* n = Need(GameSafe + "/" + button);
      for (Vector2 p : Probes(Box(n))) EXPECT_TRUE(Takes(n, p)) << button << " misses a tap at " << p.x << "," << p.y;
    }
    Node* board = g->BoardNode();
    for (int x = 0; x < g->R->Board.Cols; ++x)
      for (int y : {0, g->R->Board.Rows - 1}) EXPECT_TRUE(Takes(board, CellPoint(x, y))) << "cell " << x << "," << y;
    const float safeHeight = Need(GameSafe)->Size().y;
    EXPECT_FLOAT_EQ(g->Cell(), GameScreen::CellFor(safeHeight, g->R->Board.Rows));
  }

  // The top dialog: its frame, title and close button inside the safe area; the close button and
  // every button on the body take their own taps.
  void ExpectDialogFits() {
    Modal* m = Modal::Top();
    ASSERT_NE(m, nullptr);
    const Rect safe = SafePixels();
    Node* body = m->Body();
    for (Node* n : {body, body->Find("Ribbon"), body->Find("Close")}) {
      ASSERT_NE(n, nullptr);
      EXPECT_TRUE(Inside(Box(n), safe)) << m->GetNode()->name << "/" << n->name << " " << Show(Box(n)) << " outside "
                                        << Show(safe);
    }
    Node* close = body->Find("Close");
    for (Vector2 p : Probes(Box(close))) EXPECT_TRUE(Takes(close, p)) << "Close misses " << p.x << "," << p.y;
    for (Button* b : body->GetComponentsInChildren<Button>())
      EXPECT_TRUE(Takes(b->GetNode(), Box(b->GetNode()).center())) << b->GetNode()->name;
    // The dim still swallows touches over the whole window.
    EXPECT_TRUE(Takes(m->GetNode(), {1, 1}));
    EXPECT_TRUE(Takes(m->GetNode(), {Screen::width - 1.f, Screen::height - 1.f}));
  }
};

const Surface Phones[] = {
    {"9:16", 1080, 1920},
    {"9:16 notch 60, bar 90", 1080, 1920, 90, 60},
    {"9:16 insets 110", 1080, 1920, 110, 110},
    {"9:19.5", 1080, 2340},
    {"9:19.5 notch 60, bar 90", 1080, 2340, 90, 60},
    {"9:19.5 insets 110", 1080, 2340, 110, 110},
    {"3:4", 1440, 1920},
    {"3:4 notch 60, bar 90", 1440, 1920, 90, 60},
    {"3:4 insets 110", 1440, 1920, 110, 110},
};

class StartShapeTest : public LayoutTest, public ::testing::WithParamInterface<Surface> {};

TEST_P(StartShapeTest, TheTallestBoardAndTheDialogsFitTheSafeArea) {
  Apply(GetParam());
  LaunchHome();
  ASSERT_NE(StartGame(TallLevel), nullptr);
  Frames(2);
  ExpectGameFits();
  Modals::Pause(Game());
  Frames(30);
  ExpectDialogFits();
  Modal::CloseAll();
  Modals::Shop(nullptr);  // the tallest frame
  Frames(30);
  ExpectDialogFits();
}

INSTANTIATE_TEST_SUITE_P(Phones, StartShapeTest, ::testing::ValuesIn(Phones),
                         [](const auto& info) { return "Shape" + std::to_string(info.index); });

// The shapes a window goes through after starting at 9:16.
const Surface Resizes[] = {
    {"9:19.5 insets 110", 1080, 2340, 110, 110},
    {"3:4 notch 60, bar 90", 1440, 1920, 90, 60},
    {"landscape 16:9", 1920, 1080},
    {"landscape 800 x 600", 800, 600},
    {"9:16", 540, 960},
};

TEST_F(LayoutTest, AResizeMidLevelLaysOutAfreshAndKeepsTheRoundAndTheDrag) {
  Screen::SetSize(540, 960);
  LaunchHome();
  GameScreen* g = StartGame(TallLevel);
  ASSERT_NE(g, nullptr);
  ASSERT_GE(g->Data.Solution.size(), 2u);
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  Settle();
  g->RequestHint();  // on the stored solution: shown at once
  ASSERT_NE(g->HintMark(), nullptr);
  const Step next = g->Data.Solution[1];
  const Piece& jar = g->R->Board.Get(next.Piece);
  const Vector2 from = CellPoint(jar.X, jar.Y);
  Headless::Down(from);
  Headless::Move(from + Vector2{0, -30});
  Frame();
  ASSERT_TRUE(g->ViewOf(next.Piece)->Lifted());
  for (const Surface& s : Resizes) {
    SCOPED_TRACE(s.name);
    Apply(s);
    Frame();
    ASSERT_EQ(Game(), g) << "the same screen, not a new level";
    EXPECT_EQ(g->Moves().size(), 1u);
    EXPECT_NE(g->HintMark(), nullptr);
    EXPECT_TRUE(g->ViewOf(next.Piece)->Lifted()) << "the jar stays under the finger";
    ExpectGameFits();
  }
  // The finger goes on and drops the jar on its cell.
  Headless::Move(CellPoint(next.X, next.Y));
  Frame();
  Headless::Up(CellPoint(next.X, next.Y));
  Frame();
  ASSERT_EQ(g->Moves().size(), 2u);
  EXPECT_EQ(g->Moves().back(), next);
}

TEST_F(LayoutTest, AResizeMidDialogFitsTheDialogAgainAndKeepsItOpen) {
  Screen::SetSize(540, 960);
  LaunchHome();
  GameScreen* g = StartGame(TallLevel);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->BotMove(g->Data.Solution[0]));
  Settle();
  Modals::Pause(g);
  Modals::Shop(nullptr);  // the tallest frame, on top
  Frames(30);
  for (const Surface& s : Resizes) {
    SCOPED_TRACE(s.name);
    Apply(s);
    Frame();
    ASSERT_EQ(Modal::Count(), 2u);
    ExpectDialogFits();
    Modal* top = Modal::Top();
    top->Close();
    Frames(30);
    ExpectDialogFits();  // the pause dialog under it was fitted too
    Modals::Shop(nullptr);
    Frames(30);
  }
  EXPECT_EQ(Game(), g);
  EXPECT_EQ(g->Moves().size(), 1u);
}

TEST_F(LayoutTest, ALandscapeWindowShowsTheGameInACentredColumnOverAFullBackdrop) {
  Screen::SetSize(540, 960);
  LaunchHome();
  ASSERT_NE(StartGame(TallLevel), nullptr);
  Apply({"landscape", 1920, 1080});
  Frame();
  const Vector2 canvas = App::I->ScreenLayer()->Size();
  EXPECT_FLOAT_EQ(canvas.y, 1920);
  EXPECT_FLOAT_EQ(App::CanvasHeight, 1920);
  EXPECT_NEAR(App::CanvasWidth, canvas.x, 0.5f);
  const Rect column = Box(Need(GameSafe));
  EXPECT_NEAR(column.width, 0.75f * 1080, 0.5f);
  EXPECT_NEAR(column.center().x, 960, 0.5f);
  const Rect sky = Box(Need("[App]/Canvas/Screens/Game/Sky"));
  EXPECT_TRUE(Inside(Rect(0, 0, 1920, 1080), sky)) << Show(sky);
  ExpectGameFits();
}

TEST_F(LayoutTest, TheHomeScreenIsBuiltAgainForEachShape) {
  Screen::SetSize(540, 960);
  LaunchHome();
  for (const Surface& s : Resizes) {
    SCOPED_TRACE(s.name);
    Apply(s);
    Frame();
    const std::string home = "[App]/Canvas/Screens/Home/Safe/";
    Node* stage = Need(home + "Stage");
    const float safeHeight = Need(home.substr(0, home.size() - 1))->Size().y;
    EXPECT_FLOAT_EQ(stage->sizeDelta.y, HomeScreen::StageHeight(safeHeight));
    std::vector<std::pair<std::string, Rect>> boxes;
    for (const char* p : {"Stage/Frame", "LevelRibbon", "Play", "MAP", "GALLERY", "SHOP", "SETTINGS"})
      if (Node* n = Need(home + p)) boxes.emplace_back(p, Box(n));
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(Inside(boxes[i].second, SafePixels())) << boxes[i].first;
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(Overlap(boxes[i].second, boxes[j].second)) << boxes[i].first << " over " << boxes[j].first;
    }
  }
}

}  // namespace
}  // namespace AppTest
