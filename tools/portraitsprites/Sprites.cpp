/*
 * Builds the live portrait's images by painting a resident again and comparing the result with the
 * shipped picture. Make first proves that picture and painter agree, then paints each face
 * expression and cuts out the cells that changed. PictureRgb and Cut do the pixel work on grids of
 * N by N cells with three bytes a cell, and scaling happens only in Cut. Any mismatch throws, so a
 * caller gets either a full set or none.
 */
#include "tools/portraitsprites/Sprites.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Sprites {
namespace {

using Portrait::N;

// Cell value c takes palette entry c - 1, and 0 becomes black. An entry "ff8000" gives 255, 128,
// 0; a cell value beyond the palette makes `at` throw.
std::vector<uint8_t> PictureRgb(const Picture& p) {
  std::vector<uint8_t> rgb(size_t(p.W) * p.H * 3);
  std::vector<unsigned> colours;
  for (const auto& hex : p.Palette) colours.push_back(unsigned(std::stoul(hex, nullptr, 16)));
  for (size_t i = 0; i < p.Cells.size(); ++i) {
    const unsigned c = p.Cells[i] ? colours.at(p.Cells[i] - 1) : 0;
    rgb[i * 3] = uint8_t(c >> 16);
    rgb[i * 3 + 1] = uint8_t(c >> 8);
    rgb[i * 3 + 2] = uint8_t(c);
  }
  return rgb;
}

// Cells of `rgb` inside `box`, scaled by `scale`; cells equal to `base` stay transparent
// unless `all` is set.
Image Cut(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>* base, const Portrait::Box& box, int scale) {
  Image img{box.w * scale, box.h * scale, {}};
  // All zero means fully transparent; the loop leaves cells that match `base` that way.
  img.rgba.assign(size_t(img.w) * img.h * 4, 0);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      // Maps an output pixel back to its cell in the whole picture: at scale 8, x = 17 is the
      // third column of the box.
      const size_t cell = size_t((box.y + y / scale) * N + box.x + x / scale) * 3;
      if (base && (*base)[cell] == rgb[cell] && (*base)[cell + 1] == rgb[cell + 1] && (*base)[cell + 2] == rgb[cell + 2])
        continue;
      uint8_t* d = &img.rgba[(size_t(y) * img.w + x) * 4];
      d[0] = rgb[cell];
      d[1] = rgb[cell + 1];
      d[2] = rgb[cell + 2];
      d[3] = 255;
    }
  return img;
}

}  // namespace

// 18 of 90 prints as 0.200000 and is cut to 0.2; 90 of 90 goes from 1.000000 to "1." and then to
// 1. The zeros stop at the point, so 0 stays "0".
std::string Fraction(int grains, int of) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", double(grains) / of);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

Set Make(const Portrait::Resident& r, const Picture& picture, int scale) {
  // Checked first because everything below indexes cells with N as the row width.
  if (picture.W != N || picture.H != N) throw std::runtime_error(std::string(r.key) + ": picture is not 90 x 90");
  if (picture.Serialize() != Portrait::Paint(r, picture.K).Serialize())
    throw std::runtime_error(std::string(r.key) + ": picture differs from the painter's; run portraitpainter");
  const std::vector<uint8_t> base = PictureRgb(picture);
  // The patches are compared with `base`, so its colours must equal the painter's exactly;
  // otherwise unchanged cells would turn opaque.
  if (base != Portrait::PaintRgb(r, picture.K)) throw std::runtime_error(std::string(r.key) + ": palette mismatch");

  Set set;
  set.base = Cut(base, nullptr, {0, 0, N, N}, scale);
  const Portrait::Face face = Portrait::FaceOf(r);
  using Eyes = Portrait::Expression::Eyes;
  const std::pair<const char*, Portrait::Expression> faces[] = {
      {"half", {Eyes::Half, false, false}},
      {"closed", {Eyes::Closed, false, false}},
      {"blush", {Eyes::Open, false, true}},
      {"talk", {Eyes::Open, true, false}},
  };
  for (const auto& [name, expression] : faces) {
    const auto rgb = Portrait::PaintRgb(r, picture.K, expression);
    // A face may change only cells inside the face rectangle, or the patch would not cover it.
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        // The right and bottom edges are exclusive.
        const bool inside = x >= face.rect.x && x < face.rect.x + face.rect.w && y >= face.rect.y && y < face.rect.y + face.rect.h;
        const size_t c = size_t(y * N + x) * 3;
        if (!inside && (rgb[c] != base[c] || rgb[c + 1] != base[c + 1] || rgb[c + 2] != base[c + 2]))
          throw std::runtime_error(std::string(r.key) + ": face '" + name + "' changes a cell outside the face rectangle");
      }
    set.patches[name] = Cut(rgb, &base, face.rect, scale);
  }
  // Fractions do not depend on `scale`, so the same text fits a base sprite of any size.
  set.faceText = Fraction(face.rect.x, N) + " " + Fraction(face.rect.y, N) + " " + Fraction(face.rect.w, N) + " " +
                 Fraction(face.rect.h, N);
  return set;
}

}  // namespace Sprites
