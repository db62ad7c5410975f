#pragma once
// The one seeded generator of the game: Knuth's subtractive generator in its common reference
// form (seed constant 161803398, a table of 55 values). The same seed gives the same sequence
// on every machine, so levels, sounds and riddle orders are reproducible. Not thread-safe:
// each user owns its own instance.

#include <array>
#include <cstdint>

class SeededRandom {
 public:
  explicit SeededRandom(int32_t seed);

  // The next raw value, in [0, 2147483647).
  int32_t Next();
  // An integer in [0, n) for n >= 1 (0 for n <= 0): NextDouble() * n, truncated.
  int32_t Next(int32_t n);
  // A double in [0, 1): the next raw value / 2147483647.
  double NextDouble();

 private:
  std::array<int32_t, 56> table{};
  int next = 0;
  int nextP = 21;
};
