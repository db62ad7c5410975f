#pragma once
// The live portrait's resources for one resident, from its shipped picture and the painter's
// face geometry: the base sprite (the picture scaled up without smoothing), one RGBA patch per
// face ("half", "closed", "blush", "talk") covering exactly the face rectangle, opaque only
// where that face differs from the base, and the face rectangle as fractions of the picture.

#include <map>
#include <string>
#include <vector>

#include "core/Picture.h"
#include "tools/portraitpainter/Portrait.h"

namespace Sprites {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

struct Set {
  Image base;
  std::map<std::string, Image> patches;  // by face name
  std::string faceText;                  // "x y w h", fractions from the top-left
};

// Throws std::runtime_error when the picture is not what the painter paints for this resident
// at the picture's colour count (a stale picture would misplace the patches).
Set Make(const Portrait::Resident& r, const Picture& picture, int scale);

// The face text's number format: up to six decimals, no trailing zeros, a point.
std::string Fraction(int grains, int of);

}  // namespace Sprites
