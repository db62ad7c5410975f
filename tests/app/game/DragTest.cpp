// Touching and dragging jars: the intake cells a dragged jar would drain at, releases that
// cancel, jars that cannot go anywhere, and the first level's tip.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "app/GameScreen.h"
#include "app/PieceView.h"
#include "app/SandView.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/headless/Headless.h"
#include "story/Story.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

class DragTest : public AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    Story::UseJson("{}");
    LaunchHome();
  }
  GameScreen* Start(const std::string& fixture) {
    ServeFixtureLevel(fixture);
    return StartGame(1);
  }
  // Board units of a point given in cells (origin bottom-left, y up) as window pixels.
  Vector2 At(Vector2 cells) const { return BoardPoint(cells * Game()->Cell()); }
  // The intake columns marked now, each checked to be in the jar's colour.
  std::set<int> MarkedColumns(const Piece& jar) const {
    std::set<int> columns;
    Node* marks = Game()->BoardNode()->Find("DrainMarks");
    if (!marks) return columns;
    const Color colour = Game()->Sand()->ColorOf(jar.Color);
    for (int i = 0; i < marks->ChildCount(); ++i) {
      Node* m = marks->GetChild(i);
      if (!m->ActiveSelf()) continue;
      const Color c = m->GetComponent<Image>()->color;
      EXPECT_EQ(c.WithAlpha(1), colour.WithAlpha(1)) << m->name;
      columns.insert(static_cast<int>(m->anchoredPosition.x / Game()->Cell()));
    }
    return columns;
  }
};

TEST_F(DragTest, ADraggedJarMarksTheIntakeCellsWhereItWouldDrainNow) {
  struct Case {
    const char* fixture;
    int jar;
    std::set<int> columns;
  };
  const Case cases[] = {
      // Six cells wide over sand of its colour: one placement covers the whole intake row.
      {"level_fixture.txt", 0, {0, 1, 2, 3, 4, 5}},
      // Held in the bottom row by the sealed jar: no intake cell within reach.
      {"level_fixture.txt", 3, {}},
      // The jar sealed at (4, 1) keeps it from the two right-hand columns.
      {"level_shapes.txt", 0, {0, 1, 2, 3}},
      // Its colour lies far above the lowest rows of the sand.
      {"level_shapes.txt", 2, {}},
  };
  for (const Case& c : cases) {
    GameScreen* g = Start(c.fixture);
    ASSERT_NE(g, nullptr);
    const Piece& jar = g->R->Board.Get(c.jar);
    Headless::Down(CellPoint(jar.X, jar.Y));
    Frame();
    ASSERT_TRUE(g->ViewOf(c.jar)->Lifted()) << c.fixture << " jar " << c.jar;
    EXPECT_EQ(MarkedColumns(jar), c.columns) << c.fixture << " jar " << c.jar;
    Headless::Up(CellPoint(jar.X, jar.Y));
    Frame();
    EXPECT_TRUE(MarkedColumns(jar).empty()) << c.fixture << " jar " << c.jar;
  }
}

TEST_F(DragTest, AReleaseMoreThanOneCellFromEveryOfferedCellCancels) {
  // The small jar at (2, 4) may go to (1, 4) or (3, 4); the row above is the sealed jar's, the
  // cell right of (3, 4)'s right half a stone. Points in cells from the board's bottom-left.
  struct Case {
    Vector2 release;
    std::optional<Step> move;
  };
  const Case cases[] = {
      {{3.5f, 0.5f}, Step{3, 3, 4}},  // on an offered cell
      {{1.5f, 0.9f}, Step{3, 1, 4}},  // over the sealed jar, 0.4 of a cell above one
      {{4.5f, 1.5f}, std::nullopt},  // diagonally off (3, 4): about 1.4 cells
      {{1.5f, 2.2f}, std::nullopt},  // high over the sealed jar
      {{5.5f, 0.5f}, std::nullopt},  // the stone, two cells on
  };
  for (const Case& c : cases) {
    GameScreen* g = Start("level_fixture.txt");
    ASSERT_NE(g, nullptr);
    const int left = g->MovesLeft();
    Headless::Drag(CellPoint(2, 4), At(c.release), 8);
    Frame();
    const std::string where = std::to_string(c.release.x) + "," + std::to_string(c.release.y);
    if (c.move) {
      ASSERT_EQ(g->Moves().size(), 1u) << where;
      EXPECT_EQ(g->Moves()[0], *c.move) << where;
    } else {
      EXPECT_TRUE(g->Moves().empty()) << where;
      EXPECT_EQ(g->MovesLeft(), left) << where;
      // It glides back to the cell it came from.
      EXPECT_EQ(g->ViewOf(3)->Target(), g->CellPos(2, 4)) << where;
    }
  }
}

TEST_F(DragTest, AJarWithNowhereToGoShakesAndIsNotPickedUp) {
  struct Case {
    int jar;
    bool shakes;
  };
  GameScreen* g = Start("level_fixture.txt");
  ASSERT_NE(g, nullptr);
  // Jar 1 sits under the six-wide jar 0, walled in; jar 3 can slide along the bottom row.
  for (const Case& c : {Case{1, true}, Case{3, false}}) {
    const Piece& jar = g->R->Board.Get(c.jar);
    PieceView* v = g->ViewOf(c.jar);
    Headless::Down(CellPoint(jar.X, jar.Y));
    Frames(3);
    EXPECT_EQ(v->Lifted(), !c.shakes) << c.jar;
    const float off = std::abs(v->GetNode()->anchoredPosition.x - v->Target().x);
    EXPECT_EQ(off > 1, c.shakes) << c.jar << " is " << off << " off its cell";
    Headless::Up(CellPoint(jar.X, jar.Y));
    Frames(30);
  }
  EXPECT_TRUE(g->Moves().empty());
}

TEST_F(DragTest, TheFirstLevelsTipStaysUntilTheFirstMove) {
  GameScreen* g = Start("level_fixture.txt");
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->Tutorial(), nullptr);
  Headless::Drag(CellPoint(0, 1), CellPoint(0, 1) + Vector2{2, 2}, 2);  // picked up, put back
  Frame();
  EXPECT_TRUE(g->Moves().empty());
  EXPECT_NE(g->Tutorial(), nullptr);
  DragStep(g->Data.Solution[0]);
  ASSERT_EQ(g->Moves().size(), 1u);
  EXPECT_EQ(g->Tutorial(), nullptr);
}

}  // namespace AppTest
