/*
 * Supplies the per-level generator rows and the amounts derived from a level: coins, move limits
 * and the price of more moves. ForLevel reads the fixed table, while Spec builds a row outside it.
 * The formulas depend on their arguments alone and work in double. The move limit and both
 * extra-move results leave through ToInt, which saturates before narrowing.
 */
#include "core/Balance.h"

#include <algorithm>
#include <cmath>

#include "core/Numbers.h"

namespace {
using S = Balance::LevelSpec;

// Results are whole numbers; absurd inputs saturate instead of overflowing the conversion.
int32_t ToInt(double v) { return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); }
}  // namespace

// level, colors, rows, holes, stones, maxPiece, invert, flat, frozen
const std::array<Balance::LevelSpec, Balance::Levels> Balance::Specs{{
    {1, 3, 4, 3, 0, 3, 0.0f, 0.85f, 0},    {2, 4, 4, 3, 0, 3, 0.1f, 0.8f, 0},
    {3, 4, 5, 4, 0, 3, 0.2f, 0.75f, 0},    {4, 5, 5, 4, 0, 3, 0.25f, 0.7f, 0},
    {5, 5, 5, 3, 0, 4, 0.3f, 0.65f, 0},    {6, 5, 6, 4, 0, 4, 0.35f, 0.6f, 0},
    {7, 6, 6, 4, 0, 4, 0.4f, 0.6f, 0},     {8, 6, 6, 3, 0, 4, 0.45f, 0.55f, 0},
    {9, 6, 6, 3, 1, 4, 0.5f, 0.55f, 0},    {10, 7, 7, 4, 1, 4, 0.5f, 0.5f, 0},
    {11, 7, 7, 4, 2, 4, 0.55f, 0.5f, 0},   {12, 7, 7, 3, 2, 4, 0.6f, 0.5f, 0},
    {13, 8, 7, 4, 2, 5, 0.6f, 0.5f, 0},    {14, 8, 7, 3, 3, 5, 0.65f, 0.45f, 0},
    {15, 8, 7, 3, 3, 5, 0.7f, 0.45f, 0},   {16, 8, 7, 2, 2, 4, 0.7f, 0.45f, 2},
    {17, 8, 7, 2, 2, 4, 0.71f, 0.45f, 2},  {18, 8, 7, 2, 2, 4, 0.71f, 0.45f, 2},
    {19, 8, 7, 2, 2, 4, 0.72f, 0.45f, 3},  {20, 8, 7, 2, 2, 4, 0.72f, 0.45f, 3},
    {21, 8, 7, 2, 2, 4, 0.73f, 0.45f, 3},  {22, 8, 7, 2, 2, 4, 0.74f, 0.45f, 3},
    {23, 8, 7, 2, 2, 4, 0.74f, 0.45f, 3},  {24, 8, 7, 2, 2, 4, 0.75f, 0.45f, 3},
    {25, 8, 7, 2, 2, 4, 0.75f, 0.4f, 4},   {26, 8, 7, 2, 2, 4, 0.76f, 0.4f, 4},
    {27, 8, 7, 2, 2, 4, 0.76f, 0.4f, 4},   {28, 8, 7, 2, 2, 4, 0.77f, 0.4f, 4},
    {29, 8, 7, 2, 2, 4, 0.78f, 0.4f, 4},   {30, 8, 7, 2, 2, 4, 0.78f, 0.4f, 4},
    {31, 8, 7, 2, 3, 4, 0.79f, 0.4f, 5},   {32, 8, 7, 2, 3, 4, 0.79f, 0.4f, 5},
    {33, 8, 7, 2, 3, 4, 0.8f, 0.4f, 5},    {34, 7, 7, 2, 2, 4, 0.8f, 0.4f, 4},
    {35, 7, 7, 2, 2, 4, 0.8f, 0.4f, 4},    {36, 7, 7, 2, 2, 4, 0.81f, 0.4f, 4},
    {37, 7, 7, 2, 2, 4, 0.81f, 0.4f, 4},   {38, 7, 7, 2, 2, 4, 0.81f, 0.4f, 4},
    {39, 7, 7, 2, 2, 4, 0.82f, 0.4f, 4},   {40, 7, 7, 2, 2, 4, 0.82f, 0.4f, 4},
    {41, 7, 7, 2, 2, 4, 0.82f, 0.4f, 4},   {42, 7, 7, 2, 2, 4, 0.83f, 0.4f, 4},
    {43, 7, 7, 2, 2, 4, 0.83f, 0.4f, 4},   {44, 7, 7, 2, 2, 4, 0.83f, 0.4f, 4},
    {45, 7, 7, 2, 2, 4, 0.83f, 0.4f, 4},   {46, 7, 7, 2, 2, 4, 0.84f, 0.4f, 4},
    {47, 7, 7, 2, 2, 4, 0.84f, 0.4f, 4},   {48, 7, 7, 2, 2, 4, 0.84f, 0.4f, 4},
    {49, 7, 7, 2, 2, 4, 0.85f, 0.4f, 4},   {50, 7, 7, 2, 2, 4, 0.85f, 0.4f, 4},
}};

// Row k sits at index k - 1, so the table has to stay in level order. Level 0 gets the first row
// and level 51 the last.
const Balance::LevelSpec& Balance::ForLevel(int32_t level) {
  return Specs[std::clamp(level, 1, Levels) - 1];
}

// The values fill LevelSpec by position, so their order must match the order of its fields.
Balance::LevelSpec Balance::Spec(int32_t level, int32_t colors, int32_t rows, int32_t holes, int32_t stones,
                                 int32_t maxPiece, float invert, float flat, int32_t frozen) {
  return S{level, colors, rows, holes, stones, maxPiece, invert, flat, frozen};
}

// The level is not clamped here: level 60 would pay 330.
int32_t Balance::WinCoins(int32_t level) { return 5 * level + 30; }

// Without enough playouts, level 1 with a 10-move solution gives 1.8 x 10 = 18, and level 50 with
// 21 moves gives 29.4, rounded up to 30.
int32_t Balance::MoveLimit(int32_t level, int32_t solutionMoves, const std::vector<int32_t>& casualWins) {
  const double a = std::clamp(level, 1, Levels);
  // Runs from 0 at level 1 to 1 at level 50. The 49 is Levels - 1 and must follow any change to
  // the table's length.
  const double t = (a - 1.0) / 49.0;
  const double s = solutionMoves;
  double v;
  if (casualWins.size() > 4) {
    std::vector<int32_t> sorted = casualWins;
    std::sort(sorted.begin(), sorted.end());
    const double n = static_cast<double>(sorted.size());
    // Rank of the playout to use, falling from the 85 % point to the 40 % point as levels rise.
    // With 21 wins that is index 17 at level 1 and index 8 at level 50.
    const double at = std::floor((0.85 - 0.45 * t) * (n - 1.0) + 0.5);
    const size_t index = std::min(static_cast<size_t>(std::max(at, 0.0)), sorted.size() - 1);
    const double p = sorted[index];
    // The playout's count applies only up to a cap tied to the solution: 29 for 10 moves at level
    // 1.
    v = std::min(std::ceil((2.6 - t) * s) + 3.0, p);
  } else {
    v = std::ceil((1.8 - 0.4 * t) * s);
  }
  // However short the playouts were, the limit keeps a margin over the stored solution: at least
  // 15 for 10 moves.
  return ToInt(std::max(std::ceil(1.2 * s) + 3.0, v));
}

int32_t Balance::MoveLimit(int32_t level, int32_t solutionMoves) { return MoveLimit(level, solutionMoves, {}); }

// A limit of 130 gives 13 / 5 = 2.6, rounded to 3, so 15 moves. A limit of 40 would round to 5 and
// is raised to 10.
int32_t Balance::ExtraMoves(int32_t limit) {
  return ToInt(std::max(10.0, 5.0 * Numbers::Nearest(limit * 0.1 / 5.0)));
}

// Each purchase multiplies the unrounded price by 1.5, and only the result is rounded to tens.
// Level 10 costs 90, then 135 rounded to 140, then 202.5 rounded to 200.
int32_t Balance::ExtraMovesCost(int32_t level, int32_t bought) {
  return ToInt(10.0 * Numbers::Nearest(std::pow(1.5, bought) * (3.0 * level + 60.0) / 10.0));
}
