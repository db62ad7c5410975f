#pragma once
// A level file: the board's rows, stones and jars, a known solution, an optional move limit and
// the generator's metrics. Parse reads the keyword lines (unknown keywords are skipped, a
// repeated single value takes the later one, list keywords accumulate); Serialize writes the
// canonical form. Parse checks the form and bounds the numbers that later sums work with (jar
// anchors and offsets within the largest board, capacities from 1 to the whole heap, seals,
// at most one jar per cell), not consistency (jars inside this board, capacities against the
// sand): that is the verifier's job. Malformed text throws FormatError.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Piece.h"
#include "core/Step.h"

class LevelData {
 public:
  int32_t Level = 0;
  std::string PictureName;
  int32_t Rows = 0;
  int32_t MoveLimit = 0;  // 0 or less: computed, see Limit
  std::vector<int32_t> Stones;  // cell indices x + 6 y
  std::vector<Piece> Pieces;    // Color, X, Y, Cap, shape and Lock; Ids follow file order in a Round
  std::vector<Step> Solution;
  std::string Metrics;  // "key=value" pairs separated by spaces

  static LevelData Parse(std::string_view text);
  std::string Serialize() const;

  // MoveLimit when above 0, else Balance::MoveLimit(Level, solution length).
  int32_t Limit() const;

  // The short number format "0.###" of the metrics.
  static std::string F(double value);
  // The number of the first "key=" token of a metrics text; 0 when the key is missing.
  // A value that is not a finite number throws FormatError.
  static double Metric(std::string_view metrics, std::string_view key);
};
