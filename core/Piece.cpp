/*
 * Builds jars and their shared cell shapes: Make fills the fields and hands the offsets to
 * SetShape, which stores them with the width and height they span.
 */
#include "core/Piece.h"

#include <algorithm>
#include <stdexcept>

Piece Piece::Make(int32_t color, int32_t x, int32_t y, int32_t cap, std::vector<int32_t> dx, std::vector<int32_t> dy,
                  int32_t lock) {
  Piece p;
  p.Color = color;
  p.X = x;
  p.Y = y;
  p.Cap = cap;
  p.Lock = lock;
  p.SetShape(std::move(dx), std::move(dy));
  return p;
}

// The new shape is built aside and installed last, so a throw leaves the jar as it was, and copies
// made earlier keep their own shape.
void Piece::SetShape(std::vector<int32_t> dx, std::vector<int32_t> dy) {
  if (dx.size() != dy.size()) throw std::invalid_argument("a jar's Dx and Dy must have equal length");
  auto s = std::make_shared<Shape>();
  for (size_t i = 0; i < dx.size(); ++i) {
    if (dx[i] < 0 || dy[i] < 0) throw std::invalid_argument("a jar's cell offsets must be 0 or more");
    s->Width = std::max(s->Width, dx[i] + 1);
    s->Height = std::max(s->Height, dy[i] + 1);
  }
  s->Dx = std::move(dx);
  s->Dy = std::move(dy);
  shape = std::move(s);
}

// One shared shape without cells, so that Dx and Dy can be read before SetShape.
const std::shared_ptr<const Piece::Shape>& Piece::NoCells() {
  static const std::shared_ptr<const Shape> none = std::make_shared<Shape>();
  return none;
}

bool Piece::TouchesIntake(int32_t y) const {
  for (int32_t dy : shape->Dy) {
    if (dy + y == 0) return true;
  }
  return false;
}
