#include "solve/Solver.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>
#include <unordered_set>

#include "core/Balance.h"
#include "solve/LevelGen.h"
#include "tests/solve/SolveTestUtil.h"

namespace {

// 60 x 8 sand (strips of 10): colour `a` over board columns [a0, a1), colour `b` elsewhere
// (0 for no sand).
Picture Sand(int32_t a, int32_t a0, int32_t a1, int32_t b, int32_t k) {
  std::vector<std::string> rows(8, std::string(60, '0'));
  for (auto& row : rows) {
    for (int32_t x = 0; x < 60; ++x) row[x] = static_cast<char>('0' + ((x / 10 >= a0 && x / 10 < a1) ? a : b));
  }
  Picture p = PictureOf({"0"}, k);
  p.W = 60;
  p.H = 8;
  p.Cells.clear();
  for (auto& row : rows) {
    for (char c : row) p.Cells.push_back(static_cast<uint8_t>(c - '0'));
  }
  return p;
}

std::string Text(const std::vector<Step>& path) {
  std::string s;
  for (const Step& step : path) s += (s.empty() ? "" : " ") + step.ToString();
  return s;
}

// A generated level (the first seed that makes one), for tests that need a real position.
LevelData Generated(int32_t level, const Picture& picture) {
  for (int32_t seed = 1;; ++seed) {
    SeededRandom random(seed);
    if (auto data = LevelGen::Make(picture, Balance::ForLevel(level), random)) return *data;
  }
}

TEST(Solver, WonPositionNeedsNoMoves) {
  const Round r = Round::FromLevel(LevelOf(3, {Jar(1, 0, 1, 5, {{0, 0}})}), PictureOf({"000000", "000000"}, 1));
  Solver solver;
  const auto path = solver.Solve(r);
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(path->empty());
  EXPECT_FALSE(solver.Hint(r).has_value());
  int32_t singles = -1, trickles = -1;
  EXPECT_EQ(solver.Greedy(r, singles, trickles), 0);
  EXPECT_EQ(singles, 0);
}

TEST(Solver, SolvesASmallLevelAndVerifyAgrees) {
  // Colour 1 under board columns 0-2, colour 2 under 3-5; two one-cell jars below the intake row.
  const Picture picture = Sand(1, 0, 3, 2, 2);
  LevelData level = LevelOf(3, {Jar(1, 0, 1, 240, {{0, 0}}), Jar(2, 5, 2, 240, {{0, 0}})});
  Solver solver;
  const auto path = solver.Solve(Round::FromLevel(level, picture));
  ASSERT_TRUE(path.has_value());
  ASSERT_FALSE(path->empty());
  level.Solution = *path;
  EXPECT_EQ(LevelGen::Verify(level, picture), "");
  const auto hint = Solver().Hint(Round::FromLevel(level, picture));
  ASSERT_TRUE(hint.has_value());
  EXPECT_EQ(*hint, path->front());
}

TEST(Solver, WalledInJarIsStuck) {
  // The only jar sits in a corner between two stones: nothing can ever drain.
  const Round r = Round::FromLevel(LevelOf(3, {Jar(1, 0, 2, 240, {{0, 0}})}, {0 + 6 * 1, 1 + 6 * 2}), Sand(1, 0, 6, 0, 1));
  Solver solver;
  EXPECT_TRUE(solver.Candidates(r).empty());
  EXPECT_FALSE(solver.Hint(r).has_value());
  int32_t singles = 0, trickles = 0;
  EXPECT_EQ(solver.Greedy(r, singles, trickles), -1);
}

TEST(Solver, OneCandidatePerDrainingMoveWithTheFirstPathFound) {
  // Jar 0 (colour 1) is boxed in by jar 1 above and a stone beside it; colour 1 lies only over
  // board column 3. Every way of moving jar 1 aside lets jar 0 reach (3, 0): one candidate, whose
  // path starts from the second root (jar 1 sunk to the nearest deepest cell, (2, 2)).
  const Round r = Round::FromLevel(LevelOf(3, {Jar(1, 0, 2, 80, {{0, 0}}), Jar(2, 0, 1, 50, {{0, 0}})}, {1 + 6 * 2}),
                                   Sand(1, 3, 4, 0, 2));
  Solver solver;
  const auto list = solver.Candidates(r);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Piece, 0);
  EXPECT_EQ(Text(list[0].Path), "1:2,2 0:3,0");
}

TEST(Solver, SealedFullAndDeadJarsAreNeverMoved) {
  const Picture picture = Sand(1, 0, 6, 0, 1);
  ::Board board(6, 4);
  board.Add(Jar(1, 0, 3, 100, {{0, 0}}));
  board.Remove(board.Get(0));                        // 0: dead
  board.Add(Jar(1, 1, 1, 100, {{0, 0}}, 1));         // 1: sealed
  Piece full = Jar(1, 2, 1, 100, {{0, 0}});
  full.Fill = 100;
  board.Add(full);                                   // 2: full
  board.Add(Jar(1, 4, 2, 100, {{0, 0}, {1, 0}}));    // 3: free to move
  const Round r(board, SandGrid::FromPicture(picture));
  const auto list = Solver().Candidates(r);
  ASSERT_FALSE(list.empty());
  for (const auto& c : list) {
    for (const Step& step : c.Path) EXPECT_EQ(step.Piece, 3) << Text(c.Path);
  }
}

TEST(Solver, NodeBudgetStopsTheSolve) {
  // Colour 2 has no jar, so the level can never be won, but colour 1 always offers moves.
  const Round r = Round::FromLevel(LevelOf(4, {Jar(1, 0, 2, 240, {{0, 0}}), Jar(1, 3, 2, 240, {{0, 0}, {0, 1}})}),
                                   Sand(1, 0, 3, 2, 2));
  Solver solver;
  solver.NodeBudget = 3;
  EXPECT_FALSE(solver.Solve(r).has_value());
  EXPECT_LE(solver.Nodes, 4);
  EXPECT_GE(solver.Nodes, 1);
  EXPECT_FALSE(solver.Hint(r).has_value());
}

TEST(Solver, PlayoutRepeatsWithTheSameSeed) {
  const Picture picture = Picture::Synthetic(4, 3);
  const Round start = Round::FromLevel(Generated(3, picture), picture);
  int32_t results[2][2];
  for (auto& result : results) {
    Solver solver;
    solver.MaxDepth = 3;
    solver.MaxStates = 800;
    SeededRandom random(5);
    int32_t macro = 0;
    result[0] = solver.Playout(start, random, macro) ? macro : -macro;
    result[1] = solver.LastPlayoutDrags;
  }
  EXPECT_EQ(results[0][0], results[1][0]);
  EXPECT_EQ(results[0][1], results[1][1]);
  EXPECT_GT(results[0][1], 0);
}

TEST(Solver, IntakeMaskCoversTheColumnsInRowZero) {
  const Piece l = Jar(1, 0, 0, 9, {{0, 0}, {1, 0}, {1, 1}});
  EXPECT_EQ(Solver::IntakeMask(l, 2, 0), 0b1100u);
  EXPECT_EQ(Solver::IntakeMask(l, 2, 1), 0u);
  const Piece tall = Jar(1, 0, 0, 9, {{0, 0}, {0, 1}, {1, 1}});
  EXPECT_EQ(Solver::IntakeMask(tall, 3, -1), 0b11000u);
}

// The search keeps its buffers per thread: searches on boards of other sizes before, and other
// threads searching at the same time, must not change a list.
TEST(Solver, CandidatesAreTheSameWhateverRanBeforeAndOnEveryThread) {
  const Picture picture = Picture::Synthetic(8, 7);
  std::vector<Round> positions;
  for (int32_t levelNo : {45, 3, 31, 12}) {
    Round r = Round::FromLevel(Generated(levelNo, picture), picture);
    r.Settle(Solver::SettleTicks);
    positions.push_back(std::move(r));
  }
  ASSERT_NE(positions[0].Board.Rows, positions[1].Board.Rows);
  auto describe = [](const Round& r) {
    std::string all;
    for (const Solver::Candidate& c : Solver().Candidates(r)) all += Text(c.Path) + ";";
    return all;
  };
  std::vector<std::string> alone;
  for (const Round& r : positions) {
    std::string list;
    std::thread([&] { list = describe(r); }).join();
    alone.push_back(list);
  }
  std::vector<std::vector<std::string>> seen(3);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < positions.size(); ++i) seen[t].push_back(describe(positions[(i + t) % positions.size()]));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < seen.size(); ++t) {
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(seen[t][i], alone[(i + t) % positions.size()]) << t << " " << i;
  }
}

TEST(Solver, SearchShortcutsMatchTheBoard) {
  // The candidate search's own reachability and move hash must equal Board's on real layouts,
  // including seals and jars that have moved.
  const Picture picture = Picture::Synthetic(8, 7);
  for (int32_t levelNo : {5, 16, 31}) {
    LevelData level = Generated(levelNo, picture);
    Round r = Round::FromLevel(level, picture);
    SeededRandom random(levelNo);
    for (int round = 0; round < 30; ++round) {
      for (const Piece& p : r.Board.Pieces) {
        const std::vector<int32_t> expected = r.Board.Reachable(p);
        ASSERT_EQ(Solver::ReachableForTest(r.Board, p), expected) << "jar " << p.Id;
        for (int32_t cell : expected) {
          ::Board moved = r.Board.Clone();
          moved.Move(moved.Get(p.Id), cell % 6, cell / 6);
          ASSERT_EQ(Solver::HashAfterMoveForTest(r.Board, p, cell % 6, cell / 6), moved.Hash());
        }
      }
      Piece& p = r.Board.Get(random.Next(static_cast<int32_t>(r.Board.Pieces.size())));
      const std::vector<int32_t> reach = r.Board.Reachable(p);
      if (!reach.empty()) {
        const int32_t cell = reach[random.Next(static_cast<int32_t>(reach.size()))];
        r.Board.Move(p, cell % 6, cell / 6);
      }
    }
  }
}

}  // namespace

namespace {

// The candidate search as described, on Board itself with no shortcut: the reference both
// search forms must reproduce, candidate for candidate and path for path.
std::vector<Solver::Candidate> Reference(const Solver& solver, const Round& s) {
  std::vector<Solver::Candidate> list;
  std::unordered_set<uint64_t> keys, hashes{s.Board.Hash()};
  struct Config {
    ::Board board;
    std::vector<Step> path;
    int32_t depth;
  };
  std::deque<Config> queue;
  queue.push_back({s.Board.Clone(), {}, 0});
  for (auto& root : solver.Roots(s)) {
    if (hashes.insert(root.Board.Hash()).second) queue.push_back({root.Board.Clone(), root.Path, 0});
  }
  for (int32_t taken = 0; !queue.empty() && taken < solver.MaxStates; ++taken) {
    Config c = std::move(queue.front());
    queue.pop_front();
    for (const Piece& p : c.board.Pieces) {
      if (!p.Alive || p.Full() || p.Frozen()) continue;
      for (int32_t cell : c.board.Reachable(p)) {
        if (cell == p.X + p.Y * c.board.Cols) continue;
        const int32_t x = cell % c.board.Cols, y = cell / c.board.Cols;
        if (s.WouldDrain(p, x, y)) {
          const uint64_t key = uint64_t(x) | (uint64_t(p.Id) << 16) | (Solver::IntakeMask(p, x, y) << 8);
          if (!keys.insert(key).second) continue;
          Solver::Candidate k;
          k.Path = c.path;
          k.Path.push_back({p.Id, x, y});
          k.Piece = p.Id;
          list.push_back(k);
        } else if (c.depth + 1 < solver.MaxDepth) {
          ::Board next = c.board.Clone();
          next.Move(next.Get(p.Id), x, y);
          if (!hashes.insert(next.Hash()).second) continue;
          auto path = c.path;
          path.push_back({p.Id, x, y});
          queue.push_back({std::move(next), path, c.depth + 1});
        }
      }
    }
  }
  return list;
}

TEST(Solver, BothSearchFormsMatchTheReferenceSearch) {
  const Picture picture = Picture::Synthetic(8, 7);
  int32_t compared = 0;
  for (int32_t levelNo : {3, 12, 16, 31, 45}) {
    Round r = Round::FromLevel(Generated(levelNo, picture), picture);
    r.Settle(Solver::SettleTicks);
    SeededRandom random(levelNo);
    for (int step = 0; step < 6 && !r.Won(); ++step) {
      // Depth 200 is past what the compact form's nodes hold: it hands over to the board form.
      for (const auto& [depth, states] : {std::pair{2, 60}, std::pair{3, 400}, std::pair{4, 1500}, std::pair{200, 400}}) {
        for (bool compactForm : {true, false}) {
          Solver solver;
          solver.MaxDepth = depth;
          solver.MaxStates = states;
          solver.CompactSearch = compactForm;
          const auto a = solver.Candidates(r);
          const auto b = Reference(solver, r);
          ASSERT_EQ(a.size(), b.size()) << "level " << levelNo << " step " << step;
          for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].Piece, b[i].Piece);
            ASSERT_EQ(Text(a[i].Path), Text(b[i].Path));
          }
          ++compared;
        }
      }
      // Move on by a random macro move.
      const auto list = Solver().Candidates(r);
      if (list.empty()) break;
      r = Solver::Apply(r, list[random.Next(static_cast<int32_t>(list.size()))].Path);
    }
  }
  EXPECT_GT(compared, 40);
}

}  // namespace
