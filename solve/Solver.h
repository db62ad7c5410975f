#pragma once
// The move search behind hints, the stuck check and level generation. It works on macro moves:
// a few preparatory slides that drain nothing, then one slide that puts a jar where it drains;
// the sand is settled completely between macro moves. Every search is bounded (states per
// candidate search, nodes per solve, an optional deadline), and the same position with the same
// settings always gives the same answer. A Solver and the Rounds it touches belong to one thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/Board.h"
#include "core/Round.h"
#include "core/SeededRandom.h"
#include "core/Step.h"
#include "solve/Settling.h"

class Solver {
 public:
  // A board configuration reached by preparatory moves.
  struct Config {
    ::Board Board;
    std::vector<Step> Path;
    int32_t Depth = 0;
  };

  // A macro move: the preparatory steps and, last, the draining step.
  struct Candidate {
    std::vector<Step> Path;
    int32_t Piece = 0;
    int32_t Drained = 0;    // grains it takes: estimated, then measured when simulated
    int32_t Completed = 0;  // estimate: 1 when it fills the jar; measured: jars completed
    std::shared_ptr<const Round> After;  // the settled position after it, once simulated
  };

  static inline int32_t DefMaxDepth = 4;
  static inline int32_t DefStates = 2500;
  static inline int32_t DefBudget = 300;

  int32_t MaxDepth = DefMaxDepth;
  int32_t MaxStates = DefStates;
  int32_t NodeBudget = DefBudget;
  int32_t Nodes = 0;
  int64_t Deadline = 0;  // a Now() timestamp; 0 or less: no deadline
  int32_t Simulate = 6;
  int32_t LastPlayoutDrags = 0;
  // Candidates runs on a compact copy of the board (up to 64 cells); false uses Board itself.
  // Both give the same list on every board the rules can reach (jars never overlap); the
  // switch is for tests.
  bool CompactSearch = true;
  std::optional<Round> LastGreedy;

  static constexpr int32_t SettleTicks = 20000;

  Solver();

  // High-resolution monotonic timestamp in nanoseconds, and a deadline that many seconds ahead.
  static int64_t Now();
  static int64_t DeadlineIn(double seconds);
  bool Late() const;

  std::vector<Candidate> Candidates(const Round& s) const;
  std::vector<Config> Roots(const Round& s) const;
  std::vector<Candidate> BoardCandidates(const Round& s) const;
  std::vector<Candidate> CompactCandidates(const Round& s) const;
  static void SinkPiece(const Round& s, Board& board, Piece& p, std::vector<Step>& path);
  static uint64_t IntakeMask(const Piece& p, int32_t x, int32_t y);
  static Round Apply(const Round& s, const std::vector<Step>& path);
  static void Estimate(const Round& s, std::vector<Candidate>& list);
  std::vector<Candidate> Rank(const Round& s) const;

  std::optional<std::vector<Step>> Solve(const Round& start);
  bool Dfs(const Round& s, std::unordered_set<uint64_t>& visited, std::vector<Step>& path);
  bool Playout(const Round& start, SeededRandom& random, int32_t& macroMoves);
  int32_t Greedy(const Round& start, int32_t& singleMoves, int32_t& trickles);
  std::optional<Step> Hint(const Round& s);

  // The board hash the candidate search uses for a moved jar, exposed so tests can hold it to
  // Board::Hash.
  static uint64_t HashAfterMoveForTest(const ::Board& b, const Piece& p, int32_t x, int32_t y);
  // The candidate search's own Board::Reachable, likewise.
  static std::vector<int32_t> ReachableForTest(const ::Board& b, const Piece& p);

 private:
  // Rank with the simulated candidates' positions left to settle until one is played on: the
  // i-th Settling belongs to the i-th candidate, and After stays empty.
  std::vector<Candidate> Ranked(const Round& s, std::vector<Settling>& settling) const;
};
