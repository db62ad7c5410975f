#pragma once
// A jar: a rigid polyomino of one colour with a capacity in grains. Cell i sits at
// (X + Dx()[i], Y + Dy()[i]); offsets are 0 or more and never change after SetShape, so copies
// (Clone, or plain copying) share one shape. Id is the jar's index in its board's list.

#include <cstdint>
#include <memory>
#include <vector>

class Piece {
 public:
  int32_t Id = 0;
  int32_t Color = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Cap = 0;
  int32_t Fill = 0;
  bool Alive = true;
  int32_t Lock = 0;  // remaining seal count; above 0 means sealed

  // A live jar with Fill 0 and Id 0 (Board::Add sets the Id).
  static Piece Make(int32_t color, int32_t x, int32_t y, int32_t cap, std::vector<int32_t> dx, std::vector<int32_t> dy,
                    int32_t lock = 0);

  // Sets the shape once; Dx and Dy must have equal length and no negative offset
  // (std::invalid_argument otherwise).
  void SetShape(std::vector<int32_t> dx, std::vector<int32_t> dy);
  const std::vector<int32_t>& Dx() const { return shape->Dx; }
  const std::vector<int32_t>& Dy() const { return shape->Dy; }

  bool Frozen() const { return Lock > 0; }
  bool Full() const { return Fill >= Cap; }
  int32_t Size() const { return static_cast<int32_t>(shape->Dx.size()); }
  int32_t Width() const { return shape->Width; }
  int32_t Height() const { return shape->Height; }

  // Same Id, Color, X, Y, Cap, Fill, Alive and Lock; shares the shape.
  Piece Clone() const { return *this; }
  // True when, with the anchor in row y, at least one cell lies in row 0.
  bool TouchesIntake(int32_t y) const;

 private:
  struct Shape {
    std::vector<int32_t> Dx, Dy;
    int32_t Width = 1, Height = 1;
  };
  static const std::shared_ptr<const Shape>& NoCells();
  std::shared_ptr<const Shape> shape = NoCells();
};
