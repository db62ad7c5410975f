#pragma once
// Small builders shared by the core tests.

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include "core/Piece.h"

// A file of this folder, byte for byte.
inline std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(MJ_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline Piece MakePiece(int32_t color, int32_t x, int32_t y, int32_t cap,
                       std::initializer_list<std::pair<int32_t, int32_t>> cells, int32_t lock = 0) {
  std::vector<int32_t> dx, dy;
  for (auto [a, b] : cells) {
    dx.push_back(a);
    dy.push_back(b);
  }
  return Piece::Make(color, x, y, cap, std::move(dx), std::move(dy), lock);
}
