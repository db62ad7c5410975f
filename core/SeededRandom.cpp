/*
 * Fills a 55-value table from the seed, then makes each draw by subtracting two entries 21 slots
 * apart and writing the result back. Every draw changes the table, so the order of calls matters.
 */
#include "core/SeededRandom.h"

#include <cstdlib>
#include <limits>

namespace {
constexpr int32_t MBig = std::numeric_limits<int32_t>::max();
constexpr int32_t MSeed = 161803398;
}  // namespace

SeededRandom::SeededRandom(int32_t seed) {
  // The absolute value of the minimum int32_t does not fit, so MBig replaces it. Seeds 5 and -5
  // give the same sequence.
  const int32_t subtraction = seed == std::numeric_limits<int32_t>::min() ? MBig : std::abs(seed);
  int32_t mj = MSeed - subtraction;
  table[55] = mj;
  int32_t mk = 1;
  for (int i = 1; i < 55; ++i) {
    const int ii = (21 * i) % 55;
    table[ii] = mk;
    mk = mj - mk;
    if (mk < 0) mk += MBig;
    mj = table[ii];
  }
  for (int k = 1; k < 5; ++k) {
    for (int i = 1; i < 56; ++i) {
      // Wraps as 32-bit arithmetic does in the reference form.
      table[i] = static_cast<int32_t>(static_cast<uint32_t>(table[i]) -
                                      static_cast<uint32_t>(table[1 + (i + 30) % 55]));
      if (table[i] < 0) table[i] += MBig;
    }
  }
}

int32_t SeededRandom::Next() {
  if (++next >= 56) next = 1;
  if (++nextP >= 56) nextP = 1;
  int32_t value = table[next] - table[nextP];
  // Keeps the result below MBig, so NextDouble stays below 1.
  if (value == MBig) --value;
  if (value < 0) value += MBig;
  table[next] = value;
  return value;
}

double SeededRandom::NextDouble() { return Next() / static_cast<double>(MBig); }

int32_t SeededRandom::Next(int32_t n) {
  if (n <= 0) return 0;
  return static_cast<int32_t>(NextDouble() * n);
}
