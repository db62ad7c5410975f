#pragma once
// The game's tuning in one place: board and picture sizes, the sand rules' constants, the coin
// economy, the move-limit formula and the 50 per-level rows (LevelSpec) behind the generator. No state
// beyond these values (Suction aside, which only the pipeline's probe changes); every function is
// a pure function of its arguments, computed in double with ties rounded to even.

#include <array>
#include <cstdint>
#include <vector>

class Balance {
 public:
  struct LevelSpec {
    int32_t level = 0;
    int32_t colors = 0;    // colours the level's picture is meant to have
    int32_t rows = 0;      // board rows
    int32_t holes = 0;     // extra cells below the intake row kept free of jars
    int32_t stones = 0;    // stones to place
    int32_t maxPiece = 0;  // largest jar in cells
    float invert = 0;      // how strongly the generator scrambles the colour order
    float flat = 0;        // probability that a growing jar stays within its rows
    int32_t frozen = 0;    // sealed jars
  };

  static constexpr int32_t Levels = 50;
  static constexpr int32_t ArcOneEnd = 15;
  static constexpr int32_t ArcTwoEnd = 33;
  static constexpr double ThirdTermFloor = 178.0;
  static constexpr int32_t FarewellTrustNeed = 12;
  static constexpr int32_t Cols = 6;
  static constexpr int32_t MaxRows = 7;
  static constexpr int32_t SandW = 90;
  static constexpr int32_t SandH = 90;
  static constexpr int32_t Strip = SandW / Cols;
  // Rows a docked jar reaches up into the sand. Not a constant: the pipeline's probe varies it.
  static inline int32_t Suction = 6;
  static constexpr int32_t SweepPercent = 8;
  static constexpr int32_t SweepMin = 60;
  static constexpr int32_t ItemCount = 2;  // slot 0 the hint, slot 1 the rewind
  static constexpr std::array<int32_t, ItemCount> StartItems{3, 5};
  static constexpr std::array<int32_t, ItemCount> ItemCost{80, 40};
  static const std::array<LevelSpec, Levels> Specs;
  static constexpr int32_t TicksPerSecond = 50;

  // The LevelSpec row of a level, the level first clamped to 1..Levels.
  static const LevelSpec& ForLevel(int32_t level);
  static LevelSpec Spec(int32_t level, int32_t colors, int32_t rows, int32_t holes, int32_t stones,
                        int32_t maxPiece, float invert, float flat, int32_t frozen);

  // Coins for a win: 5 x level + 30.
  static int32_t WinCoins(int32_t level);
  // The move limit of a level from its solution length and, optionally, the drag counts of
  // random playouts that won (used only when there are more than 4).
  static int32_t MoveLimit(int32_t level, int32_t solutionMoves, const std::vector<int32_t>& casualWins);
  static int32_t MoveLimit(int32_t level, int32_t solutionMoves);
  // Moves one purchase adds: 10 % of the limit to the nearest multiple of 5, at least 10.
  static int32_t ExtraMoves(int32_t limit);
  // Price of the next purchase of extra moves after `bought` purchases in this attempt.
  static int32_t ExtraMovesCost(int32_t level, int32_t bought);
};
