#pragma once
// Whether any sequence of moves from a settled position drains anything. While nothing drains,
// the sand, the fills and the seals stay as they are and only the movable jars change places, so
// this is a breadth-first search over their arrangements (sealed jars and stones fixed) that stops
// at the first arrangement in which a jar can slide to where Round::WouldDrain holds. It is exact
// and exhaustive up to MaxStates arrangements; past that, or on a board of more than 64 cells, the
// answer is Unknown. No clock: the same position and budget always give the same answer.

#include <cstdint>
#include <vector>

#include "core/Round.h"
#include "core/Step.h"

class DrainSearch {
 public:
  enum class Outcome { Drains, Stuck, Unknown };
  struct Result {
    Outcome Verdict = Outcome::Unknown;
    // Drains: the fewest single moves to a drain, the last one draining; empty when a docked jar
    // drains already.
    std::vector<Step> Path;
    int32_t States = 0;  // arrangements stored, the searched one included
  };

  // An arrangement costs a byte per movable jar and a few bytes of index: at most some 30 MB
  // on the game's boards, and about a second of one core.
  static constexpr int32_t DefStates = 1000000;
  static constexpr int32_t MaxCells = 64;
  // Regions held between checking a run of arrangements and expanding it (512 KB).
  static constexpr int32_t MaxRunRegions = 1 << 16;

  int32_t MaxStates = DefStates;

  Result Run(const Round& s) const;
};
