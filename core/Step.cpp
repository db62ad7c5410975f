/*
 * Writes a move as text and reads it back by cutting at the colon and comma, with
 * Numbers::ParseInt reading each piece.
 */
#include "core/Step.h"

#include "core/Errors.h"
#include "core/Numbers.h"

std::string Step::ToString() const {
  return std::to_string(Piece) + ":" + std::to_string(X) + "," + std::to_string(Y);
}

Step Step::Parse(std::string_view text) {
  const size_t colon = text.find(':');
  // The search starts at the colon, so an earlier comma does not count: "1,2:3" throws.
  const size_t comma = text.find(',', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || comma == std::string_view::npos) {
    throw FormatError("step is not jar:x,y: '" + std::string(text) + "'");
  }
  Step s;
  s.Piece = Numbers::ParseInt(text.substr(0, colon), "step jar");
  s.X = Numbers::ParseInt(text.substr(colon + 1, comma - colon - 1), "step x");
  s.Y = Numbers::ParseInt(text.substr(comma + 1), "step y");
  return s;
}
