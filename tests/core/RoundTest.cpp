#include "core/Round.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "core/Balance.h"
#include "core/Errors.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "tests/core/CoreTestUtil.h"

namespace {

// 90 columns of sand `h` rows high, the bottom `fill` rows holding `color`.
SandGrid Floor(int h, int fill, uint8_t color) {
  SandGrid g(90, h);
  for (int y = h - fill; y < h; ++y) {
    for (int x = 0; x < 90; ++x) g.C[x + y * 90] = color;
  }
  g.Recount();
  return g;
}

Round Make(SandGrid sand, std::vector<Piece> jars, int rows = 3) {
  Board b(6, rows);
  for (Piece& p : jars) b.Add(std::move(p));
  return Round(std::move(b), std::move(sand));
}

}  // namespace

TEST(Round, EmptyPictureIsWonAndStable) {
  Round r = Make(SandGrid(90, 10), {MakePiece(1, 0, 0, 5, {{0, 0}})});
  EXPECT_TRUE(r.Won());
  EXPECT_TRUE(r.Settle(10));  // the first fall scans everything once and finds nothing
  EXPECT_EQ(r.Ticks, 0);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ticks, 0);
  EXPECT_TRUE(r.IsStable());
}

TEST(Round, SettleWithNoTicksChangesNothing) {
  Round r = Make(Floor(20, 20, 1), {MakePiece(1, 0, 0, 500, {{0, 0}})});
  const uint64_t before = r.Hash();
  EXPECT_FALSE(r.Settle(0));
  EXPECT_FALSE(r.Settle(-3));
  EXPECT_EQ(r.Hash(), before);
  EXPECT_EQ(r.Ticks, 0);
}

TEST(Round, WideJarDrainsBothStripsAtMostOneGrainPerSandColumn) {
  Round r = Make(Floor(20, 20, 1), {MakePiece(1, 2, 0, 1000, {{0, 0}, {1, 0}})});
  EXPECT_FALSE(r.IsStable());
  const int32_t activity = r.Step();
  EXPECT_EQ(r.LastDrain, (std::vector<int32_t>{0, 0, 15, 15, 0, 0}));
  EXPECT_EQ(r.Board.Get(0).Fill, 30);
  EXPECT_EQ(r.Sand.Grains(), 1800 - 30);
  EXPECT_GT(activity, 30);  // drained plus the grains that fell
  EXPECT_EQ(r.Ticks, 1);
}

TEST(Round, DrainAloneTakesFromTheStripsAndLeavesTheRestOfTheTick) {
  Round r = Make(Floor(20, 20, 1), {MakePiece(1, 2, 0, 1000, {{0, 0}, {1, 0}})});
  EXPECT_EQ(r.Drain(), 30);
  EXPECT_EQ(r.LastDrain, (std::vector<int32_t>{0, 0, 15, 15, 0, 0}));
  EXPECT_EQ(r.Sand.Grains(), 1800 - 30);
  EXPECT_EQ(r.Sand.At(30, 19), 0);  // the hole has not been filled from above yet
  EXPECT_EQ(r.Ticks, 0);
}

TEST(Round, DrainDirectionAlternatesByColumnAndTick) {
  // Small jars take three grains each, so the cells they empty show the direction.
  Round r = Make(Floor(10, 1, 1), {MakePiece(1, 0, 0, 3, {{0, 0}}), MakePiece(1, 1, 0, 3, {{0, 0}})});
  auto emptied = [&](int from, int to) {
    std::vector<int> xs;
    for (int x = from; x < to; ++x) {
      if (r.Sand.At(x, 9) == 0) xs.push_back(x);
    }
    return xs;
  };
  ASSERT_EQ(r.Ticks, 0);
  r.Step();
  EXPECT_EQ(emptied(0, 15), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(emptied(15, 30), (std::vector<int>{27, 28, 29}));
  ASSERT_EQ(r.Ticks, 1);
  // Both jars were full and left; put fresh ones in for the flipped tick.
  Round s = Make(Floor(10, 1, 1), {MakePiece(1, 0, 0, 3, {{0, 0}}), MakePiece(1, 1, 0, 3, {{0, 0}})});
  s.Ticks = 1;
  s.Step();
  std::vector<int> left, right;
  for (int x = 0; x < 30; ++x) {
    if (s.Sand.At(x, 9) == 0) (x < 15 ? left : right).push_back(x);
  }
  EXPECT_EQ(left, (std::vector<int>{12, 13, 14}));
  EXPECT_EQ(right, (std::vector<int>{15, 16, 17}));
}

// A quiet tick remembers that a docked jar's strip holds nothing of its colour and that the colour
// is not due for a sweep; whatever changes the sand or the jar there afterwards must make the next
// tick look again. Each case starts from a quiet round (colour 2 under a docked jar of colour 1,
// a twin of it put aside) and then changes it so that the jar at column 0 has sand to take.
TEST(Round, AQuietStripIsLookedAtAgainOnceTheSandOrTheJarThereChanges) {
  const auto grainOfOneInTheTwin = [](Round& r, Round& twin) {
    twin.Sand.C[3 + 9 * 90] = 1;
    twin.Sand.Recount();
    r.Sand.Recount();  // the same number of changes on both sides, so a copied count would collide
    ASSERT_EQ(r.Step(), 0);
  };
  const struct {
    const char* name;
    std::function<void(Round&, Round&)> change;
    int32_t drained;
  } cases[] = {
      {"cells written by hand and recounted",
       [](Round& r, Round&) {
         r.Sand.C[3 + 9 * 90] = 1;
         r.Sand.Recount();
       },
       1},
      {"rewound to a copy whose strip holds the colour",
       [&](Round& r, Round& twin) {
         grainOfOneInTheTwin(r, twin);
         r.CopyFrom(twin);
       },
       1},
      {"sand assigned from another grid",
       [&](Round& r, Round& twin) {
         grainOfOneInTheTwin(r, twin);
         r.Sand = twin.Sand;
       },
       1},
      {"a jar of the floor's colour docked instead",
       [](Round& r, Round&) {
         r.Board.Move(r.Board.Get(0), 0, 1);
         r.Board.Move(r.Board.Get(1), 0, 0);
       },
       5},
      {"its colour taken elsewhere down to the sweep threshold",
       [](Round& r, Round&) {
         for (int x = 45; x < 75; ++x) ASSERT_TRUE(r.Sand.TakeBottom(x, 1, 6));
       },
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two rows: colour 2 under the left half, colour 1 under the right, too many of each to sweep.
    SandGrid sand = Floor(10, 2, 2);
    for (int x = 45; x < 90; ++x) sand.C[x + 8 * 90] = sand.C[x + 9 * 90] = 1;
    sand.Recount();
    Round r = Make(std::move(sand), {MakePiece(1, 0, 0, 5, {{0, 0}}), MakePiece(2, 5, 2, 5, {{0, 0}})});
    Round twin = r.Clone();
    ASSERT_EQ(r.Step(), 0);
    ASSERT_EQ(r.Step(), 0);
    c.change(r, twin);
    EXPECT_GT(r.Step(), 0);
    EXPECT_EQ(r.LastDrain[0], c.drained);
  }
}

// Most ticks fill no jar, and the leave phase only looks when one may be full: these are the ways
// a full jar can come about, and each must leave at the next tick.
TEST(Round, AJarThatComesInFullOrIsFilledOutsideATickLeavesAtTheNextTick) {
  // Colour 1 under the left strip; a jar of colour 1 with room for 5 just below the intake row,
  // and a sealed jar.
  const auto make = [](int32_t fill) {
    SandGrid sand = Floor(10, 1, 2);
    for (int x = 0; x < 15; ++x) sand.C[x + 9 * 90] = 1;
    sand.Recount();
    Round r = Make(std::move(sand), {MakePiece(1, 0, 1, 5, {{0, 0}}), MakePiece(2, 3, 2, 5, {{0, 0}}, 1)});
    r.Board.Get(0).Fill = fill;
    return r;
  };
  // Settled, so that nothing is left for the leave phase, then docked.
  const auto docked = [&] {
    Round r = make(0);
    EXPECT_TRUE(r.Settle(100));
    r.Board.Move(r.Board.Get(0), 0, 0);
    return r;
  };
  const struct {
    const char* name;
    std::function<Round()> round;
  } cases[] = {
      {"built with a full jar", [&] { return make(5); }},
      {"cloned from a round built so", [&] { return make(5).Clone(); }},
      {"rewound to a round built so",
       [&] {
         const Round full = make(5);
         Round r = full.Clone();
         r.Settle(100);
         r.CopyFrom(full);
         return r;
       }},
      {"filled by Drain alone",
       [&] {
         Round r = docked();
         EXPECT_EQ(r.Drain(), 5);
         return r;
       }},
      {"filled by Sweep alone",
       [&] {
         Round r = docked();
         EXPECT_EQ(r.Sweep(), 5);  // 15 grains of colour 1 are few enough to sweep
         return r;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Round r = c.round();
    ASSERT_TRUE(r.Board.Get(0).Alive);
    EXPECT_GT(r.Step(), 0);
    EXPECT_EQ(r.JustFilled, std::vector<int32_t>{0});
    EXPECT_FALSE(r.Board.Get(0).Alive);
    EXPECT_EQ(r.Board.JustThawed, std::vector<int32_t>{1});
  }
}

TEST(Round, SweepThresholds) {
  EXPECT_EQ(Round::SweepThreshold(1000), 80);
  EXPECT_EQ(Round::SweepThreshold(2000), 160);
  EXPECT_EQ(Round::SweepThreshold(100), 60);
  EXPECT_EQ(Round::SweepThreshold(0), 60);
  EXPECT_EQ(Round::SweepThreshold(1012), 80);  // 80.96 truncated
}

TEST(Round, SweepGivesNoMoreThanFreeCapacityAndLeftoversGoToTheNextJar) {
  // 50 grains of colour 2 high in the sand (below the threshold of 60 from the start), out of
  // reach of the drain; two docked jars of colour 2 with 30 and 40 free.
  SandGrid sand(90, 20);
  for (int x = 0; x < 50; ++x) sand.C[x] = 2;
  sand.Recount();
  Round r = Make(std::move(sand), {MakePiece(2, 4, 0, 30, {{0, 0}}), MakePiece(2, 1, 0, 40, {{0, 0}})});
  r.Step();
  // Column 1 comes first: its jar (Id 1) takes 40, the jar at column 4 the remaining 10.
  EXPECT_EQ(r.Board.Get(1).Fill, 40);
  EXPECT_EQ(r.Board.Get(0).Fill, 10);
  EXPECT_EQ(r.LastDrain, (std::vector<int32_t>{0, 40, 0, 0, 10, 0}));
  EXPECT_EQ(r.LastSwept.size(), 50u);
  EXPECT_EQ(r.LastSwept.front(), 49);  // bottom-up, right to left
  EXPECT_EQ(r.LastSweptColor, 2);
  EXPECT_TRUE(r.Won());
  EXPECT_EQ(r.JustFilled, std::vector<int32_t>{1});
  r.Step();
  EXPECT_TRUE(r.LastSwept.empty());
  EXPECT_EQ(r.LastSweptColor, 2);  // kept between ticks
}

TEST(Round, FullJarLeavesAfterTheFallAndThawsSeals) {
  Round r = Make(Floor(20, 20, 1),
                 {MakePiece(1, 0, 0, 15, {{0, 0}}), MakePiece(2, 3, 2, 5, {{0, 0}}, 1),
                  MakePiece(3, 4, 2, 5, {{0, 0}}, 2), MakePiece(3, 5, 2, 5, {{0, 0}}, 1)});
  r.Step();
  EXPECT_EQ(r.JustFilled, std::vector<int32_t>{0});
  EXPECT_FALSE(r.Board.Get(0).Alive);
  EXPECT_EQ(r.Board.Occ[0], Board::Empty);
  EXPECT_EQ(r.Board.JustThawed, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(r.Board.Get(2).Lock, 1);
  r.Step();  // the next tick clears the reports
  EXPECT_TRUE(r.JustFilled.empty());
  EXPECT_TRUE(r.Board.JustThawed.empty());
}

TEST(Round, WouldDrain) {
  SandGrid sand = Floor(20, 6, 1);
  sand.C[0] = 3;  // one grain of colour 3 at the top: below its sweep threshold
  sand.Recount();
  Round r = Make(std::move(sand), {MakePiece(1, 0, 1, 100, {{0, 0}, {1, 0}, {1, 1}}),
                                   MakePiece(2, 3, 1, 100, {{0, 0}}), MakePiece(3, 4, 2, 1, {{0, 0}})});
  const Piece& ell = r.Board.Get(0);
  EXPECT_TRUE(r.WouldDrain(ell, 2, 0));
  EXPECT_FALSE(r.WouldDrain(ell, 2, 1));  // no cell in the intake row
  EXPECT_TRUE(r.WouldDrain(ell, 4, -1));  // only the lower cell reaches row 0
  EXPECT_FALSE(r.WouldDrain(r.Board.Get(1), 3, 0));  // no colour 2 anywhere
  EXPECT_TRUE(r.WouldDrain(r.Board.Get(2), 5, 0));   // colour 3 would be swept
  r.Board.Get(2).Fill = 1;
  EXPECT_FALSE(r.WouldDrain(r.Board.Get(2), 5, 0));  // full
  Piece five = MakePiece(1, 0, 0, 10, {{0, 0}});
  EXPECT_TRUE(r.WouldDrain(five, 5, 0));
  EXPECT_FALSE(r.WouldDrain(five, 6, 0));  // column 6 has no strip
}

TEST(Round, ColorDebt) {
  SandGrid sand = Floor(20, 2, 1);
  for (int x = 0; x < 40; ++x) sand.C[x] = 2;
  sand.Recount();
  Round r = Make(std::move(sand), {MakePiece(1, 0, 1, 180, {{0, 0}}), MakePiece(2, 1, 1, 20, {{0, 0}}),
                                   MakePiece(2, 2, 1, 10, {{0, 0}})});
  EXPECT_EQ(r.ColorDebt(2), (std::vector<int32_t>{0, 0, 10}));
  EXPECT_EQ(r.ColorDebt(3), (std::vector<int32_t>{0, 0, 10, 0}));
  EXPECT_THROW(r.ColorDebt(1), IndexError);
}

TEST(Round, HashFollowsSandFillsAndSealsNotPositions) {
  Round a = Make(Floor(20, 5, 1), {MakePiece(1, 0, 1, 100, {{0, 0}}), MakePiece(1, 1, 2, 100, {{0, 0}}, 2)});
  Round b = a.Clone();
  b.Board.Move(b.Board.Get(0), 4, 2);
  EXPECT_EQ(a.Hash(), b.Hash());
  b.Board.Get(0).Fill = 1;
  EXPECT_NE(a.Hash(), b.Hash());
  Round c = a.Clone();
  c.Board.Get(1).Lock = 1;
  EXPECT_NE(a.Hash(), c.Hash());
  Round d = a.Clone();
  d.Sand.TakeBottom(0, 1, 6);
  EXPECT_NE(a.Hash(), d.Hash());
}

TEST(Round, CloneTicksOnExactlyAndCopyFromRewinds) {
  const LevelData level = LevelData::Parse(ReadFixture("level_fixture.txt"));
  const Picture picture = Picture::Parse(ReadFixture("pic_fixture.txt"));
  Round r = Round::FromLevel(level, picture);
  EXPECT_EQ(r.Strip, 15);
  EXPECT_EQ((*r.Initial)[3], 2660);
  ASSERT_TRUE(r.Settle(10));
  r.Board.Move(r.Board.Get(0), 0, 0);
  for (int i = 0; i < 7; ++i) r.Step();

  Round twin = r.Clone();
  EXPECT_EQ(twin.Initial, r.Initial);  // shared
  EXPECT_TRUE(twin.JustFilled.empty());
  EXPECT_EQ(twin.LastDrain, std::vector<int32_t>(6, 0));
  for (int i = 0; i < 60; ++i) ASSERT_EQ(twin.Step(), r.Step()) << i;
  EXPECT_EQ(twin.Hash(), r.Hash());
  EXPECT_EQ(twin.Sand.C, r.Sand.C);
  EXPECT_EQ(twin.Ticks, r.Ticks);

  const Round snapshot = r.Clone();
  const uint64_t saved = snapshot.Hash();
  r.Settle(20000);
  ASSERT_NE(r.Hash(), saved);
  r.CopyFrom(snapshot);
  EXPECT_EQ(r.Hash(), saved);
  EXPECT_EQ(r.Board.Hash(), snapshot.Board.Hash());
  EXPECT_EQ(r.Ticks, snapshot.Ticks);
  Round again = snapshot.Clone();
  for (int i = 0; i < 30; ++i) ASSERT_EQ(r.Step(), again.Step()) << i;
  EXPECT_EQ(r.Hash(), again.Hash());
}

TEST(Round, FromLevelRejectsWhatLiesOutside) {
  const Picture picture = Picture::Parse("6 1 2\n000000 FFFFFF\n112200\n");
  auto build = [&](const char* text) { return Round::FromLevel(LevelData::Parse(text), picture); };
  EXPECT_NO_THROW(build("rows 2\nstones 11\npiece 1 5 1 2 0,0\n"));
  EXPECT_THROW(build("rows 2\nstones 12\n"), IndexError);
  EXPECT_THROW(build("rows 2\nstones -1\n"), IndexError);
  EXPECT_THROW(build("rows 2\npiece 1 5 1 2 0,0;1,0\n"), IndexError);
  EXPECT_THROW(build("rows 2\npiece 12 0 1 2 0,0\n"), IndexError);
  Picture bad = picture;
  bad.Cells[0] = 10;
  EXPECT_THROW(Round::FromLevel(LevelData::Parse("rows 2\n"), bad), IndexError);

  // The level's own jars are not changed, Ids follow file order, seals come from the file.
  const LevelData level = LevelData::Parse("rows 3\npiece 1 0 1 2 0,0 F2\npiece 2 3 2 2 0,0\n");
  Round r = Round::FromLevel(level, picture);
  EXPECT_EQ(r.Board.Get(0).Lock, 2);
  EXPECT_EQ(r.Board.Get(1).Id, 1);
  EXPECT_EQ(r.Board.Occ[3 + 2 * 6], 1);
  EXPECT_EQ(r.ColorDebt(2), (std::vector<int32_t>{0, 0, 0}));
  r.Board.Get(0).Fill = 2;
  EXPECT_EQ(level.Pieces[0].Fill, 0);
}

TEST(Round, HandWrittenLevelPlaysToAWin) {
  const std::string levelText = ReadFixture("level_fixture.txt");
  const std::string pictureText = ReadFixture("pic_fixture.txt");
  const LevelData level = LevelData::Parse(levelText);
  const Picture picture = Picture::Parse(pictureText);
  Round r = Round::FromLevel(level, picture);
  EXPECT_EQ(r.ColorDebt(picture.K), std::vector<int32_t>(picture.K + 1, 0));
  ASSERT_TRUE(r.Settle(20000));
  EXPECT_EQ(r.Sand.Grains(), 8100);

  int thawed = 0;
  for (const Step& s : level.Solution) {
    Piece& jar = r.Board.Get(s.Piece);
    ASSERT_TRUE(jar.Alive) << s.ToString();
    const auto reach = r.Board.Reachable(jar);
    ASSERT_NE(std::find(reach.begin(), reach.end(), s.X + s.Y * r.Board.Cols), reach.end()) << s.ToString();
    EXPECT_TRUE(r.WouldDrain(jar, s.X, s.Y)) << s.ToString();
    r.Board.Move(jar, s.X, s.Y);
    for (int i = 0; i < 20000 && r.Step() > 0; ++i) thawed += static_cast<int>(r.Board.JustThawed.size());
    EXPECT_FALSE(jar.Alive) << s.ToString();
  }
  EXPECT_TRUE(r.Won());
  EXPECT_EQ(r.Board.AliveCount(), 0);
  EXPECT_EQ(thawed, 1);
  EXPECT_LE(static_cast<int32_t>(level.Solution.size()), level.Limit());
}

TEST(Round, CloneTicksOnAnotherThreadWhileTheSourcePlaysOn) {
  // The hint search's pattern: a clone taken on the main thread is searched on a worker while
  // the original keeps ticking; they share only immutable data (shapes, Initial).
  const LevelData level = LevelData::Parse(ReadFixture("level_fixture.txt"));
  const Picture picture = Picture::Parse(ReadFixture("pic_fixture.txt"));
  Round r = Round::FromLevel(level, picture);
  r.Board.Move(r.Board.Get(0), 0, 0);
  Round expected = r.Clone();
  ASSERT_TRUE(expected.Settle(20000));

  Round worker = r.Clone();
  bool settled = false;
  std::thread t([&] {
    settled = worker.Settle(20000);
    Round again = worker.Clone();
    again.Step();
  });
  for (int i = 0; i < 50; ++i) {
    r.Step();
    Round snapshot = r.Clone();
    snapshot.Step();
  }
  t.join();
  EXPECT_TRUE(settled);
  EXPECT_EQ(worker.Hash(), expected.Hash());
}
