// The portrait painter: parametric shapes in a fixed order (backdrop, clothes, hair behind, neck,
// head, ears, hair in front, face, extras, headwear), each painting roles into the grid. Shapes
// are plain geometry on cell centres so that a change of one trait never moves another.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/SeededRandom.h"
#include "tools/portraitpainter/Portrait.h"

namespace Portrait {
namespace {

// Builds a portrait as a square grid of roles, then turns the roles into colours. PaintRoles takes
// the eye, mouth and cheek boxes from FaceOf and runs the painters from back to front on one
// Canvas; later paint replaces earlier paint, so the order of the calls is the layering. InkMap
// then gives the roles an ink among the first k, following fallbacks where an ink is dropped.
// Paint uses that map for a palette picture, and PaintRgb uses it for RGB bytes, mixing the
// expression roles from the skin and dark inks.
constexpr int Cx = 45;
// The ledge is filled before the body, so clothes and hair overlap it, while its last three rows
// are darkened after everything else.
constexpr int Ledge = 70;  // first row of the ledge the sitter rests behind; its edge is the last 3 rows

// A corner in continuous grid space, where the cell in column 3 spans x from 3 to 4 and has its
// centre at 3.5.
struct Pt {
  double x, y;
};

// The grid plus its drawing tools. Writes overwrite without blending, and the curved and slanted
// shapes go through Fill, so they share one sampling rule.
class Canvas {
 public:
  RoleGrid g{};

  // Cells outside the grid are dropped, so painters may let brims, wings and star arms run over
  // the border without clipping.
  void Set(int x, int y, Role r) {
    if (x >= 0 && x < N && y >= 0 && y < N) g[x + y * N] = r;
  }
  // Reads clamp to the nearest border cell instead of failing, unlike Set, which ignores such
  // positions.
  Role At(int x, int y) const { return Role(g[std::clamp(x, 0, N - 1) + std::clamp(y, 0, N - 1) * N]); }

  // Tests all cells of the grid, so a shape needs no bounding box. The predicate gets the cell
  // centre; int(x) inside it gives back the column.
  template <class F>
  void Fill(Role r, F inside) {
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x)
        if (inside(x + 0.5, y + 0.5)) Set(x, y, r);
  }
  // The test is strict, so a centre exactly on the rim stays out. Around Cx = 45 with rx = 10,
  // column 35 (centre 35.5, distance 9.5) is in and column 34 is out; column 54 mirrors column 35,
  // which makes 20 columns.
  void Ellipse(double cx, double cy, double rx, double ry, Role r) {
    Fill(r, [&](double x, double y) {
      const double dx = (x - cx) / rx, dy = (y - cy) / ry;
      return dx * dx + dy * dy < 1;
    });
  }
  // Takes whole cell indices, not continuous coordinates, so Rect(Cx - 1, y, Cx, y, r) is the
  // two-cell pair that straddles the middle line. Swapped corners paint nothing.
  void Rect(int x0, int y0, int x1, int y1, Role r) {  // inclusive corners
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, r);
  }
  // Even-odd test: a ray from the centre flips `in` at each edge it crosses, so a self-crossing
  // outline leaves holes. The outline closes itself, because j starts at the last corner.
  void Poly(const std::vector<Pt>& p, Role r) {
    Fill(r, [&](double x, double y) {
      bool in = false;
      for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > y) != (p[j].y > y) &&
            x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
          in = !in;
      return in;
    });
  }
  // Paints cells whose centre lies within half of `thick` from the segment, which gives round
  // ends.
  void Line(double x0, double y0, double x1, double y1, Role r, double thick = 1.0) {
    Fill(r, [&](double x, double y) {
      const double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
      // t is the nearest point along the segment, held to 0..1 so the line stops at its ends; a
      // segment of zero length becomes a dot at its start.
      const double t = len2 > 0 ? std::clamp(((x - x0) * vx + (y - y0) * vy) / len2, 0.0, 1.0) : 0;
      const double ex = x0 + t * vx - x, ey = y0 + t * vy - y;
      // Squared distances avoid a root. The extra 0.01 admits centres exactly half a cell away: a
      // horizontal line at a whole y with thickness 1 paints the rows on both sides of it.
      return ex * ex + ey * ey <= thick * thick * 0.25 + 0.01;
    });
  }
  // Mirrors the left half's shape onto the right: for symmetric traits drawn once.
  void Both(double dx, const auto& draw) {
    // The callback is run twice and must do the mirroring itself, by multiplying its sideways
    // offsets by the sign. With dx = 0 both calls get Cx, and the sign alone separates the sides.
    draw(Cx - dx, -1.0);
    draw(Cx + dx, 1.0);
  }
};

// Decides in PaintHead who goes without human ears, which is why pumpkin, skull and ghost are
// listed too. A new head shape gets human ears unless it is added here.
bool IsAnimal(Head h) {
  switch (h) {
    case Head::Cat: case Head::Wolf: case Head::Frog: case Head::Owl: case Head::Dragon:
    case Head::Mouse: case Head::Bear: case Head::Furry: case Head::Pumpkin: case Head::Skull:
    case Head::Ghost: case Head::Gremlin:
      return true;
    default:
      return false;
  }
}

// The chin is at headY + headH, so this leaves three rows for the neck: headY 40 and headH 20 give
// row 63. Clothes, collars, veils and the monocle's cord hang from it.
int ShoulderTop(const Resident& r) { return r.headY + r.headH + 3; }
// Halfway between the middle of the head and the chin, with halves rounded up: headY 40 and headH
// 21 give row 51. FaceOf overrides it for heads with a muzzle or a beak.
int MouthRow(const Resident& r) { return r.headY + int(std::lround(r.headH * 0.5)); }

// The body is the upper part of an ellipse centred on row 104 whose top touches ShoulderTop. With
// a top of 63 the vertical radius is 41. The top must stay above row 104, or the radius reaches
// zero.
bool InShoulders(const Resident& r, double x, double y) {
  const double top = ShoulderTop(r), cy = 104, ry = cy - top, rx = r.shoulders * 1.15;
  const double dx = (x - Cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy < 1;
}

// Covers the whole grid with Bg first, so the patterns need only add Bg2 and nothing from the
// blank canvas remains.
void PaintBackdrop(Canvas& c, const Resident& r) {
  c.Fill(Bg, [](double, double) { return true; });
  // The scatter depends on the resident's seed. Draws are taken in sequence, so adding or removing
  // one moves everything drawn after it.
  SeededRandom rnd(int32_t(r.seed));
  switch (r.backdrop) {
    case Backdrop::Plain:
      break;
    case Backdrop::Stripes:
      c.Fill(Bg2, [](double x, double) { return int(x) % 10 < 4; });
      break;
    case Backdrop::Bricks:
      c.Fill(Bg2, [](double x, double y) {
        // Courses are 30 rows high and the odd ones shift by half a brick: joints fall on columns
        // 0, 14, 28 in the first course and on 7, 21, 35 in the second.
        const int row = int(y) / 30, off = row % 2 ? 7 : 0;
        return int(y) % 30 == 0 || (int(x) + off) % 14 == 0;
      });
      break;
    case Backdrop::Moon:
      c.Ellipse(71, 17, 11, 11, Bg2);
      // A disc of background laid over the upper right of the moon cuts it to a crescent, so it
      // must come second.
      c.Ellipse(76, 13, 9, 9, Bg);
      for (int i = 0; i < 9; ++i) {
        const int x = 4 + rnd.Next(82), y = 3 + rnd.Next(30);
        // The moon has radius 11, so 14 keeps the star's one-cell arms off it. The skip comes
        // after both draws and so leaves the later stars where they were.
        if (std::hypot(x - 71, y - 17) < 14) continue;
        c.Set(x, y, Bg2); c.Set(x - 1, y, Bg2); c.Set(x + 1, y, Bg2); c.Set(x, y - 1, Bg2); c.Set(x, y + 1, Bg2);
      }
      break;
    case Backdrop::Diamonds:
      c.Fill(Bg2, [](double x, double y) {
        // Both values are cell centres, so their sum is column plus row plus one and hits at 29,
        // 59 and so on, while the halves cancel in the difference. The 300 keeps the dividend
        // positive.
        const int a = int(x + y) % 30, b = (int(x - y) + 300) % 30;
        return a == 0 || b == 0;
      });
      break;
    case Backdrop::Stars:
      for (int i = 0; i < 34; ++i) {
        const int x = 3 + rnd.Next(84), y = 3 + rnd.Next(84), s = 2;
        for (int d = -s; d <= s; ++d) { c.Set(x + d, y, Bg2); c.Set(x, y + d, Bg2); }
      }
      break;
    case Backdrop::Checks:
      c.Fill(Bg2, [](double x, double y) { return (int(x) / 15 + int(y) / 30) % 2 == 0; });
      break;
    case Backdrop::Arch:
      c.Fill(Bg2, [](double x, double y) {
        // Straight walls stand 34 cells from the middle below row 34; above it the opening narrows
        // to a point.
        const double dx = std::abs(x - Cx);
        if (y >= 34) return dx > 34;
        const double t = (34 - y) / 30.0;
        // At t = 0.5 the half width is about 34 * (1 - 0.31) = 23.5. From t = 1 upwards it is -1,
        // which no distance is below, so the whole row becomes wall.
        const double w = t >= 1 ? -1 : 34 * (1 - std::pow(t, 1.7));
        return dx > w;
      });
      break;
    case Backdrop::Curtains:
      c.Fill(Bg2, [](double x, double y) {
        // The same fold is added on the left and taken away on the right, so the two curtains
        // mirror each other; the last test hangs a scalloped strip along the top.
        const double fold = 2.5 * std::sin(y / 4.0);
        return x < 13 + fold + y * 0.05 || x > 77 - fold - y * 0.05 ||
               y < 5 + 2.5 * std::abs(std::sin(x / 6.0));
      });
      break;
    case Backdrop::Shelves:
      for (int shelf = 0; shelf < 3; ++shelf) {
        // The plank takes rows y0 + 13 and y0 + 14, and the books stand on row y0 + 12. For the
        // first shelf that is a plank on rows 28 and 29 with books ending on row 27.
        const int y0 = shelf * 30 + 15;
        c.Rect(0, y0 + 13, N - 1, y0 + 14, Bg2);
        for (int x = 1; x < N;) {
          const int w = 2 + rnd.Next(3), h = 14 + rnd.Next(10);
          // Width and height are drawn even for a gap, so a gap is as wide as the book it
          // replaces. The last book is cut at the border.
          if (rnd.Next(3) > 0) c.Rect(x, y0 + 13 - h, std::min(N - 1, x + w - 1), y0 + 12, Bg2);
          x += w + 1;
        }
      }
      break;
    case Backdrop::Candles:
      for (int i = 0; i < 4; ++i) {
        // Two candles on each side, at columns 5, 14, 70 and 79, which leaves the middle to the
        // sitter. The flame sits at x + 2.5, the centre of a body five cells wide.
        const int x = (i < 2 ? 5 + i * 9 : 70 + (i - 2) * 9), top = 30 + rnd.Next(14);
        c.Rect(x, top, x + 4, 62, Bg2);
        c.Ellipse(x + 2.5, top - 4, 1.8, 3, Bg2);
      }
      c.Rect(0, 63, N - 1, 65, Bg2);
      break;
    case Backdrop::Waves:
      c.Fill(Bg2, [](double x, double y) {
        const double v = y + 3 * std::sin(x / 6.0);
        // Bands eight rows thick start where v is 20, 50 and 80. The offset keeps the value
        // positive in the top rows, where the sine can pull v below zero and a remainder would
        // turn negative.
        return int(v + 100) % 30 < 8;
      });
      break;
  }
}

void PaintHighCollar(Canvas& c, const Resident& r) {
  // Two mirrored blades flare from the neck to beyond the head. They are painted before the body
  // and the head, which cover their inner and lower edges.
  const double top = ShoulderTop(r), w = r.headW;
  c.Both(0, [&](double, double s) {
    c.Poly({{Cx + s * (w - 3), top + 2}, {Cx + s * (w + 2), r.headY - 2.0}, {Cx + s * (w + 15), r.headY - 12.0},
            {Cx + s * (w + 13), top + 4}},
           Hat2);
  });
}

// Stone bat wings rising behind the shoulders, with a scalloped lower edge.
void PaintWings(Canvas& c, const Resident& r) {
  // Uses the Skin role, so wings share the ink of the head. The roots reach up to six rows below
  // ShoulderTop, where PaintBody paints over them.
  const double top = ShoulderTop(r), w = r.headW, y = r.headY;
  c.Both(0, [&](double, double s) {
    c.Poly({{Cx + s * (w + 2), top + 6}, {Cx + s * (w + 10), y - 14}, {Cx + s * (w + 26), y - 20}, {Cx + s * (w + 27), y - 4},
            {Cx + s * (w + 22), y - 6}, {Cx + s * (w + 21), y + 4}, {Cx + s * (w + 15), y + 2}, {Cx + s * (w + 13), top}},
           Skin);
  });
}

// Lays the torso down in Cloth, then adds the outfit in Cloth2 and other roles. A pattern that
// should follow the silhouette has to test onBody itself, since Fill and Rect do not clip to the
// body.
void PaintBody(Canvas& c, const Resident& r) {
  const int top = ShoulderTop(r);
  c.Fill(Cloth, [&](double x, double y) { return InShoulders(r, x, y); });
  auto onBody = [&](double x, double y) { return InShoulders(r, x, y); };
  switch (r.outfit) {
    case Outfit::Plain: case Outfit::HighCollar:
      // The high collar shares the plain front, a dashed line of three rows on and three off down
      // the middle; the collar itself has been painted behind.
      c.Fill(Cloth2, [&](double x, double y) { return onBody(x, y) && y > top + 2 && std::abs(x - Cx) < 3 && int(y) % 6 < 3; });
      break;
    case Outfit::Buttons:
      for (int y = top + 6; y < N; y += 6) c.Rect(Cx - 1, y, Cx, y + 1, Cloth2);
      // Picks body cells whose neighbour 2.5 cells to the right and up lies outside, which gives a
      // trim along the upper right edge alone.
      c.Fill(Cloth2, [&](double x, double y) { return onBody(x, y) && !InShoulders(r, x + 2.5, y - 2.5); });
      break;
    case Outfit::VNeck:
      // The V is 0.6 * 22 = 13.2 cells wide on each side at the shoulder row and closes 22 rows
      // lower. The next fill draws its edges in the cloth colour, so it must follow.
      c.Fill(Cloth2, [&](double x, double y) { return y >= top - 1 && std::abs(x - Cx) <= (top + 22 - y) * 0.6; });
      c.Fill(Cloth, [&](double x, double y) { return y >= top + 4 && std::abs(std::abs(x - Cx) - (top + 22 - y) * 0.6) < 0.8; });
      break;
    case Outfit::Ruff:
      break;  // drawn over the neck, below
    case Outfit::Armour:
      c.Fill(Cloth2, [&](double x, double y) {
        if (!onBody(x, y)) return false;
        const double dx = x - Cx;
        // Two plate seams bend downwards towards the sides: ten cells from the middle, the first
        // lies 1.2 rows lower. The third test trims the upper rim, where two rows higher is
        // already outside the body.
        return std::abs(y - (top + 10 + dx * dx * 0.012)) < 0.9 || std::abs(y - (top + 19 + dx * dx * 0.01)) < 0.9 ||
               !InShoulders(r, x, y - 2);
      });
      c.Fill(Cloth2, [&](double x, double y) { return onBody(x, y) && y > top + 4 && std::abs(x - Cx) < 0.8; });
      break;
    case Outfit::Sash:
      // The band's middle starts 16 cells left of centre and moves right by 0.9 per row, crossing
      // the centre about 18 rows down. After 27 rows it is at 8.3, which is where the badge below
      // is pinned.
      c.Fill(Cloth2, [&](double x, double y) { return onBody(x, y) && std::abs((x - Cx) - (y - top) * 0.9 + 16) < 4; });
      c.Ellipse(Cx + 9, top + 27, 3, 3, Hat2);
      break;
    case Outfit::Apron:
      c.Rect(Cx - 12, top + 8, Cx + 12, N - 1, Cloth2);
      // The straps start inside the bib's upper corners and spread outwards to the shoulder row;
      // the pocket afterwards is cut back in the cloth colour.
      c.Line(Cx - 11, top + 8, Cx - 16, top, Cloth2, 2.2);
      c.Line(Cx + 11, top + 8, Cx + 16, top, Cloth2, 2.2);
      c.Rect(Cx - 5, top + 14, Cx + 5, top + 18, Cloth);
      break;
    case Outfit::Bandages:
      // Two rows in every eight are wrapped. The share of x tilts the strips, so they climb three
      // rows for each ten columns to the right.
      c.Fill(Cloth2, [&](double x, double y) { return onBody(x, y) && int(y + x * 0.3) % 8 < 2; });
      break;
    case Outfit::Bowtie:
      // The shirt front goes down first, because the bow and its knot lie on top of it.
      c.Fill(Light, [&](double x, double y) { return y >= top - 1 && std::abs(x - Cx) <= (top + 24 - y) * 0.55; });
      c.Poly({{Cx, top + 3.0}, {Cx - 7.0, top - 1.0}, {Cx - 7.0, top + 7.0}}, Cloth2);
      c.Poly({{Cx, top + 3.0}, {Cx + 7.0, top - 1.0}, {Cx + 7.0, top + 7.0}}, Cloth2);
      c.Ellipse(Cx, top + 3, 2, 2, Cloth2);
      break;
    case Outfit::Pearls:
      for (int i = -5; i <= 5; ++i) {
        const double x = Cx + i * 2.6, y = top + 3 + 0.09 * (i * 2.6) * (i * 2.6);
        c.Ellipse(x, y, 1.3, 1.3, Light);
      }
      c.Ellipse(Cx, top + 7.5, 2.2, 2.6, Cloth2);
      break;
    case Outfit::Scarf:
      c.Fill(Cloth2, [&](double x, double y) { return onBody(x, y) && y < top + 6 && std::abs(x - Cx) < r.headW + 4; });
      c.Rect(Cx + 4, top + 4, Cx + 10, N - 6, Cloth2);
      // Compares cell centres, so x between Cx + 4 and Cx + 11 is the same seven columns the tail
      // above filled with whole indices. Change both together.
      c.Fill(Cloth, [&](double x, double y) { return x > Cx + 4 && x < Cx + 11 && y > top + 8 && int(y) % 6 == 0; });
      break;
    case Outfit::Stars: {
      // Seeded by another formula than the backdrop, so stars on the robe do not repeat the
      // scatter behind it.
      SeededRandom rnd(int32_t(r.seed) * 31 + 7);
      for (int i = 0; i < 80; ++i) {
        const int x = rnd.Next(N), y = top + 2 + rnd.Next(N - top);
        // Both side arms must lie on the body, so the crosses do not stick out past the shoulders.
        // Rejected draws are not repeated, and the number of stars therefore varies with the
        // build.
        if (!InShoulders(r, x - 1, y) || !InShoulders(r, x + 1, y)) continue;
        c.Set(x, y, Cloth2); c.Set(x - 1, y, Cloth2); c.Set(x + 1, y, Cloth2); c.Set(x, y - 1, Cloth2); c.Set(x, y + 1, Cloth2);
      }
      break;
    }
    case Outfit::Robe:
      c.Fill(Cloth2, [&](double x, double y) {
        // Three parts in one test: the front band, a trim three rows deep along the shoulders, and
        // a narrow stripe 12 cells out on each side.
        return onBody(x, y) && (std::abs(x - Cx) < 3.5 || !InShoulders(r, x, y - 3) || std::abs(std::abs(x - Cx) - 12) < 1);
      });
      break;
  }
}

// Runs before the neck and the head, so only hair that reaches beyond them stays visible. Styles
// without an entry here have nothing behind the head, and PaintHairFront does all their work.
void PaintHairBack(Canvas& c, const Resident& r) {
  const double w = r.headW, h = r.headH, y = r.headY;
  switch (r.hair) {
    case HairStyle::Long:
      c.Ellipse(Cx, y - 1, w + 4, h + 3, Hair);
      c.Fill(Hair, [&](double px, double py) {
        // The curtain of hair ends 16 rows below the shoulder line in the middle and 0.2 rows
        // higher for each cell outwards, which rounds off its lower edge.
        return py >= y && py <= ShoulderTop(r) + 16 - std::abs(px - Cx) * 0.2 && std::abs(px - Cx) <= w + 4.5;
      });
      break;
    case HairStyle::Bob:
      c.Ellipse(Cx, y - 1, w + 4, h + 2, Hair);
      c.Rect(int(Cx - w - 4), int(y), int(Cx + w + 3), int(y + h * 0.6), Hair);
      break;
    case HairStyle::Wild:
      c.Ellipse(Cx, y - 3, w + 7, h + 3, Hair);
      break;
    case HairStyle::Pigtails:
      // The bunches hang five cells outside the head, and their bands take Hat2, so this style
      // needs an ink for that role.
      c.Both(w + 5, [&](double x, double) { c.Ellipse(x, y + 7, 4.5, 9, Hair); c.Rect(int(x) - 2, int(y) + 15, int(x) + 1, int(y) + 16, Hat2); });
      break;
    default:
      break;
  }
}

// Works in two passes, first the silhouette and then the ears and muzzle that go on top of it.
// Shapes vary the same headW and headH by a few cells, so facial features placed from those
// measures still fit.
void PaintHead(Canvas& c, const Resident& r) {
  const double w = r.headW, h = r.headH, y = r.headY;
  SeededRandom rnd(int32_t(r.seed) * 13 + 3);
  switch (r.head) {
    case Head::Oval: case Head::Ghost: case Head::Wolf: case Head::Dragon:
      c.Ellipse(Cx, y, w, h, Skin);
      break;
    case Head::Round: case Head::Cat: case Head::Mouse: case Head::Bear: case Head::Owl: case Head::Gremlin:
      c.Ellipse(Cx, y, w + 2, h - 1, Skin);
      break;
    case Head::Long:
      c.Ellipse(Cx, y, w - 2, h + 2, Skin);
      break;
    case Head::Square:
      // A fourth-power ellipse: along the diagonal it reaches 0.84 of each radius where a plain
      // ellipse stops at 0.71, which gives the full corners.
      c.Fill(Skin, [&](double px, double py) { return std::pow(std::abs(px - Cx) / w, 4) + std::pow(std::abs(py - y) / h, 4) < 1; });
      break;
    case Head::Skull:
      c.Ellipse(Cx, y - 3, w, h - 3, Skin);
      // The jaw is a block five cells narrower than the cranium on each side. Over the last rows
      // before the chin it loses one more cell per row, so it does not end in square corners.
      c.Fill(Skin, [&](double px, double py) { return py >= y && py <= y + h - 1 && std::abs(px - Cx) <= w - 5 - std::max(0.0, py - (y + h - 5)); });
      break;
    case Head::Pumpkin:
      c.Ellipse(Cx, y + 1, w + 5, h - 2, Skin);
      c.Fill(Hair, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 5), dy = (py - y - 1) / (h - 2);
        if (dx * dx + dy * dy >= 1) return false;
        // The half width of the pumpkin at this height. Scaling the rib offsets by it bends the
        // outer ribs inwards towards the top and bottom, while the rib at 0 stays straight.
        const double curve = std::sqrt(std::max(0.0, 1 - dy * dy));
        for (double k : {-0.62, 0.0, 0.62})
          if (std::abs(dx - k * curve) < 0.045) return true;
        return false;
      });
      c.Rect(Cx - 1, int(y - h - 3), Cx + 1, int(y - h + 2), Hat);
      c.Ellipse(Cx + 5, y - h, 4, 1.6, Hat);
      break;
    case Head::Frog:
      c.Ellipse(Cx, y + 3, w + 5, h - 5, Skin);
      // These bumps carry the eyes: FaceOf places a frog's eyes with the same 9 and within a row
      // of the same height, so moving one means moving the other.
      c.Both(9, [&](double x, double) { c.Ellipse(x, y - h + 6, 5.5, 5.5, Skin); });
      break;
    case Head::Furry:
      c.Fill(Hair, [&](double px, double py) {
        const double a = std::atan2(py - y, px - Cx);
        // Two sine waves around the angle make the fur edge uneven, varying the radius between
        // 0.89 and 1.11. The bare face is then laid over it in Skin.
        const double jag = 1 + 0.07 * std::sin(a * 13) + 0.04 * std::sin(a * 29);
        const double dx = (px - Cx) / (w + 6), dy = (py - y) / (h + 4);
        return dx * dx + dy * dy < jag * jag;
      });
      c.Ellipse(Cx, y + 3, w - 3, h - 5, Skin);
      break;
  }
  (void)rnd;
  // Animal ears and muzzles.
  switch (r.head) {
    case Head::Cat:
      c.Both(w - 4, [&](double x, double s) {
        // Multiplying by s swaps inner and outer edges for the other side. The smaller Light
        // triangle must follow the Skin one to show as the inside of the ear.
        c.Poly({{x - s * 6, y - h + 6}, {x + s * 5, y - h + 3}, {x + s * 1, y - h - 8}}, Skin);
        c.Poly({{x - s * 3, y - h + 4}, {x + s * 3, y - h + 3}, {x + s * 1, y - h - 4}}, Light);
      });
      break;
    case Head::Wolf:
      c.Both(w - 5, [&](double x, double s) {
        c.Poly({{x - s * 6, y - h + 8}, {x + s * 5, y - h + 3}, {x + s * 0, y - h - 11}}, Skin);
        c.Poly({{x - s * 3, y - h + 5}, {x + s * 3, y - h + 3}, {x + s * 0, y - h - 6}}, Light);
      });
      c.Ellipse(Cx, y + h * 0.42, 8, 6, Light);
      break;
    case Head::Mouse:
      c.Both(w + 1, [&](double x, double) { c.Ellipse(x, y - h + 1, 8, 8, Skin); c.Ellipse(x, y - h + 1, 5, 5, Light); });
      break;
    case Head::Bear:
      c.Both(w - 2, [&](double x, double) { c.Ellipse(x, y - h + 3, 5, 5, Skin); c.Ellipse(x, y - h + 3, 2.5, 2.5, Light); });
      c.Ellipse(Cx, y + h * 0.42, 7, 5, Light);
      break;
    case Head::Owl:
      c.Both(w - 3, [&](double x, double s) { c.Poly({{x - s * 5, y - h + 5}, {x + s * 4, y - h + 3}, {x + s * 3, y - h - 7}}, Skin); });
      // The discs sit 7 cells out, as do the owl's eyes in FaceOf. The beak ends at y + 10, just
      // above the owl's mouth row of y + 11.
      c.Both(7, [&](double x, double) { c.Ellipse(x, y, 7, 7, Light); });
      c.Poly({{Cx - 2.5, y + 5.0}, {Cx + 2.5, y + 5.0}, {Cx + 0.0, y + 10.0}}, Hat2);
      break;
    case Head::Gremlin:
      c.Both(w + 1, [&](double x, double s) {
        c.Poly({{x - s * 2, y - 5}, {x - s * 2, y + 5}, {x + s * 13, y - 9}}, Skin);
        c.Poly({{x + s * 0, y - 3}, {x + s * 0, y + 2}, {x + s * 9, y - 6.5}}, Light);
      });
      break;
    case Head::Dragon:
      // The snout's centre and half height add up to exactly headH, so it ends at the chin. The
      // Light fill repeats the same ellipse and keeps its lowest part, close to where FaceOf puts
      // the dragon's mouth.
      c.Ellipse(Cx, y + h * 0.55, w - 3, h * 0.45, Skin);
      c.Both(4, [&](double x, double) { c.Rect(int(x) - 1, int(y + h * 0.6), int(x), int(y + h * 0.6) + 1, Dark); });
      c.Fill(Light, [&](double px, double py) {
        const double dx = (px - Cx) / (w - 3), dy = (py - y - h * 0.55) / (h * 0.45);
        return dx * dx + dy * dy < 1 && py > y + h * 0.8;
      });
      break;
    default:
      break;
  }
  // Human ears are left out for hair and headwear that come down over the sides of the head. Other
  // hair is painted later and may still cover part of them.
  if (!IsAnimal(r.head) && r.hair != HairStyle::Long && r.hair != HairStyle::Bob && r.hat != Headwear::Hood &&
      r.hat != Headwear::Helmet && r.hat != Headwear::Veil) {
    c.Both(w, [&](double x, double) { c.Ellipse(x, y + 1, 2.5, 4, Skin); });
  }
}

void PaintHairFront(Canvas& c, const Resident& r) {
  const double w = r.headW, h = r.headH, y = r.headY;
  // The shared base of most styles: an ellipse 1.2 cells larger than the head on all sides, so no
  // skin shows at its rim, cut off at a wavy fringe. It does not follow the narrower or wider head
  // shapes.
  auto cap = [&](double fringe) {
    c.Fill(Hair, [&](double px, double py) {
      const double dx = (px - Cx) / (w + 1.2), dy = (py - y) / (h + 1.2);
      return dx * dx + dy * dy < 1 && py < fringe + 1.5 * std::sin(px / 2.2);
    });
  };
  // With headY 40 and headH 20 the fringe lies at 32.4, well above the eyes, which start at row 41
  // on ordinary heads.
  const double fringe = y - h * 0.38;
  switch (r.hair) {
    case HairStyle::None:
      break;
    case HairStyle::Cap:
      cap(fringe);
      break;
    case HairStyle::Bob:
      cap(fringe);
      // Locks beside the face: a strip from 2.5 cells inside the head's edge to 3.5 outside. It
      // joins the hair PaintHairBack left behind the head, and starts two rows above the fringe to
      // leave no gap.
      c.Fill(Hair, [&](double px, double py) { return py >= fringe - 2 && py <= y + h * 0.55 && std::abs(px - Cx) >= w - 2.5 && std::abs(px - Cx) <= w + 3.5; });
      break;
    case HairStyle::Long:
      cap(fringe);
      c.Fill(Hair, [&](double px, double py) { return py >= fringe - 2 && py <= y + h * 0.7 && std::abs(px - Cx) >= w - 2 && std::abs(px - Cx) <= w + 4; });
      break;
    case HairStyle::Bun:
      cap(fringe);
      c.Ellipse(Cx, y - h - 3, 7, 6, Hair);
      break;
    case HairStyle::TwinBuns:
      cap(fringe);
      c.Both(w - 3, [&](double x, double) { c.Ellipse(x, y - h + 1, 5.5, 5.5, Hair); });
      break;
    case HairStyle::Spiky:
      cap(fringe);
      for (int i = -3; i <= 3; ++i) {
        // Angle 0 points straight up, since sine drives x and cosine is subtracted from y. Seven
        // spikes at steps of 0.36 reach about 62 degrees to each side, and each tip lies 9 cells
        // further along its own direction.
        const double a = i * 0.36, bx = Cx + std::sin(a) * (w - 1), by = y - std::cos(a) * (h - 1);
        c.Poly({{bx - 4, by + 2}, {bx + 4, by + 2}, {bx + std::sin(a) * 9, by - std::cos(a) * 9}}, Hair);
      }
      break;
    case HairStyle::Curly:
      cap(fringe - 1);
      for (int i = -5; i <= 5; ++i) {
        const double a = i * 0.3;
        // Eleven curls run over the crown to about 86 degrees on each side; the pair added after
        // the loop closes the ends at ear height.
        c.Ellipse(Cx + std::sin(a) * (w + 1), y - std::cos(a) * (h + 1) + 2, 4.2, 4.2, Hair);
      }
      c.Both(w + 2, [&](double x, double) { c.Ellipse(x, y - 1, 3.5, 4.5, Hair); });
      break;
    case HairStyle::Pigtails:
      cap(fringe);
      break;
    case HairStyle::SideTufts:
      c.Both(w - 1, [&](double x, double) { c.Ellipse(x, y - 2, 4.5, 6.5, Hair); });
      break;
    case HairStyle::Peak:
      c.Fill(Hair, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 1.2), dy = (py - y) / (h + 1.2), ax = std::abs(px - Cx);
        // The hairline dips by (8 - ax) * 0.8, up to 6.4 rows at the middle, and falls again over
        // the last three cells before the temples, by 4.5 rows at ax = w.
        const double line = y - h * 0.42 + (ax < 8 ? (8 - ax) * 0.8 : 0) - (ax > w - 3 ? -(ax - w + 3) * 1.5 : 0);
        return dx * dx + dy * dy < 1 && py < line;
      });
      break;
    case HairStyle::Beehive:
      cap(fringe);
      c.Ellipse(Cx, y - h - 6, w - 1, 13, Hair);
      // Repeats the ellipse of the hive so that the slanted streak stays inside it.
      c.Fill(Hat2, [&](double px, double py) {
        const double dx = (px - Cx) / (w - 1), dy = (py - (y - h - 6)) / 13;
        return dx * dx + dy * dy < 1 && std::abs(px - (Cx + 4 + (py - y) * 0.15)) < 1.9;
      });
      break;
    case HairStyle::Wild:
      cap(fringe);
      for (int i = -4; i <= 4; ++i) {
        // Wider steps than the spiky style: the outermost angle is 1.68, just past level, so the
        // last tufts point slightly downwards.
        const double a = i * 0.42, bx = Cx + std::sin(a) * (w + 3), by = y - 3 - std::cos(a) * (h + 1);
        c.Poly({{bx - 4, by + 3}, {bx + 4, by + 3}, {bx + std::sin(a) * 11, by - std::cos(a) * 8}}, Hair);
      }
      break;
    case HairStyle::Bowl:
      c.Fill(Hair, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 2), dy = (py - y) / (h + 1.5);
        // A straight cut across the forehead, plus a strip three cells deep on each side that runs
        // on to just below eye level.
        return dx * dx + dy * dy < 1 && (py < y - h * 0.25 || (std::abs(px - Cx) > w - 3 && py < y + 2));
      });
      break;
  }
}

}  // namespace

// Pure geometry: it reads the resident and paints nothing. Special heads override the defaults
// before any box is built, so the cheeks and the enclosing box follow from the final eye position.
Face FaceOf(const Resident& r) {
  Face f;
  const int y = r.headY;
  // Eyes sit 0.42 of the head's half width from the middle, but at least 5 cells: headW 14 gives
  // 6. PaintExtra repeats this sum for the eyepatch.
  int ey = y + 1, edx = std::max(5, int(std::lround(r.headW * 0.42)));
  int ew = r.eyeWhites ? 4 : 2, eh = 3;
  if (r.head == Head::Frog) { ey = y - r.headH + 5; edx = 9; ew = 4; }
  if (r.head == Head::Owl) { edx = 7; ew = 4; eh = 4; ey = y - 2; }
  if (r.head == Head::Skull) { ew = 4; eh = 4; ey = y - 2; }
  if (r.head == Head::Furry) { ey = y + 1; }
  // With an offset of 6 and width 4 the eyes take columns 37 to 40 and 49 to 52. Even widths make
  // these boxes mirror around Cx.
  f.eyeL = {Cx - edx - ew / 2, ey, ew, eh};
  f.eyeR = {Cx + edx - ew / 2, ey, ew, eh};
  // Zero width marks a covered eye. Eye painting, brows, glasses and the enclosing box below all
  // test for it; x, y and height stay usable.
  if (r.extra == Extra::Eyepatch || r.extra2 == Extra::Eyepatch) f.eyeL.w = 0;
  int my = MouthRow(r);
  if (r.head == Head::Wolf || r.head == Head::Bear) my = y + int(std::lround(r.headH * 0.55));
  if (r.head == Head::Dragon) my = y + int(std::lround(r.headH * 0.82));
  if (r.head == Head::Frog) my = y + 6;
  if (r.head == Head::Owl) my = y + 11;
  // The box starts one row above the mouth line and reaches two below it, which gives the open
  // mouth its room. Painters recover the line as y + 1 and the middle column as x + 3.
  f.mouth = {Cx - 3, my - 1, 7, 4};
  const int cy = ey + eh + 1;
  f.cheekL = {Cx - edx - 3, cy, 3, 2};
  f.cheekR = {Cx + edx + 1, cy, 3, 2};
  // Starts inside out so that the first box sets all four limits. The mouth is never skipped, so
  // the result is not empty. The right and lower limits are exclusive.
  int x0 = N, y0 = N, x1 = 0, y1 = 0;
  for (const Box& b : {f.eyeL, f.eyeR, f.mouth, f.cheekL, f.cheekR}) {
    if (b.w == 0) continue;
    x0 = std::min(x0, b.x); y0 = std::min(y0, b.y);
    x1 = std::max(x1, b.x + b.w); y1 = std::max(y1, b.y + b.h);
  }
  // One cell of margin, clamped to the grid. Brows lie two rows above the eyes and so stay outside
  // this rectangle.
  x0 = std::max(0, x0 - 1); y0 = std::max(0, y0 - 1);
  x1 = std::min(N, x1 + 1); y1 = std::min(N, y1 + 1);
  f.rect = {x0, y0, x1 - x0, y1 - y0};
  return f;
}

namespace {

// Paints the open eye first and then lowers the lid over it. The Half state therefore keeps the
// lower rows of the open eye.
void PaintEye(Canvas& c, const Resident& r, const Box& b, Expression::Eyes state) {
  if (b.w == 0) return;
  using E = Expression::Eyes;
  const bool whites = r.eyeWhites || r.head == Head::Frog || r.head == Head::Owl;
  for (int yy = 0; yy < b.h; ++yy)
    for (int xx = 0; xx < b.w; ++xx) {
      Role role = Dark;
      if (whites && r.head != Head::Skull) {
        // In a four-wide eye the pupil takes the two middle columns of the last two rows, looking
        // slightly down. Without whites, and for the skull's sockets, the whole box stays Dark.
        const bool pupil = (b.w == 4 ? (xx == 1 || xx == 2) : true) && yy >= b.h - 2;
        role = pupil ? Dark : Light;
      }
      c.Set(b.x + xx, b.y + yy, role);
    }
  if (state == E::Open) return;
  // For an eye three rows high, Half gives one lid row, a dark edge on the second and the open eye
  // on the third.
  const int lidRows = state == E::Half ? b.h / 2 : b.h - 1;
  for (int yy = 0; yy < b.h; ++yy)
    for (int xx = 0; xx < b.w; ++xx) {
      if (yy < lidRows) c.Set(b.x + xx, b.y + yy, Lid);
      else if (yy == lidRows) c.Set(b.x + xx, b.y + yy, Dark);
    }
  // Replaces the straight edge with a curved one. Four cells wide, the last row keeps its two
  // middle cells dark, and the ends move one row up. Two cells are too few for a curve and keep a
  // flat dark line.
  if (state == E::Closed) {
    for (int yy = 0; yy < b.h - 1; ++yy) for (int xx = 0; xx < b.w; ++xx) c.Set(b.x + xx, b.y + yy, Lid);
    for (int xx = 0; xx < b.w; ++xx) c.Set(b.x + xx, b.y + b.h - 1, (xx == 0 || xx == b.w - 1) && b.w > 2 ? Lid : Dark);
    if (b.w <= 2) return;
    c.Set(b.x, b.y + b.h - 2, Dark);
    c.Set(b.x + b.w - 1, b.y + b.h - 2, Dark);
    for (int xx = 1; xx < b.w - 1; ++xx) c.Set(b.x + xx, b.y + b.h - 1, Dark);
  }
}

// Order matters within the face: blush comes before the eyes so that it cannot cover them, and the
// nose comes before the mouth. Beards are already in place, the other extras are not.
void PaintFace(Canvas& c, const Resident& r, const Face& f, const Expression& e) {
  const int y = r.headY;
  if (r.brows) {
    for (const Box& b : {f.eyeL, f.eyeR}) if (b.w) c.Rect(b.x - 1, b.y - 2, b.x + b.w, b.y - 2, Dark);
  }
  if (e.blush) {
    for (const Box& b : {f.cheekL, f.cheekR}) c.Rect(b.x, b.y, b.x + b.w - 1, b.y + b.h - 1, Blush);
  }
  PaintEye(c, r, f.eyeL, e.eyes);
  PaintEye(c, r, f.eyeR, e.eyes);
  // Undoes the offsets FaceOf used for the mouth box, so `my` is the mouth line again and mx
  // equals Cx.
  const int mx = f.mouth.x + 3, my = f.mouth.y + 1;
  if (r.head == Head::Skull) {
    c.Poly({{Cx - 1.5, y + 4.0}, {Cx + 1.5, y + 4.0}, {double(Cx), y + 7.0}}, Dark);
  }
  if (r.head == Head::Cat || r.head == Head::Mouse) c.Rect(Cx - 1, my - 3, Cx, my - 2, Dark);
  if (r.head == Head::Wolf || r.head == Head::Bear) c.Rect(Cx - 2, my - 4, Cx + 1, my - 3, Dark);
  if (e.talk) {
    for (int yy = 0; yy < f.mouth.h; ++yy) for (int xx = 0; xx < f.mouth.w; ++xx) {
      // Wipes dark strokes from the box before the open mouth is drawn. Other roles, such as beard
      // or muzzle, are kept. PaintRgb colours Lid as skin.
      const Role under = c.At(f.mouth.x + xx, f.mouth.y + yy);
      if (under == Dark) c.Set(f.mouth.x + xx, f.mouth.y + yy, Lid);
    }
    // The open mouth fills the four rows of the box: lip, two rows of MouthInner with dark sides,
    // and lip again.
    c.Rect(mx - 1, my - 1, mx + 1, my - 1, Dark);
    c.Set(mx - 2, my, Dark); c.Set(mx + 2, my, Dark);
    c.Rect(mx - 1, my, mx + 1, my + 1, MouthInner);
    c.Set(mx - 2, my + 1, Dark); c.Set(mx + 2, my + 1, Dark);
    c.Rect(mx - 1, my + 2, mx + 1, my + 2, Dark);
  } else if (r.head == Head::Frog || r.head == Head::Pumpkin) {
    // A mouth eleven cells wide, corners included; the ends are one row higher, which makes it
    // smile. The pumpkin gets a second row with two Skin gaps as teeth.
    c.Rect(mx - 4, my, mx + 4, my, Dark);
    c.Set(mx - 5, my - 1, Dark); c.Set(mx + 5, my - 1, Dark);
    if (r.head == Head::Pumpkin) { c.Rect(mx - 3, my + 1, mx + 3, my + 1, Dark); c.Set(mx - 1, my + 1, Skin); c.Set(mx + 2, my + 1, Skin); }
  } else if (r.head == Head::Skull) {
    c.Rect(mx - 3, my, mx + 3, my, Dark);
    for (int xx = -2; xx <= 2; xx += 2) c.Set(mx + xx, my + 1, Dark);
  } else {
    // The default closed mouth smiles: the corners stay on the mouth line and the middle drops one
    // row.
    c.Set(mx - 2, my, Dark); c.Set(mx + 2, my, Dark);
    c.Rect(mx - 1, my + 1, mx + 1, my + 1, Dark);
  }
}

// Paints one extra; PaintRoles calls it for both slots, beards before the face and the rest after
// it. Positions come from the face boxes where possible, so they follow heads with moved eyes or
// mouths.
void PaintExtra(Canvas& c, const Resident& r, const Face& f, Extra x) {
  const double w = r.headW, h = r.headH, y = r.headY;
  const int mx = f.mouth.x + 3, my = f.mouth.y + 1;
  switch (x) {
    case Extra::None: break;
    case Extra::Moustache:
      c.Both(3.5, [&](double px, double s) { c.Ellipse(px, my - 1.6, 3.6, 1.5, Hair); c.Set(int(px + s * 4), my - 2, Hair); });
      break;
    case Extra::Beard:
      c.Fill(Hair, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 1), dy = (py - y) / (h + 3);
        // Covers the lower head from just above the mouth, and five rows higher near the edges as
        // sideburns. The last term leaves a hole around the mouth.
        return dx * dx + dy * dy < 1 && py > my - 1 - (std::abs(px - Cx) > w - 4 ? 5 : 0) && !(std::abs(px - mx) <= 3 && py <= my + 2 && py >= my - 1);
      });
      break;
    case Extra::LongBeard:
      // The tip lies at fixed rows 86 to 89 whatever the head's height, so a higher head wears a
      // longer beard. The patch of Skin afterwards reopens the mouth area.
      c.Poly({{Cx - w + 1, my - 2.0}, {Cx + w - 1, my - 2.0}, {Cx + 4.0, 86.0}, {double(Cx), 89.0}, {Cx - 4.0, 86.0}}, Hair);
      c.Rect(mx - 2, my, mx + 2, my + 1, Skin);
      c.Both(3.5, [&](double px, double) { c.Ellipse(px, my - 1.8, 4.5, 1.6, Hair); });
      break;
    case Extra::Glasses:
      for (const Box& b : {f.eyeL, f.eyeR}) {
        if (!b.w) continue;
        // The frame runs two cells outside the eye, which leaves one free cell between. For an eye
        // at column 37, four wide, that is 35 to 42; with the other eye at 49 the bridge fills 43
        // to 46.
        c.Rect(b.x - 2, b.y - 2, b.x + b.w + 1, b.y - 2, Dark);
        c.Rect(b.x - 2, b.y + b.h + 1, b.x + b.w + 1, b.y + b.h + 1, Dark);
        c.Rect(b.x - 2, b.y - 2, b.x - 2, b.y + b.h + 1, Dark);
        c.Rect(b.x + b.w + 1, b.y - 2, b.x + b.w + 1, b.y + b.h + 1, Dark);
      }
      c.Rect(f.eyeL.x + f.eyeL.w + 2, f.eyeL.y, f.eyeR.x - 3, f.eyeL.y, Dark);
      break;
    case Extra::Monocle: {
      // Sits on the right eye, which an eyepatch does not blank, so the box has a width even when
      // both extras are worn.
      const Box& b = f.eyeR;
      c.Rect(b.x - 2, b.y - 2, b.x + b.w + 1, b.y - 2, Hat2);
      c.Rect(b.x - 2, b.y + b.h + 1, b.x + b.w + 1, b.y + b.h + 1, Hat2);
      c.Rect(b.x - 2, b.y - 2, b.x - 2, b.y + b.h + 1, Hat2);
      c.Rect(b.x + b.w + 1, b.y - 2, b.x + b.w + 1, b.y + b.h + 1, Hat2);
      c.Line(b.x + b.w + 1, b.y + b.h + 1, b.x + b.w + 6, ShoulderTop(r) + 6, Hat2, 1);
      break;
    }
    case Extra::Fangs:
      c.Set(mx - 1, my + 2, Light); c.Set(mx + 1, my + 2, Light);
      break;
    case Extra::Eyepatch:
      c.Line(Cx - w + 1, y - h * 0.55, Cx + w - 1, y - 4, Dark, 1);
      // Repeats the eye offset from FaceOf, since the box itself now has no width. The height y +
      // 2.5 is the middle of an ordinary eye, three rows from y + 1.
      c.Ellipse(Cx - std::max(5.0, std::round(w * 0.42)), y + 2.5, 3.5, 3, Dark);
      break;
    case Extra::Stitches:
      c.Rect(int(Cx - w * 0.5), int(y - h * 0.45), int(Cx + w * 0.5), int(y - h * 0.45), Dark);
      for (int i = -3; i <= 3; ++i) c.Rect(int(Cx + i * w * 0.15), int(y - h * 0.45) - 1, int(Cx + i * w * 0.15), int(y - h * 0.45) + 1, Dark);
      break;
    case Extra::BigNose:
      c.Ellipse(Cx, y + 5, 3, 3.5, Hat2);
      c.Set(Cx - 1, y + 7, Dark); c.Set(Cx + 1, y + 7, Dark);
      break;
    case Extra::Tusks:
      // The middle column mx has its centre at mx + 0.5, so the offsets look uneven but mirror
      // around that point: -3 and +4 are both 3.5 away.
      c.Poly({{mx - 3.0, my + 2.0}, {mx - 1.5, my + 2.0}, {mx - 2.8, my - 2.0}}, Light);
      c.Poly({{mx + 4.0, my + 2.0}, {mx + 2.5, my + 2.0}, {mx + 3.8, my - 2.0}}, Light);
      break;
    case Extra::Whiskers:
      c.Both(6, [&](double px, double s) {
        c.Line(px, my - 2, px + s * 9, my - 4, Dark, 1);
        c.Line(px, my - 1, px + s * 9, my, Dark, 1);
      });
      break;
    case Extra::Freckles:
      for (const Box& b : {f.cheekL, f.cheekR}) { c.Set(b.x, b.y + 1, Hair); c.Set(b.x + 2, b.y + 1, Hair); c.Set(b.x + 1, b.y, Hair); }
      break;
    case Extra::Bolts:
      c.Both(7, [&](double px, double) { c.Rect(int(px) - 1, int(y + h) - 2, int(px) + 1, int(y + h), Hat2); });
      c.Rect(int(Cx - w * 0.6), int(y - h * 0.55), int(Cx + w * 0.6), int(y - h * 0.55), Dark);
      break;
    case Extra::Wraps:
      c.Fill(Light, [&](double px, double py) {
        const double dx = (px - Cx) / w, dy = (py - y) / h;
        // Leaves six rows free around the eyes and stops above the mouth. It reads the left eye's
        // row, which stays valid under an eyepatch.
        const bool nearEyes = std::abs(py - (f.eyeL.y + 1)) < 3;
        return dx * dx + dy * dy < 1 && !nearEyes && py < f.mouth.y - 1 && int(py + px * 0.35 + 100) % 5 < 2;
      });
      break;
    case Extra::Earrings:
      // Hangs at y + 7, just below the human ear, whose lower edge is at y + 5.
      c.Both(w, [&](double px, double) { c.Ellipse(px, y + 7, 1.6, 2.2, Hat2); });
      break;
  }
}

// Goes on after face and extras and covers whatever it overlaps, so headwear that comes down low
// has to cut out the face itself. `top` is the upper edge of an ordinary head.
void PaintHeadwear(Canvas& c, const Resident& r) {
  const double w = r.headW, h = r.headH, y = r.headY, top = y - h;
  switch (r.hat) {
    case Headwear::None: break;
    case Headwear::Witch:
      // Cone first, then the brim across its base, the band above the brim and the buckle on the
      // band; each step relies on covering the one before.
      c.Poly({{Cx - w + 1, top + 3}, {Cx + w - 1, top + 3}, {Cx + 12.0, top - 20}, {Cx + 18.0, top - 16}, {Cx + 9.0, top - 24}}, Hat);
      c.Ellipse(Cx, top + 3, w + 11, 3.2, Hat);
      c.Fill(Hat2, [&](double px, double py) { return py > top - 1 && py < top + 2 && std::abs(px - Cx) < w - 0.5; });
      c.Rect(Cx - 2, int(top) - 1, Cx + 1, int(top) + 1, Hat);
      break;
    case Headwear::Crown:
      c.Rect(int(Cx - w + 2), int(top - 1), int(Cx + w - 2), int(top + 3), Hat2);
      for (int i = -2; i <= 2; ++i) {
        // Five points spread over the band: with headW 14 they are 5.5 cells apart, from -11 to
        // 11.
        const double px = Cx + i * (w - 3) / 2.0;
        c.Poly({{px - 3, top}, {px + 3, top}, {px, top - 7}}, Hat2);
      }
      for (int i = -1; i <= 1; ++i) c.Ellipse(Cx + i * (w - 3) / 2.0, top + 1, 1.4, 1.4, Hat);
      break;
    case Headwear::TopHat:
      c.Rect(int(Cx - w - 5), int(top), int(Cx + w + 4), int(top + 2), Hat);
      c.Rect(int(Cx - w + 3), int(top - 17), int(Cx + w - 4), int(top), Hat);
      c.Rect(int(Cx - w + 3), int(top - 4), int(Cx + w - 4), int(top - 1), Hat2);
      break;
    case Headwear::Nightcap:
      c.Fill(Hat, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 1.5), dy = (py - y) / (h + 1.5);
        return dx * dx + dy * dy < 1 && py < top + h * 0.45;
      });
      c.Poly({{Cx - w + 1, top + 4}, {Cx - 3.0, top - 8}, {Cx + 8.0, top - 12}, {Cx + w + 8, top - 5}, {Cx + w + 13, top + 10},
              {Cx + w + 9, top + 11}, {Cx + w + 4, top + 2}, {Cx + w - 1, top + 6}}, Hat);
      c.Fill(Hat2, [&](double px, double py) { return std::abs(py - (top + h * 0.45 - 1.5)) < 1.6 && std::abs(px - Cx) < w + 2; });
      c.Ellipse(Cx + w + 11.5, top + 13, 3.5, 3.5, Hat2);
      break;
    case Headwear::Helmet:
      c.Fill(Hat, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 2.5), dy = (py - y) / (h + 2.5);
        // The opening for the face. It stops three cells short of the head's sides, and the rim
        // filled next runs along its edge.
        const bool open = std::abs(px - Cx) <= w - 3 && py > y - h * 0.4 && py < y + h - 1;
        return dx * dx + dy * dy < 1 && !open;
      });
      c.Fill(Hat2, [&](double px, double py) {
        const bool rim = std::abs(px - Cx) <= w - 1.5 && std::abs(px - Cx) > w - 3.5 && py > y - h * 0.4 && py < y + h - 2;
        return rim || (std::abs(py - (y - h * 0.4 - 1)) < 1 && std::abs(px - Cx) < w - 1.5);
      });
      c.Ellipse(Cx + 3, top - 6, 4, 7, Hat2);
      c.Ellipse(Cx + 8, top - 9, 4, 5, Hat2);
      c.Rect(Cx - 1, int(top - 3), Cx + 1, int(top), Hat);
      break;
    case Headwear::Hood:
      c.Fill(Hat, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 5), dy = (py - y + 2) / (h + 5);
        const double fx = (px - Cx) / (w - 1), fy = (py - y - 2) / (h - 1);
        // The hood is an outer ellipse joined to a drape down past the shoulders. The last
        // condition takes out an inner ellipse and is what keeps the finished face visible.
        return (dx * dx + dy * dy < 1 || (py > y && py < ShoulderTop(r) + 8 && std::abs(px - Cx) < w + 5 - (py - y) * 0.1)) && fx * fx + fy * fy >= 1;
      });
      c.Fill(Hat2, [&](double px, double py) {
        const double fx = (px - Cx) / (w - 1), fy = (py - y - 2) / (h - 1);
        const double d = fx * fx + fy * fy;
        // d is a squared ratio, so 1.22 means a rim about a tenth wider than the opening, roughly
        // 1.4 cells for headW 14.
        return d >= 1 && d < 1.22 && py < y + h;
      });
      break;
    case Headwear::Bow:
      c.Poly({{Cx + w - 5, top + 3}, {Cx + w - 14, top - 3}, {Cx + w - 14, top + 9}}, Hat2);
      c.Poly({{Cx + w - 5, top + 3}, {Cx + w + 4, top - 3}, {Cx + w + 4, top + 9}}, Hat2);
      c.Ellipse(Cx + w - 5, top + 3, 2.2, 2.2, Hat);
      break;
    case Headwear::Chef:
      c.Rect(int(Cx - w + 2), int(top - 4), int(Cx + w - 2), int(top + 3), Hat);
      for (int i = -1; i <= 1; ++i) c.Ellipse(Cx + i * 7, top - 9 - (i == 0 ? 3 : 0), 7, 7, Hat);
      c.Fill(Hat2, [&](double px, double py) { return std::abs(py - top) < 1 && std::abs(px - Cx) < w - 2; });
      break;
    case Headwear::Horns:
      c.Both(w - 4, [&](double px, double s) {
        c.Poly({{px - s * 4, top + 6}, {px + s * 4, top + 3}, {px + s * 9, top - 10}, {px + s * 2, top - 1}}, Hat2);
      });
      break;
    case Headwear::Tiara:
      c.Fill(Hat2, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 0.5), dy = (py - y) / (h + 0.5);
        const double d = dx * dx + dy * dy;
        // Squared as well: 0.78 is 0.88 of the radius, so the band is the outer eighth of the
        // head, kept to the forehead.
        return d < 1 && d > 0.78 && py < y - h * 0.45;
      });
      c.Poly({{Cx - 4.0, top + 3}, {Cx + 4.0, top + 3}, {double(Cx), top - 7}}, Hat2);
      c.Ellipse(Cx, top, 1.6, 1.8, Hat);
      break;
    case Headwear::Beret:
      c.Ellipse(Cx - 3, top + 2, w + 4, 5.5, Hat);
      c.Rect(Cx - 4, int(top - 5), Cx - 3, int(top - 3), Hat);
      c.Line(Cx + w - 4, top + 1, Cx + w + 6, top - 13, Hat2, 2.5);
      break;
    case Headwear::Bandana:
      c.Fill(Hat, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 1), dy = (py - y) / (h + 1);
        return dx * dx + dy * dy < 1 && py < y - h * 0.3;
      });
      c.Fill(Hat2, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 1), dy = (py - y) / (h + 1);
        return dx * dx + dy * dy < 1 && py < y - h * 0.3 && (int(px + py) % 6 == 0);
      });
      c.Poly({{Cx + w - 1, y - h * 0.4}, {Cx + w + 8, y - h * 0.1}, {Cx + w + 6, y + 4}, {Cx + w - 1, y - h * 0.3 + 2}}, Hat);
      break;
    case Headwear::Turban:
      c.Ellipse(Cx, top + 1, w + 3, 9, Hat);
      c.Fill(Hat2, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 3), dy = (py - top - 1) / 9;
        return dx * dx + dy * dy < 1 && std::abs(py - (top + 1) - (px - Cx) * 0.3) < 0.8;
      });
      c.Ellipse(Cx, top + 5, 2.5, 2.5, Hat2);
      c.Ellipse(Cx + 2, top - 9, 1.5, 3.5, Hat2);
      break;
    case Headwear::Veil:
      c.Fill(Hat, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 4), dy = (py - y + 1) / (h + 3);
        const double fx = (px - Cx) / (w - 1), fy = (py - y - 3) / (h - 2);
        // Built like the hood, but the drape widens by 0.25 per row and hangs only beyond w - 3,
        // so the front of the body is left uncovered.
        return (dx * dx + dy * dy < 1 || (py > y && py < ShoulderTop(r) + 20 && std::abs(px - Cx) < w + 4 + (py - y) * 0.25 &&
                                           std::abs(px - Cx) > w - 3)) && fx * fx + fy * fy >= 1;
      });
      c.Fill(Hat2, [&](double px, double py) {
        const double fx = (px - Cx) / (w - 1), fy = (py - y - 3) / (h - 2), d = fx * fx + fy * fy;
        return (std::abs(py - (top + 3)) < 1.2 && std::abs(px - Cx) < w) || (d >= 1 && d < 1.25 && py < y + h);
      });
      break;
    case Headwear::Jester:
      // The halves mirror each other in shape and swap Hat and Hat2, as do the bells, so both
      // roles need an ink.
      c.Poly({{Cx - w, top + 4}, {double(Cx), top + 2}, {Cx - 4.0, top - 9}, {Cx - w - 10, top - 4}, {Cx - w - 12, top + 6}}, Hat);
      c.Poly({{Cx + w, top + 4}, {double(Cx), top + 2}, {Cx + 4.0, top - 9}, {Cx + w + 10, top - 4}, {Cx + w + 12, top + 6}}, Hat2);
      c.Ellipse(Cx - w - 12, top + 8, 2.5, 2.5, Hat2);
      c.Ellipse(Cx + w + 12, top + 8, 2.5, 2.5, Hat);
      c.Rect(int(Cx - w), int(top + 2), int(Cx + w), int(top + 4), Hat2);
      break;
    case Headwear::Cap:
      c.Fill(Hat, [&](double px, double py) {
        const double dx = (px - Cx) / (w + 1.5), dy = (py - y) / (h + 1.5);
        return dx * dx + dy * dy < 1 && py < y - h * 0.5;
      });
      c.Fill(Hat2, [&](double px, double py) { return std::abs(py - (y - h * 0.5)) < 1.2 && std::abs(px - Cx) < w + 3; });
      break;
    case Headwear::Flower:
      for (int i = 0; i < 5; ++i) {
        // 1.2566 is a fifth of a full turn, which spaces the five petals evenly around the centre
        // painted after them.
        const double a = i * 1.2566;
        c.Ellipse(Cx + w - 3 + std::cos(a) * 4, top + 5 + std::sin(a) * 4, 3.2, 3.2, Hat2);
      }
      c.Ellipse(Cx + w - 3, top + 5, 1.8, 1.8, Hat);
      break;
    case Headwear::Goggles:
      c.Fill(Hat, [&](double px, double py) { return std::abs(py - (y - h * 0.5)) < 1.5 && std::abs(px - Cx) < w + 1; });
      c.Both(6, [&](double px, double) { c.Ellipse(px, y - h * 0.5, 4.5, 4, Hat2); c.Ellipse(px, y - h * 0.5, 2.5, 2.2, Light); });
      break;
    case Headwear::Tricorn:
      c.Poly({{Cx - w - 8, top + 4}, {Cx + w + 8, top + 4}, {Cx + w + 4, top - 6}, {Cx + 0.0, top - 3}, {Cx - w - 4, top - 6}}, Hat);
      c.Fill(Hat2, [&](double px, double py) { return std::abs(py - (top + 3)) < 1 && std::abs(px - Cx) < w + 7; });
      c.Ellipse(Cx, top - 1, 2.4, 2.2, Light);
      break;
  }
}

}  // namespace

// Fixes the layering. The same resident and expression repeat the same grid, and only face
// painting reads the expression. Moving a call changes which parts cover which.
RoleGrid PaintRoles(const Resident& r, const Expression& e) {
  Canvas c;
  const Face f = FaceOf(r);
  PaintBackdrop(c, r);
  if (r.hat == Headwear::Hood || r.hat == Headwear::Veil) {
    // the hood hangs behind the head too; painted again in front below
  }
  // Comes after the backdrop and before the wings, collar and body, so the sitter appears in front
  // of it.
  if (r.frame) c.Fill(Frame, [](double, double y) { return y >= Ledge; });
  if (r.wings) PaintWings(c, r);
  if (r.collar || r.outfit == Outfit::HighCollar) PaintHighCollar(c, r);
  PaintBody(c, r);
  PaintHairBack(c, r);
  // A ghost gets a trailing shape in Cloth instead of a neck, and a pumpkin gets neither. The
  // ordinary neck starts four rows above the chin and ends below the shoulder line, so no backdrop
  // shows through at either joint.
  if (r.head == Head::Ghost)
    c.Poly({{Cx - r.headW + 1.0, double(r.headY)}, {Cx + r.headW - 1.0, double(r.headY)},
            {Cx + r.shoulders * 0.8, ShoulderTop(r) + 8.0}, {Cx - r.shoulders * 0.8, ShoulderTop(r) + 8.0}},
           Cloth);
  else if (r.head != Head::Pumpkin)
    c.Rect(Cx - 5, r.headY + r.headH - 4, Cx + 4, ShoulderTop(r) + 2, Skin);
  if (r.outfit == Outfit::Ruff) {
    c.Fill(Cloth2, [&](double px, double py) {
      const double dx = (px - Cx) / (r.headW + 7), dy = (py - ShoulderTop(r) + 1) / 5.5;
      // Every third column uses 0.88 instead of 1 as its limit, which shortens it and makes the
      // pleats. Painted here, the ruff covers the neck but lies under the head.
      return dx * dx + dy * dy < 1 - 0.12 * (int(px) % 3 == 0);
    });
  }
  PaintHead(c, r);
  PaintHairFront(c, r);
  // Beards go under the face so that the mouth is drawn over them; the second loop puts glasses,
  // patches and the like on top.
  for (Extra x : {r.extra, r.extra2})
    if (x == Extra::Beard || x == Extra::LongBeard) PaintExtra(c, r, f, x);
  PaintFace(c, r, f, e);
  for (Extra x : {r.extra, r.extra2})
    if (x != Extra::Beard && x != Extra::LongBeard) PaintExtra(c, r, f, x);
  PaintHeadwear(c, r);
  if (r.frame) c.Fill(Dark, [](double, double y) { return y >= N - 3; });  // the ledge's dark edge
  return c.g;
}

// Returns an index below k for each role that has an ink, and -1 for the others. When two inks
// claim one role, the later one wins.
std::array<int, RoleCount> InkMap(const Resident& r, int k) {
  std::array<int, RoleCount> map;
  map.fill(-1);
  for (int i = 0; i < int(r.inks.size()); ++i) {
    if (!r.inks[i].roles) continue;
    int kept = i;
    // Follows the fallbacks until an ink survives: with k = 3, ink 5 falling to 4 and 4 falling to
    // 2 ends at 2. The guard stops a circular chain after 16 steps, and the check below then
    // throws. A fallback must be a valid index into r.inks.
    for (int guard = 0; kept >= k && guard < 16; ++guard) kept = r.inks[kept].fallback;
    if (kept >= k) throw std::runtime_error(std::string(r.key) + ": ink " + std::to_string(i) + " falls back to nothing kept");
    for (int role = 0; role < RoleCount; ++role)
      if (r.inks[i].roles & (1u << role)) map[role] = kept;
  }
  return map;
}

// Paints with the default expression and stores palette numbers. k must not exceed the number of
// inks, since the first k are read as the palette.
Picture Paint(const Resident& r, int k) {
  const RoleGrid g = PaintRoles(r);
  const auto map = InkMap(r, k);
  Picture p;
  p.W = N;
  p.H = N;
  p.K = k;
  for (int i = 0; i < k; ++i) p.Palette.emplace_back(r.inks[i].hex);
  p.Cells.resize(N * N);
  for (int i = 0; i < N * N; ++i) {
    const int ink = map[g[i]];
    // A role without an ink is an error only if it was actually painted, so residents need inks
    // just for the roles they show.
    if (ink < 0) throw std::runtime_error(std::string(r.key) + ": role " + std::to_string(g[i]) + " has no ink");
    // Cell values are one-based: value 1 means Palette[0], and no cell of a finished picture is 0.
    p.Cells[i] = uint8_t(ink + 1);
  }
  return p;
}

namespace {
// Expects plain RRGGBB digits: "FF8000" gives 255, 128, 0. std::stoul throws on text that does not
// start with a hex number.
std::array<uint8_t, 3> Hex(const char* hex) {
  const unsigned v = unsigned(std::stoul(hex, nullptr, 16));
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
// Linear mix per channel, with t = 0 giving a and t = 1 giving b; t has to stay within that range
// to fit a byte. 200 mixed with 255 at 0.45 gives 224.75, stored as 225.
std::array<uint8_t, 3> Mix(std::array<uint8_t, 3> a, std::array<uint8_t, 3> b, double t) {
  std::array<uint8_t, 3> o{};
  for (int i = 0; i < 3; ++i) o[i] = uint8_t(std::lround(a[i] * (1 - t) + b[i] * t));
  return o;
}
}  // namespace

// Produces three bytes per cell, row by row from the top. Skin and Dark must have an ink here,
// because both are looked up before any cell is read.
std::vector<uint8_t> PaintRgb(const Resident& r, int k, const Expression& e) {
  const RoleGrid g = PaintRoles(r, e);
  const auto map = InkMap(r, k);
  const auto skin = Hex(r.inks[map[Skin]].hex);
  const auto dark = Hex(r.inks[map[Dark]].hex);
  std::vector<uint8_t> px(N * N * 3);
  for (int i = 0; i < N * N; ++i) {
    std::array<uint8_t, 3> c;
    // Blush, MouthInner and Lid exist just for expressions and are derived from the resident's
    // skin and dark colours, so they need no ink of their own in this path. The other roles that
    // are painted do.
    switch (g[i]) {
      case Blush: c = Mix(skin, {0xFF, 0x5E, 0x8A}, 0.45); break;
      case MouthInner: c = Mix(dark, {0xE0, 0x4F, 0x6A}, 0.55); break;
      case Lid: c = skin; break;
      default: c = Hex(r.inks[map[g[i]]].hex); break;
    }
    std::copy(c.begin(), c.end(), px.begin() + i * 3);
  }
  return px;
}

}  // namespace Portrait
