#pragma once
// Bit counting for the hot loops of the fall and the search.

#include <cstdint>

// Set bits of a word. Written out because without a CPU flag std::popcount is a library call,
// while this form compiles to the instruction wherever there is one.
constexpr int32_t CountBits(uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555ULL;
  v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
  v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int32_t>((v * 0x0101010101010101ULL) >> 56);
}
