/*
 * Checks DrainSearch's verdicts, paths and state counts against positions whose answer is known
 * some other way. Shipped levels are loaded, settled and brought to a fixed position by a written
 * move list or a seeded random player. There the result is held against the bounded Solver, a
 * hand-found drain or a plain breadth-first search, and a returned path is replayed on a clone of
 * the position. Small hand-made boards cover the verdicts at the edges: no route, no budget left,
 * already docked, wrong colour, a large board.
 */
#include "solve/DrainSearch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/SeededRandom.h"
#include "solve/Solver.h"
#include "tests/solve/SolveTestUtil.h"

namespace {

using Outcome = DrainSearch::Outcome;

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, so
// the failure surfaces in the parser or later, not here.
std::string ReadLevelFile(const std::string& name) {
  std::ifstream in(std::string(MJ_SOURCE_ROOT) + "/Assets/Resources/Levels/" + name + ".txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A shipped level's opening, settled.
Round Shipped(int32_t level) {
  // File names carry two digits: level 9 reads level_09 and pic_09, level 41 reads level_41 and
  // pic_41.
  const std::string nn = (level < 10 ? "0" : "") + std::to_string(level);
  Round r = Round::FromLevel(LevelData::Parse(ReadLevelFile("level_" + nn)), Picture::Parse(ReadLevelFile("pic_" + nn)));
  r.Settle(Solver::SettleTicks);
  return r;
}

// Plays the moves as the game does (each one legal, then the sand settles).
void Play(Round& r, const std::string& moves) {
  std::istringstream in(moves);
  for (std::string text; in >> text;) {
    const Step s = Step::Parse(text);
    const Piece& jar = r.Board.Get(s.Piece);
    const std::vector<int32_t> cells = r.Board.Reachable(jar);
    // Reachable lists cells as x + y * Cols, so the target is encoded the same way before the
    // lookup. A failed ASSERT leaves only Play; the calling test runs on from the position reached
    // so far.
    ASSERT_NE(std::find(cells.begin(), cells.end(), s.X + s.Y * r.Board.Cols), cells.end()) << text;
    r.Board.Move(r.Board.Get(s.Piece), s.X, s.Y);
    r.Settle(Solver::SettleTicks);
  }
}

// A seeded player: a draining single move when there is one, else any, each picked uniformly.
Round RandomPlay(int32_t level, int32_t seed, int32_t moves) {
  // One draw is taken per move, so level and seed fix the whole playthrough, and a smaller move
  // count gives an earlier position of the same game. The count is an upper bound: play ends
  // sooner when no jar can move.
  Round r = Shipped(level);
  SeededRandom random(seed);
  for (int32_t n = 0; n < moves; ++n) {
    std::vector<Step> any, draining;
    for (const Piece& p : r.Board.Pieces) {
      if (!p.Alive || p.Frozen() || p.Full()) continue;
      const std::vector<int32_t> cells = r.Board.Reachable(p);
      // Starts at 1 because entry 0 is the jar's present place; counting it would let the player
      // spend a turn standing still.
      for (size_t i = 1; i < cells.size(); ++i) {
        const Step s{p.Id, cells[i] % r.Board.Cols, cells[i] / r.Board.Cols};
        any.push_back(s);
        if (r.WouldDrain(p, s.X, s.Y)) draining.push_back(s);
      }
    }
    if (any.empty()) break;
    const std::vector<Step>& pool = draining.empty() ? any : draining;
    const Step s = pool[random.Next(static_cast<int32_t>(pool.size()))];
    r.Board.Move(r.Board.Get(s.Piece), s.X, s.Y);
    r.Settle(Solver::SettleTicks);
  }
  return r;
}

// The fewest single moves after which some jar drains, by plain breadth-first search over whole
// boards with Board::Reachable, Board::Move and Round::WouldDrain; -1 when no sequence drains.
int32_t FewestMovesToDrain(const Round& s) {
  // Zero moves is a case of its own: a jar that already drains where it stands needs no slide.
  for (const Piece& p : s.Board.Pieces) {
    if (p.Alive && s.WouldDrain(p, p.X, p.Y)) return 0;
  }
  // Boards with the same occupancy count as one, which keeps the search finite. Only jars move
  // here; the sand stays that of s, since nothing drains before the search returns, and so
  // WouldDrain can be asked of s for boards deeper down.
  std::set<std::vector<int32_t>> seen{s.Board.Occ};
  std::vector<Board> layer{s.Board.Clone()};
  for (int32_t depth = 1; !layer.empty(); ++depth) {
    std::vector<Board> next;
    for (const Board& b : layer) {
      for (const Piece& p : b.Pieces) {
        for (int32_t cell : b.Reachable(p)) {
          const int32_t x = cell % b.Cols, y = cell / b.Cols;
          // Layers are expanded in order of depth, so the first drain met is also the shortest.
          // The jar's own cell may be in the list without harm: its place was already tested when
          // this board was found, and its occupancy is already in seen.
          if (s.WouldDrain(p, x, y)) return depth;
          Board moved = b.Clone();
          // p belongs to b, so the piece to move is looked up again by id in the clone.
          moved.Move(moved.Get(p.Id), x, y);
          if (seen.insert(moved.Occ).second) next.push_back(std::move(moved));
        }
      }
    }
    layer = std::move(next);
  }
  return -1;
}

// Every step is a legal slide, only the last one drains, and playing them takes sand.
void ExpectDrainingPath(const Round& s, const std::vector<Step>& path) {
  // An empty path fails here, so callers must handle a position that drains with no move
  // themselves.
  ASSERT_FALSE(path.empty());
  Round r = s.Clone();
  for (size_t i = 0; i < path.size(); ++i) {
    const Step& step = path[i];
    Piece& jar = r.Board.Get(step.Piece);
    const std::vector<int32_t> cells = r.Board.Reachable(jar);
    // Searching from the second entry rejects a step that leaves the jar where it is.
    ASSERT_NE(std::find(cells.begin() + 1, cells.end(), step.X + step.Y * r.Board.Cols), cells.end()) << step.ToString();
    // Asked before the move is made. With four steps the answer must be false for i = 0 to 2 and
    // true for i = 3.
    EXPECT_EQ(r.WouldDrain(jar, step.X, step.Y), i + 1 == path.size()) << step.ToString();
    r.Board.Move(jar, step.X, step.Y);
  }
  // The sand settles only once, after the last step, because the earlier steps take nothing. Fewer
  // grains afterwards show that the predicted drain really happens.
  const int32_t before = r.Sand.Grains();
  r.Settle(Solver::SettleTicks);
  EXPECT_LT(r.Sand.Grains(), before);
}

TEST(DrainSearch, FindsADrainOnLevel41WhereTheBoundedCheckSawNone) {
  Round r = Shipped(41);
  Play(r, "5:3,0 2:1,0 11:1,2 4:0,0 4:0,4 11:0,2 2:0,0 2:1,0 11:1,2 4:0,0 4:0,4 11:0,0 4:0,0");
  // The position is only of use while the capped solver finds nothing in it, hence an ASSERT
  // before the search under test runs.
  Solver bounded;
  bounded.MaxStates = 1500;
  ASSERT_TRUE(bounded.Candidates(r).empty());

  const DrainSearch::Result result = DrainSearch().Run(r);
  ASSERT_EQ(result.Verdict, Outcome::Drains);
  // The hand-found sequence below has five moves, so a longer path would not be the shortest.
  EXPECT_LE(result.Path.size(), 5u);
  ExpectDrainingPath(r, result.Path);

  // The drain a player found by hand.
  Round known = r.Clone();
  const int32_t grains = known.Sand.Grains();
  Play(known, "4:0,1 2:0,0 5:4,0 7:0,3 9:2,0");
  EXPECT_EQ(grains - known.Sand.Grains(), 342);
}

// Three preparatory moves and a draining one: within the bounded check's depth, but past its
// state cap.
TEST(DrainSearch, FindsADrainOnLevel45PastTheBoundedCheckStateCap) {
  // The position depends on the random sequence and on the order in which RandomPlay lists moves;
  // a change to either can lead elsewhere and trip the two ASSERTs that follow.
  const Round r = RandomPlay(45, 67, 89);
  Solver bounded;
  bounded.MaxStates = 1500;
  ASSERT_TRUE(bounded.Candidates(r).empty());
  bounded.MaxStates = 100000;
  ASSERT_FALSE(bounded.Candidates(r).empty());  // with room, the same search finds it

  const DrainSearch::Result result = DrainSearch().Run(r);
  ASSERT_EQ(result.Verdict, Outcome::Drains);
  EXPECT_EQ(result.Path.size(), 4u);
  ExpectDrainingPath(r, result.Path);
}

struct PlayCase {
  int32_t level, seed, moves;
};

class DrainSearchRandomPlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(DrainSearchRandomPlay, AgreesWithABruteForce) {
  const PlayCase c = GetParam();
  const Round r = RandomPlay(c.level, c.seed, c.moves);
  const int32_t fewest = FewestMovesToDrain(r);
  const DrainSearch::Result result = DrainSearch().Run(r);
  // The brute force's -1 must match Stuck, and 0 must match Drains with an empty path, which
  // ExpectDrainingPath would refuse; hence the guard below.
  if (fewest < 0) {
    EXPECT_EQ(result.Verdict, Outcome::Stuck);
  } else {
    ASSERT_EQ(result.Verdict, Outcome::Drains);
    EXPECT_EQ(static_cast<int32_t>(result.Path.size()), fewest);
    if (fewest > 0) ExpectDrainingPath(r, result.Path);
  }
}

// The case 45, 67, 60 is the playthrough of the level 45 test above, stopped 29 moves earlier.
INSTANTIATE_TEST_SUITE_P(ShippedLevels, DrainSearchRandomPlay,
                         ::testing::Values(PlayCase{1, 3, 17}, PlayCase{3, 1, 40}, PlayCase{9, 2, 80}, PlayCase{12, 2, 60},
                                           PlayCase{24, 1, 30}, PlayCase{37, 2, 50}, PlayCase{45, 67, 60},
                                           PlayCase{50, 1, 286}, PlayCase{50, 2, 100}));

// The text in what becomes the test's name, and moves is the expected path length, which is 0 for
// Stuck and Unknown as well as for a jar that already drains.
struct HandMadeCase {
  const char* what;
  LevelData level;
  int32_t maxStates;
  Outcome verdict;
  size_t moves;
};

class DrainSearchHandMade : public ::testing::TestWithParam<HandMadeCase> {};

// Colour 1 over the whole intake row; the positions are not settled first.
TEST_P(DrainSearchHandMade, GivesItsVerdict) {
  const HandMadeCase& c = GetParam();
  const Round r = Round::FromLevel(c.level, PictureOf({"111111"}, 1));
  DrainSearch search;
  search.MaxStates = c.maxStates;
  const DrainSearch::Result result = search.Run(r);
  EXPECT_EQ(result.Verdict, c.verdict);
  EXPECT_EQ(result.Path.size(), c.moves);
  EXPECT_LE(result.States, c.maxStates);
}

// A one-cell jar under a row of stones has 12 places, none under the sand.
LevelData Walled() { return LevelOf(4, {Jar(1, 0, 2, 10, {{0, 0}})}, {6, 7, 8, 9, 10, 11}); }

// Stones 6 to 11 fill row 1, which leaves the walled jar rows 2 and 3, or 2 * 6 = 12 places. A
// budget of 12 covers them all and proves Stuck; with 11 one place stays unseen, so the verdict
// must be Unknown. The last board has 11 * 6 = 66 cells and gives Unknown under the default
// budget, although its jar stands just one slide from the sand.
INSTANTIATE_TEST_SUITE_P(
    Positions, DrainSearchHandMade,
    ::testing::Values(HandMadeCase{"walled off", Walled(), DrainSearch::DefStates, Outcome::Stuck, 0},
                      HandMadeCase{"walled off, budget for every place", Walled(), 12, Outcome::Stuck, 0},
                      HandMadeCase{"walled off, budget one short", Walled(), 11, Outcome::Unknown, 0},
                      HandMadeCase{"one slide from its sand", LevelOf(2, {Jar(1, 0, 1, 10, {{0, 0}})}),
                                   DrainSearch::DefStates, Outcome::Drains, 1},
                      HandMadeCase{"sealed below its sand", LevelOf(2, {Jar(1, 0, 1, 10, {{0, 0}}, 1)}),
                                   DrainSearch::DefStates, Outcome::Stuck, 0},
                      HandMadeCase{"docked under its sand", LevelOf(2, {Jar(1, 0, 0, 10, {{0, 0}})}),
                                   DrainSearch::DefStates, Outcome::Drains, 0},
                      HandMadeCase{"no sand of its colour", LevelOf(2, {Jar(2, 0, 1, 10, {{0, 0}})}),
                                   DrainSearch::DefStates, Outcome::Stuck, 0},
                      HandMadeCase{"a board of 66 cells", LevelOf(11, {Jar(1, 0, 1, 10, {{0, 0}})}),
                                   DrainSearch::DefStates, Outcome::Unknown, 0}),
    [](const ::testing::TestParamInfo<HandMadeCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, and names must differ within
      // the suite. "walled off, budget one short" becomes walled_off__budget_one_short, with the
      // comma and the space each replaced.
      std::string name = info.param.what;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
