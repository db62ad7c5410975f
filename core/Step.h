#pragma once
// A move: jar Piece (its Id) to anchor (X, Y). Text form "3:2,1" (jar 3 to column 2, row 1),
// as level files, verifier messages and the solver write it.

#include <cstdint>
#include <string>
#include <string_view>

struct Step {
  int32_t Piece = 0;
  int32_t X = 0;
  int32_t Y = 0;

  std::string ToString() const;
  // Reads "jar:x,y"; anything else throws FormatError.
  static Step Parse(std::string_view text);

  friend bool operator==(const Step&, const Step&) = default;
};
