#include "core/SandGrid.h"

#include <gtest/gtest.h>

#include "core/Errors.h"
#include "core/Picture.h"
#include "core/SeededRandom.h"

namespace {

// A grid from rows of digits, top row first.
SandGrid Grid(std::initializer_list<const char*> rows) {
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(std::string(*rows.begin()).size());
  SandGrid g(w, h);
  int y = 0;
  for (const char* row : rows) {
    for (int x = 0; x < w; ++x) g.C[x + y * w] = static_cast<uint8_t>(row[x] - '0');
    ++y;
  }
  g.Recount();
  return g;
}

std::string Rows(const SandGrid& g) {
  std::string s;
  for (int y = 0; y < g.H; ++y) {
    for (int x = 0; x < g.W; ++x) s += static_cast<char>('0' + g.At(x, y));
    s += '\n';
  }
  return s;
}

void FallUntilQuiet(SandGrid& g) {
  for (int i = 0; i < 1000 && g.Fall() > 0;) ++i;
}

struct ReposeScope {
  explicit ReposeScope(int v) { SandGrid::Repose = v; }
  ~ReposeScope() { SandGrid::Repose = 1; }
};

}  // namespace

TEST(SandGrid, ConstructionAndCounts) {
  SandGrid g(4, 3);
  EXPECT_EQ(g.Grains(), 0);
  EXPECT_EQ(g.Dirty(), (std::array<int32_t, 4>{0, 3, 0, 2}));
  EXPECT_FALSE(g.Quiet());

  Picture p = Picture::Parse("3 2 2\n000000 FFFFFF\n120\n221\n");
  SandGrid s = SandGrid::FromPicture(p);
  EXPECT_EQ(s.Grains(), 5);
  EXPECT_EQ(s.PerColor[1], 2);
  EXPECT_EQ(s.PerColor[2], 3);
  EXPECT_EQ(s.PerColor[0], 0);
  EXPECT_EQ(s.Count(2), 3);
  EXPECT_EQ(s.Count(0), 1);
  EXPECT_EQ(s.At(1, 0), 2);
  EXPECT_THROW(s.At(3, 0), IndexError);

  p.Cells[0] = 12;
  EXPECT_THROW(SandGrid::FromPicture(p), IndexError);
  s.C[0] = 10;
  EXPECT_THROW(s.Recount(), IndexError);
  EXPECT_EQ(s.Grains(), 5);  // unchanged
}

TEST(SandGrid, FallMovesEachGrainOneCell) {
  SandGrid g = Grid({"010", "000", "000"});
  EXPECT_EQ(g.Fall(), 1);
  EXPECT_EQ(Rows(g), "000\n010\n000\n");
  EXPECT_EQ(g.Tick, 1);
  EXPECT_EQ(g.Fall(), 1);
  EXPECT_EQ(Rows(g), "000\n000\n010\n");
  EXPECT_EQ(g.Fall(), 0);
  EXPECT_EQ(g.Tick, 2);
  EXPECT_TRUE(g.Quiet());
  EXPECT_EQ(g.Fall(), 0);  // quiet: nothing scanned, Tick unchanged
  EXPECT_EQ(g.Tick, 2);
}

TEST(SandGrid, BottomRowNeverMoves) {
  SandGrid g = Grid({"000", "000", "101"});
  EXPECT_EQ(g.Fall(), 0);
  EXPECT_EQ(Rows(g), "000\n000\n101\n");
  SandGrid lone = Grid({"00000", "00100"});
  EXPECT_EQ(lone.Fall(), 0);
}

TEST(SandGrid, ReposeRules) {
  // A grain on a one-grain step slides toward the free side.
  {
    SandGrid g = Grid({"000", "010", "010"});
    EXPECT_EQ(g.Fall(), 1);  // i = 1, x = 1, Tick 0: even, so -1 first
    EXPECT_EQ(Rows(g), "000\n000\n110\n");
  }
  {
    SandGrid g = Grid({"000", "010", "010"});
    g.Tick = 1;  // odd: +1 first
    EXPECT_EQ(g.Fall(), 1);
    EXPECT_EQ(Rows(g), "000\n000\n011\n");
    EXPECT_EQ(g.Tick, 2);
  }
  {
    SandGrid g = Grid({"000", "010", "110"});  // left diagonal full: goes right even on an even tick
    EXPECT_EQ(g.Fall(), 1);
    EXPECT_EQ(Rows(g), "000\n000\n111\n");
  }
  {
    // A grain on a flat floor stays.
    SandGrid g = Grid({"00000", "00100", "11111"});
    EXPECT_EQ(g.Fall(), 0);
  }
  {
    // The side cell must be free too: right to left, (1,1) prefers +1 (blocked below), and its
    // left diagonal is free but (0,1) beside it is not; then (0,1) falls.
    SandGrid g = Grid({"000", "110", "011"});
    g.Tick = 1;
    EXPECT_EQ(g.Fall(), 1);
    EXPECT_EQ(Rows(g), "000\n010\n111\n");
  }
  {
    ReposeScope scope(0);
    SandGrid g = Grid({"000", "010", "010"});
    EXPECT_EQ(g.Fall(), 0);
  }
  {
    ReposeScope scope(2);
    // Both diagonal targets of (1,1) have a grain below them: closed under 2, open under 1.
    SandGrid g = Grid({"000", "010", "010", "111"});
    EXPECT_EQ(g.Fall(), 0);
    SandGrid::Repose = 1;
    EXPECT_EQ(g.Fall(), 0);  // quiet now; wake it up by marking
    g.Mark(1, 1);
    EXPECT_EQ(g.Fall(), 1);
    SandGrid::Repose = 2;
    // In the row just above the bottom, any free diagonal is open.
    SandGrid b = Grid({"000", "010", "111"});
    EXPECT_EQ(b.Fall(), 0);
    SandGrid c = Grid({"010", "010"});
    EXPECT_EQ(c.Fall(), 1);
  }
}

TEST(SandGrid, UpdatesInPlaceWithinARow) {
  // Odd tick scans right to left: (2,1) falls first and fills (2,2), which closes the preferred
  // right diagonal of (1,1) (odd 1 + 1 + 1), so it slides left.
  SandGrid g = Grid({"0000", "0110", "0100"});
  g.Tick = 1;
  EXPECT_EQ(g.Fall(), 2);
  EXPECT_EQ(Rows(g), "0000\n0000\n1110\n");
}

TEST(SandGrid, TakeBottomReachesPastOtherColours) {
  SandGrid g(1, 8);
  for (int y = 0; y < 8; ++y) g.C[y] = 2;
  g.C[2] = 1;  // sixth row from the bottom
  g.Recount();
  FallUntilQuiet(g);
  EXPECT_TRUE(g.TakeBottom(0, 1, 6));
  EXPECT_EQ(g.At(0, 2), 0);
  EXPECT_EQ(g.PerColor[1], 0);
  EXPECT_EQ(g.Grains(), 7);
  EXPECT_EQ(g.Dirty(), (std::array<int32_t, 4>{0, 0, 2, 2}));
  // The hole rises one row per fall.
  EXPECT_EQ(g.Fall(), 1);
  EXPECT_EQ(g.At(0, 1), 0);
  EXPECT_EQ(g.Fall(), 1);
  EXPECT_EQ(g.At(0, 0), 0);
  EXPECT_EQ(g.Fall(), 0);

  SandGrid deep(1, 8);
  deep.C[0] = 1;
  for (int y = 1; y < 8; ++y) deep.C[y] = 2;
  deep.Recount();
  FallUntilQuiet(deep);
  const auto before = deep.Dirty();
  EXPECT_FALSE(deep.TakeBottom(0, 1, 6));
  EXPECT_EQ(deep.Dirty(), before);
  EXPECT_TRUE(deep.Quiet());
  EXPECT_TRUE(deep.TakeBottom(0, 1, 8));

  EXPECT_FALSE(deep.TakeBottom(0, 0, 8));  // colour 0 is no sand: nothing taken
  EXPECT_EQ(deep.Grains(), 7);
  EXPECT_THROW(deep.TakeBottom(0, 10, 8), IndexError);
  EXPECT_THROW(deep.TakeBottom(1, 2, 8), IndexError);
  EXPECT_THROW(deep.TakeBottom(-1, 2, 8), IndexError);
}

// TakeLowest is TakeBottom column by column in its order until `max` are taken. The heaps mix
// the colour with the one a bit away from it (c ^ 1), which a sloppy byte compare mistakes for it
// in the row above a match.
TEST(SandGrid, TakeLowestIsTakeBottomColumnByColumn) {
  SeededRandom rng(20261226);
  for (const int32_t w : {3, 8, 15, 16, 64, 65, 90}) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE("width " + std::to_string(w) + " round " + std::to_string(round));
      const int32_t color = 2 + rng.Next(8), h = 1 + rng.Next(12), depth = 1 + rng.Next(h + 1);
      SandGrid g(w, h);
      for (auto& cell : g.C) cell = static_cast<uint8_t>(std::array<int32_t, 3>{0, color, color ^ 1}[rng.Next(3)]);
      g.Recount();
      g.Fall();
      const int32_t a = rng.Next(w), b = a + 1 + rng.Next(w - a), max = rng.Next(b - a + 2);
      const bool fromLeft = rng.Next(2) == 0;
      SandGrid expected = g.Clone();
      int32_t taken = 0;
      for (int32_t j = 0; j < b - a && taken < max; ++j) taken += expected.TakeBottom(fromLeft ? a + j : b - 1 - j, color, depth);
      EXPECT_EQ(g.TakeLowest(a, b, color, depth, max, fromLeft), taken);
      EXPECT_EQ(g.C, expected.C);
      EXPECT_EQ(g.PerColor, expected.PerColor);
      EXPECT_EQ(g.Grains(), expected.Grains());
      EXPECT_EQ(g.Dirty(), expected.Dirty());
    }
  }
  SandGrid g = Grid({"12", "21"});
  EXPECT_EQ(g.TakeLowest(0, 2, 0, 2, 5, true), 0);  // colour 0 is no sand
  EXPECT_THROW(g.TakeLowest(0, 2, 10, 2, 5, true), IndexError);
  EXPECT_THROW(g.TakeLowest(-1, 2, 1, 2, 5, true), IndexError);
  EXPECT_THROW(g.TakeLowest(0, 3, 1, 2, 5, true), IndexError);
}

TEST(SandGrid, TakeAllOrderAndLimits) {
  SandGrid g = Grid({"1201", "1111", "2112"});
  std::vector<int32_t> taken;
  EXPECT_EQ(g.TakeAll(1, 0, &taken), 0);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(g.TakeAll(1, 3, &taken), 3);
  EXPECT_EQ(taken, (std::vector<int32_t>{10, 9, 7}));  // bottom-up, right to left
  EXPECT_EQ(g.TakeAll(1, 100, &taken), 5);
  EXPECT_EQ(taken, (std::vector<int32_t>{10, 9, 7, 6, 5, 4, 3, 0}));
  EXPECT_EQ(g.PerColor[1], 0);
  EXPECT_EQ(g.Grains(), 3);
  EXPECT_EQ(g.Count(1), 0);
  EXPECT_EQ(g.TakeAll(2, 100), 3);  // without a list
  EXPECT_EQ(g.Grains(), 0);
  EXPECT_THROW(g.TakeAll(11, 1), IndexError);
}

TEST(SandGrid, BottomHas) {
  SandGrid g = Grid({"3000", "0000", "0120"});
  EXPECT_TRUE(g.BottomHas(0, 4, 1, 1));
  EXPECT_FALSE(g.BottomHas(2, 4, 1, 1));
  EXPECT_TRUE(g.BottomHas(2, 4, 2, 1));
  EXPECT_FALSE(g.BottomHas(0, 4, 3, 2));
  EXPECT_TRUE(g.BottomHas(0, 4, 3, 3));
  EXPECT_FALSE(g.BottomHas(0, 4, 1, 0));
  EXPECT_FALSE(g.BottomHas(0, 4, 0, 3));
  EXPECT_TRUE(g.BottomHas(-5, 50, 2, 50));  // clamped to the grid
}

// The hash is FNV-1a over the cells however the empty ones lie: runs of them, short and long,
// at every offset, and sizes that are not a multiple of eight.
TEST(SandGrid, HashIsFnv1aOverTheCells) {
  SeededRandom rng(20261226);
  for (int round = 0; round < 60; ++round) {
    SandGrid g(1 + rng.Next(40), 1 + rng.Next(12));
    for (size_t i = 0; i < g.C.size();) {
      const size_t run = 1 + rng.Next(20);
      const uint8_t v = rng.Next(2) == 0 ? 0 : static_cast<uint8_t>(1 + rng.Next(9));
      for (size_t k = 0; k < run && i < g.C.size(); ++k, ++i) g.C[i] = v;
    }
    uint64_t expected = 0x14650fb0739d0383ULL;
    for (uint8_t v : g.C) expected = (expected ^ v) * 0x100000001b3ULL;
    EXPECT_EQ(g.Hash(), expected) << g.W << " x " << g.H;
  }
}

TEST(SandGrid, HashAndCopiesContinueExactly) {
  SandGrid five = Grid({"01209"});
  EXPECT_EQ(five.Hash(), 0xe5bd78bc7933ce89ULL);

  const Picture pic = Picture::Synthetic(6, 3);
  SandGrid a = SandGrid::FromPicture(pic);
  SandGrid b = SandGrid::FromPicture(pic);
  for (int step = 0; step < 40; ++step) {
    for (int x = step % 7; x < 90; x += 7) {
      a.TakeBottom(x, 1 + step % 6, 6);
      b.TakeBottom(x, 1 + step % 6, 6);
    }
    a.Fall();
    b.Fall();
  }
  EXPECT_EQ(a.C, b.C);
  EXPECT_EQ(a.Tick, b.Tick);
  EXPECT_EQ(a.Hash(), b.Hash());

  SandGrid c = a.Clone();
  SandGrid d(90, 90);
  d.CopyFrom(a);
  for (int i = 0; i < 200; ++i) {
    const int moved = a.Fall();
    EXPECT_EQ(c.Fall(), moved);
    EXPECT_EQ(d.Fall(), moved);
  }
  EXPECT_EQ(a.C, c.C);
  EXPECT_EQ(a.C, d.C);
  EXPECT_EQ(a.Tick, d.Tick);
  EXPECT_EQ(a.Grains(), d.Grains());
  EXPECT_EQ(a.PerColor, d.PerColor);
  EXPECT_EQ(a.Dirty(), d.Dirty());
  EXPECT_THROW(d.CopyFrom(SandGrid(3, 3)), std::invalid_argument);
}

namespace {

// The fall rule as plain as it can be written: the scanned rows bottom up, each row in the scan
// direction of the grid's tick, one grain at a time against the cells as they are at that moment.
// The grid's own fall must agree with it cell for cell, in its count and in the next region.
struct ReferenceFall {
  std::vector<uint8_t> cells;
  int32_t moves = 0;
  std::array<int32_t, 4> next{};
};

ReferenceFall FallByHand(const SandGrid& g) {
  ReferenceFall out{g.C, 0, {2147483647, -1, 2147483647, -1}};
  const auto [x0, x1, y0, y1] = g.Dirty();
  if (x1 < x0) return out;
  const int32_t w = g.W, h = g.H;
  const int32_t a = std::max(0, x0 - 1), e = std::min(w - 1, x1 + 1);
  const int32_t r = std::min(h - 2, y1), t = std::max(0, y0 - 1);
  std::vector<uint8_t>& c = out.cells;
  const auto at = [&](int32_t x, int32_t y) -> uint8_t& { return c[x + static_cast<size_t>(y) * w]; };
  for (int32_t i = r; i >= t; --i) {
    int32_t lo = w, hi = -1;
    const int32_t before = out.moves;
    for (int32_t j = a; j <= e; ++j) {
      const int32_t x = (g.Tick & 1) ? a + e - j : j;
      if (at(x, i) == 0) continue;
      int32_t to = -1;
      if (at(x, i + 1) == 0) {
        to = x;
      } else if (SandGrid::Repose > 0) {
        const int32_t first = (((i + x) & 1) ^ (g.Tick & 1)) ? 1 : -1;
        for (int32_t s : {first, -first}) {
          const int32_t f = x + s;
          if (f < 0 || f >= w || at(f, i + 1) != 0 || at(f, i) != 0) continue;
          if (SandGrid::Repose >= 2 && i + 2 < h && at(f, i + 2) != 0) continue;
          to = f;
          break;
        }
      }
      if (to < 0) continue;
      at(to, i + 1) = at(x, i);
      at(x, i) = 0;
      ++out.moves;
      lo = std::min({lo, x, to});
      hi = std::max({hi, x, to});
    }
    if (out.moves != before) {
      out.next = {std::min(out.next[0], lo), std::max(out.next[1], hi), std::min(out.next[2], i),
                  std::max(out.next[3], i + 1)};
    }
  }
  return out;
}

// Falls `g` step by step until quiet, each step checked against the plain rule, with takes in
// between that leave dirty regions of their own.
void ExpectFallsByTheRule(SandGrid& g, SeededRandom& rng) {
  for (int step = 0, takes = 0; step < 400 && takes < 4; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const ReferenceFall expected = FallByHand(g);
    const int32_t moved = g.Fall();
    ASSERT_EQ(moved, expected.moves);
    ASSERT_EQ(g.C, expected.cells);
    if (moved > 0) {
      ASSERT_EQ(g.Dirty(), expected.next);
    }
    if (moved == 0 || step % 9 == 4) takes += g.TakeBottom(rng.Next(g.W), 1 + rng.Next(9), 6) || moved == 0;
  }
}

}  // namespace

// Random heaps of many shapes and densities, every diagonal rule and both scan directions, each
// fallen step by step until quiet, with dirty regions left by takes in between.
TEST(SandGrid, FallAgreesWithTheRuleWrittenPlainly) {
  SeededRandom rng(20261225);
  const int32_t saved = SandGrid::Repose;
  for (int round = 0; round < 1500; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SandGrid::Repose = round % 3;
    // The game's own 90 columns every fourth round, any width up to 100 otherwise.
    const int32_t w = round % 4 == 0 ? 90 : 1 + rng.Next(100), h = 1 + rng.Next(40);
    const double density = rng.NextDouble();
    SandGrid g(w, h);
    for (auto& cell : g.C) cell = rng.NextDouble() < density ? static_cast<uint8_t>(1 + rng.Next(9)) : 0;
    g.Recount();
    ExpectFallsByTheRule(g, rng);
  }
  SandGrid::Repose = saved;
}

// Widths on both sides of a word's edge, and heaps whose even and odd columns fill unequally, so
// that rows of grains rest with free pairs between them and compete for them, in chains that
// cross the edges of words.
TEST(SandGrid, FallAgreesWithTheRuleAcrossWordEdges) {
  SeededRandom rng(20261226);
  const int32_t saved = SandGrid::Repose;
  for (const int32_t w : {1, 2, 7, 63, 64, 65, 90, 127, 128, 129, 130, 200}) {
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE("width " + std::to_string(w) + " round " + std::to_string(round));
      SandGrid::Repose = round % 3;
      SandGrid g(w, 2 + rng.Next(30));
      const double dense = 0.5 + rng.NextDouble() / 2, sparse = rng.NextDouble() / 2;
      const int32_t denseParity = rng.Next(2);
      for (size_t i = 0; i < g.C.size(); ++i) {
        const double density = static_cast<int32_t>(i % w) % 2 == denseParity ? dense : sparse;
        g.C[i] = rng.NextDouble() < density ? static_cast<uint8_t>(1 + rng.Next(9)) : 0;
      }
      g.Recount();
      ExpectFallsByTheRule(g, rng);
    }
  }
  SandGrid::Repose = saved;
}
