#pragma once
// Makes levels: from a picture, its LevelSpec row and a seeded generator, Make lays out
// stones and jars whose colours and capacities fit the picture exactly, or returns none and
// leaves a short failure code in LastFail (never throws for an unlucky layout). Every draw comes
// from the one generator passed in, in a fixed order, so a seed always gives the same level.
// Evaluate proves a level solvable and scores it; Verify replays a stored solution.
// Apart from LastFail (one per thread) nothing here is shared, so many threads may run at once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Balance.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/SeededRandom.h"
#include "core/Step.h"

class LevelGen {
 public:
  struct Result {
    LevelData Data;
    std::vector<Step> Solution;
    int32_t Macro = 0;  // draining moves in the solution
    double Dead = 0;    // share of random playouts that did not win
    double Score = 0;   // difficulty score

    // The metrics text: "score=.. moves=.. macro=.. dead=.. pieces=..", or the level's stored
    // metrics when this result was loaded from a file (Macro 0).
    std::string ToString() const;
  };

  static thread_local std::string LastFail;
  static inline double TimeLimitSeconds = 40.0;
  static inline double PlayoutSeconds = 45.0;

  static std::optional<LevelData> Make(const Picture& picture, const Balance::LevelSpec& spec, SeededRandom& random);
  static int32_t PickSize(int32_t max, SeededRandom& random);
  static std::vector<int32_t> Demand(const Picture& picture);
  static std::optional<Result> Evaluate(LevelData& data, const Picture& picture, int32_t playouts, int32_t seed);
  static int32_t CountMacro(const LevelData& data, const Picture& picture, const std::vector<Step>& solution);
  static double Score(const Result& result, int32_t colors);
  static double Score(int32_t colors, int32_t pieces, int32_t stones, int32_t rows, double dead, int32_t macro,
                      int32_t moves, int32_t frozen);
  // "" when the level is consistent and its solution clears it, else the first problem.
  static std::string Verify(const LevelData& data, const Picture& picture);
};
