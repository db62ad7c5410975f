#pragma once
// Small hand-made positions for the solver and generator tests: a picture from rows of digits
// and a level from jars and stones, so each test shows its whole fixture.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/Piece.h"
#include "core/Round.h"

inline Picture PictureOf(std::initializer_list<const char*> rows, int32_t k) {
  Picture p;
  p.H = static_cast<int32_t>(rows.size());
  p.W = static_cast<int32_t>(std::string(*rows.begin()).size());
  p.K = k;
  const char* colours[9] = {"111111", "222222", "333333", "444444", "555555", "666666", "777777", "888888", "999999"};
  p.Palette.assign(colours, colours + k);
  for (const char* row : rows) {
    for (const char* c = row; *c; ++c) p.Cells.push_back(static_cast<uint8_t>(*c - '0'));
  }
  return p;
}

inline Piece Jar(int32_t color, int32_t x, int32_t y, int32_t cap, std::initializer_list<std::pair<int32_t, int32_t>> cells,
                 int32_t lock = 0) {
  std::vector<int32_t> dx, dy;
  for (auto [a, b] : cells) {
    dx.push_back(a);
    dy.push_back(b);
  }
  return Piece::Make(color, x, y, cap, std::move(dx), std::move(dy), lock);
}

inline LevelData LevelOf(int32_t rows, std::vector<Piece> jars, std::vector<int32_t> stones = {}) {
  LevelData d;
  d.Level = 1;
  d.PictureName = "pic_01";
  d.Rows = rows;
  d.Pieces = std::move(jars);
  d.Stones = std::move(stones);
  return d;
}
