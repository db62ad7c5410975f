#pragma once
// Small builders shared by the core tests.

#include <initializer_list>
#include <utility>

#include "core/Piece.h"

inline Piece MakePiece(int32_t color, int32_t x, int32_t y, int32_t cap,
                       std::initializer_list<std::pair<int32_t, int32_t>> cells, int32_t lock = 0) {
  Piece p;
  p.Color = color;
  p.X = x;
  p.Y = y;
  p.Cap = cap;
  p.Lock = lock;
  std::vector<int32_t> dx, dy;
  for (auto [a, b] : cells) {
    dx.push_back(a);
    dy.push_back(b);
  }
  p.SetShape(std::move(dx), std::move(dy));
  return p;
}
