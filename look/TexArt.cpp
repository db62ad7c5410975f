/*
 * Builds each generated texture as a recipe whose colour function is run only when Paint walks the
 * texels. Distances come first: circles, segments, boxes and polygons are combined by taking
 * minimums and maximums, so a union, a cut-out or an intersection is again a number whose sign
 * says inside or outside. The colour functions then turn that number into opacity with a short
 * ramp around zero. The icon table holds one such distance function per name, and IconOf picks
 * from it for both IconSdf and Icon. Recipes capture their parameters by value, since they are
 * painted after the call that made them has returned.
 */
#include "look/TexArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr float DegToRad = 3.14159265f / 180.f;

float Clamp01(float x) { return std::clamp(x, 0.f, 1.f); }
float Frac(float x) { return x - std::floor(x); }

// Takes the nearest distance over all edges, then sets the sign by counting how many edges a ray
// toward +x crosses: an odd count means inside. Winding direction doesn't matter, and the last
// point joins back to the first. With n = 0 the loop never runs and the result is a huge positive
// distance.
float PolyDist(Vector2 p, const Vector2* v, size_t n) {
  float best = 1e30f;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vector2 a = v[j], b = v[i];
    const Vector2 e = b - a, w = p - a;
    const float len2 = e.SqrMagnitude();
    // The projection is clamped to the edge's ends, and a zero-length edge (a repeated point)
    // counts as its single point instead of dividing by zero.
    const float t = len2 > 0 ? std::clamp((w.x * e.x + w.y * e.y) / len2, 0.f, 1.f) : 0.f;
    best = std::min(best, (w - e * t).SqrMagnitude());
    // The strict comparison on both ends counts a vertex at exactly p.y for one side only, and
    // skips horizontal edges, so b.y - a.y is never zero in the division.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  const float d = std::sqrt(best);
  return inside ? -d : d;
}

// The icon table's notation, in unit icon coordinates.
struct At {
  float u, v;
  Vector2 p() const { return {u, v}; }
};
float C(At a, float x, float y, float r) { return TexArt::Circle(a.p(), {x, y}, r); }
// A ring of half-width w about radius r: r = 0.36 with w = 0.06 covers radii 0.30 to 0.42.
float R(At a, float x, float y, float r, float w) { return std::fabs(TexArt::Circle(a.p(), {x, y}, r)) - w; }
float S(At a, float x1, float y1, float x2, float y2, float r) { return TexArt::Seg(a.p(), {x1, y1}, {x2, y2}, r); }
// The larger of the two axis distances, which keeps corners square. Diagonally off a corner it is
// less than the true distance: 0.03 and 0.04 past the sides gives 0.04, not 0.05.
float B(At a, float x, float y, float hx, float hy) { return std::max(std::fabs(a.u - x) - hx, std::fabs(a.v - y) - hy); }
float P(At a, std::initializer_list<Vector2> v) { return PolyDist(a.p(), v.begin(), v.size()); }
// Flips the sample point, not the shape, so a wing drawn for the left half appears on the right.
At Mirror(At a) { return {1 - a.u, a.v}; }
// The union of its parts; the list must hold at least one distance, as std::min has no answer for
// an empty one.
float U(std::initializer_list<float> d) { return std::min(d); }
// a without b.
float Without(float a, float b) { return std::max(a, -b); }
// a where the region of b (negative inside) holds.
float Where(float a, float b) { return std::max(a, b); }
// Points around the centre: radius r(m) at startDeg + stepDeg * m, for m = 0..count-1.
template <int Count, class Radius>
std::array<Vector2, Count> Ring(float startDeg, float stepDeg, Radius radius) {
  // Angles run counterclockwise from +u, so a start of 90 puts the first point straight above the
  // centre.
  std::array<Vector2, Count> v;
  for (int m = 0; m < Count; ++m) {
    const float th = (startDeg + stepDeg * m) * DegToRad;
    v[m] = {0.5f + radius(m) * std::cos(th), 0.5f + radius(m) * std::sin(th)};
  }
  return v;
}

float CrestWing(At a) {
  return P(a, {{0.5f, 0.5f}, {0.24f, 0.6f}, {0.1f, 0.5f}, {0.17f, 0.42f}, {0.24f, 0.34f}, {0.32f, 0.38f}, {0.4f, 0.31f},
               {0.5f, 0.35f}});
}
float BatWing(At a) {
  return P(a, {{0.5f, 0.6f}, {0.2f, 0.74f}, {0.04f, 0.62f}, {0.12f, 0.5f}, {0.2f, 0.42f}, {0.3f, 0.46f}, {0.38f, 0.38f},
               {0.5f, 0.42f}});
}
// The part of a ring between two angles (radians from +u toward +v), cut off with straight ends.
float OutsideWedge(At a, float from, float to) {
  const float dx = a.u - 0.5f, dy = a.v - 0.5f;
  // The angle lies in -pi..pi, so a wedge has to be given within that range and can't cross the -u
  // axis.
  const float angle = std::atan2(dy, dx);
  const float g = std::min(angle - from, to - angle);  // positive inside the wedge
  // Radius times the sine of the angular gap is the distance to the nearer bounding ray; the clamp
  // stops the sine from falling again past a quarter turn. For the wedge 0.2 to 1.3, angle 0.75
  // gives g = 0.55 and is cut, while straight up (1.571) gives about -0.27 and is kept.
  return std::hypot(dx, dy) * std::sin(std::clamp(g, -1.5707964f, 1.5707964f));
}

using IconFn = float (*)(At);

// The function is a plain pointer, so the table's lambdas can't capture anything.
struct IconEntry {
  std::string_view name;
  IconFn sdf;
};

// The size must match both the number of entries and IconNames: a missing entry would leave an
// empty name with a null function, which IconOf could then hand out.
const IconEntry Icons[32] = {
    {"Question",
     [](At a) {
       // The hook's lower-left quarter is cut away.
       const float hook = Without(R(a, 0.5f, 0.64f, 0.18f, 0.065f), std::max(a.u - 0.5f, a.v - 0.64f));
       return U({hook, S(a, 0.6f, 0.5f, 0.5f, 0.38f, 0.065f), S(a, 0.5f, 0.38f, 0.5f, 0.32f, 0.065f),
                 C(a, 0.5f, 0.14f, 0.075f)});
     }},
    {"Clear",
     [](At a) {
       return U({C(a, 0.46f, 0.38f, 0.24f), P(a, {{0.46f, 0.9f}, {0.68f, 0.46f}, {0.24f, 0.46f}}),
                 C(a, 0.8f, 0.72f, 0.07f), C(a, 0.82f, 0.36f, 0.05f)});
     }},
    {"Gift",
     [](At a) {
       // The subtracted strip, 0.07 wide around u = 0.5, splits both box and lid from top to
       // bottom.
       const float box = Without(U({B(a, 0.5f, 0.34f, 0.32f, 0.24f), B(a, 0.5f, 0.66f, 0.38f, 0.07f)}),
                                 std::fabs(a.u - 0.5f) - 0.035f);
       return U({box, R(a, 0.4f, 0.82f, 0.08f, 0.03f), R(a, 0.6f, 0.82f, 0.08f, 0.03f)});
     }},
    {"Flower",
     [](At a) {
       // Static, so the ring of points is worked out on the first call and not again for each
       // texel.
       static const auto petals = Ring<5>(90, 72, [](int) { return 0.24f; });
       float d = C(a, 0.5f, 0.5f, 0.12f);
       for (Vector2 c : petals) d = std::min(d, C(a, c.x, c.y, 0.17f));
       return d;
     }},
    {"Cart",
     [](At a) {
       return U({P(a, {{0.22f, 0.7f}, {0.86f, 0.7f}, {0.76f, 0.36f}, {0.3f, 0.36f}}),
                 S(a, 0.08f, 0.82f, 0.2f, 0.82f, 0.035f), S(a, 0.2f, 0.82f, 0.3f, 0.36f, 0.035f),
                 C(a, 0.36f, 0.2f, 0.07f), C(a, 0.7f, 0.2f, 0.07f)});
     }},
    {"Scroll",
     [](At a) {
       float d = U({B(a, 0.5f, 0.5f, 0.26f, 0.3f), S(a, 0.2f, 0.82f, 0.8f, 0.82f, 0.07f),
                    S(a, 0.2f, 0.18f, 0.8f, 0.18f, 0.07f)});
       for (float y : {0.62f, 0.5f, 0.38f}) d = Without(d, S(a, 0.34f, y, 0.66f, y, 0.025f));
       return d;
     }},
    {"Book",
     [](At a) {
       return U({P(a, {{0.1f, 0.8f}, {0.48f, 0.72f}, {0.48f, 0.16f}, {0.1f, 0.24f}}),
                 P(a, {{0.9f, 0.8f}, {0.52f, 0.72f}, {0.52f, 0.16f}, {0.9f, 0.24f}})});
     }},
    {"Plus",
     [](At a) { return U({S(a, 0.5f, 0.22f, 0.5f, 0.78f, 0.09f), S(a, 0.22f, 0.5f, 0.78f, 0.5f, 0.09f)}); }},
    {"Pause",
     [](At a) { return U({S(a, 0.36f, 0.26f, 0.36f, 0.74f, 0.07f), S(a, 0.64f, 0.26f, 0.64f, 0.74f, 0.07f)}); }},
    {"Star",
     [](At a) {
       // Even points are the tips and odd ones the notches between them, giving five tips with the
       // first at the top.
       static const auto v = Ring<10>(90, 36, [](int m) { return m % 2 == 0 ? 0.46f : 0.2f; });
       return PolyDist(a.p(), v.data(), v.size());
     }},
    {"Coin",
     [](At a) {
       static const auto hexagon = Ring<6>(30, 60, [](int) { return 0.42f; });
       const float h = PolyDist(a.p(), hexagon.data(), hexagon.size());
       // Cutting h + 0.09 out of h leaves only the band where h is between -0.09 and 0, a
       // hexagonal rim with the strokes laid inside it.
       return U({Without(h, h + 0.09f), S(a, 0.5f, 0.32f, 0.5f, 0.68f, 0.045f), S(a, 0.4f, 0.6f, 0.6f, 0.6f, 0.035f),
                 S(a, 0.4f, 0.4f, 0.6f, 0.4f, 0.035f)});
     }},
    {"Home",
     [](At a) {
       // The doorway spans v = 0.12 to 0.36 and the walls end at 0.14, so the cut runs out through
       // the bottom edge and leaves no sill.
       return Without(P(a, {{0.5f, 0.88f}, {0.9f, 0.52f}, {0.78f, 0.52f}, {0.78f, 0.14f}, {0.22f, 0.14f},
                            {0.22f, 0.52f}, {0.1f, 0.52f}}),
                      B(a, 0.5f, 0.24f, 0.09f, 0.12f));
     }},
    {"Music",
     [](At a) {
       return U({C(a, 0.3f, 0.24f, 0.12f), C(a, 0.74f, 0.32f, 0.12f), S(a, 0.4f, 0.26f, 0.4f, 0.82f, 0.04f),
                 S(a, 0.84f, 0.34f, 0.84f, 0.9f, 0.04f), S(a, 0.4f, 0.8f, 0.84f, 0.88f, 0.06f)});
     }},
    {"Moon", [](At a) { return Without(C(a, 0.5f, 0.5f, 0.36f), C(a, 0.66f, 0.62f, 0.3f)); }},
    {"Picture",
     [](At a) {
       // The lower circle is cut flat at v = 0.22, which is also the bottom of the frame's opening
       // (0.5 - 0.28), so it rests on the frame without a gap.
       return U({Without(B(a, 0.5f, 0.5f, 0.38f, 0.4f), B(a, 0.5f, 0.5f, 0.26f, 0.28f)), C(a, 0.5f, 0.56f, 0.1f),
                 Where(C(a, 0.5f, 0.24f, 0.18f), 0.22f - a.v)});
     }},
    {"Crest",
     [](At a) {
       return U({C(a, 0.5f, 0.42f, 0.09f), C(a, 0.5f, 0.53f, 0.07f), CrestWing(a), CrestWing(Mirror(a)),
                 P(a, {{0.38f, 0.64f}, {0.62f, 0.64f}, {0.66f, 0.82f}, {0.58f, 0.72f}, {0.5f, 0.86f}, {0.42f, 0.72f},
                       {0.34f, 0.82f}})});
     }},
    {"Lock",
     [](At a) {
       // The shackle is the ring's upper half, from v = 0.58 up. Its legs stand at u = 0.5 -/+
       // 0.18 with the ring's own half-width, so they continue it smoothly, and reach down to 0.5,
       // below the body's top at 0.56. The keyhole is cut last, from the whole union.
       return Without(U({B(a, 0.5f, 0.34f, 0.28f, 0.22f), Where(R(a, 0.5f, 0.58f, 0.18f, 0.05f), 0.58f - a.v),
                         S(a, 0.32f, 0.5f, 0.32f, 0.58f, 0.05f), S(a, 0.68f, 0.5f, 0.68f, 0.58f, 0.05f)}),
                      C(a, 0.5f, 0.36f, 0.06f));
     }},
    {"Retry",
     [](At a) {
       // The wedge opens a gap at the upper right, roughly 11 to 74 degrees, where the arrowhead
       // goes.
       const float ring = Where(R(a, 0.5f, 0.5f, 0.3f, 0.065f), OutsideWedge(a, 0.2f, 1.3f));
       return U({ring, P(a, {{0.86f, 0.62f}, {0.64f, 0.84f}, {0.58f, 0.56f}})});
     }},
    {"Hourglass",
     [](At a) {
       return U({P(a, {{0.26f, 0.84f}, {0.74f, 0.84f}, {0.54f, 0.5f}, {0.74f, 0.16f}, {0.26f, 0.16f}, {0.46f, 0.5f}}),
                 S(a, 0.2f, 0.88f, 0.8f, 0.88f, 0.045f), S(a, 0.2f, 0.12f, 0.8f, 0.12f, 0.045f)});
     }},
    {"Shuffle",
     [](At a) {
       return U({S(a, 0.14f, 0.3f, 0.7f, 0.7f, 0.06f), S(a, 0.14f, 0.7f, 0.7f, 0.3f, 0.06f),
                 P(a, {{0.92f, 0.72f}, {0.66f, 0.86f}, {0.66f, 0.56f}}),
                 P(a, {{0.92f, 0.28f}, {0.66f, 0.44f}, {0.66f, 0.14f}})});
     }},
    {"Sound",
     [](At a) {
       const float speaker =
           P(a, {{0.1f, 0.38f}, {0.28f, 0.38f}, {0.5f, 0.18f}, {0.5f, 0.82f}, {0.28f, 0.62f}, {0.1f, 0.62f}});
       const float rho = std::hypot(a.u - 0.5f, a.v - 0.5f);
       // Two bands centred on radii 0.2 and 0.34, each 0.07 wide, still full circles until the
       // next line's cone and the u limit trim them.
       const float arcs = std::min(std::fabs(rho - 0.2f), std::fabs(rho - 0.34f)) - 0.035f;
       // Inside the cone |v - 0.5| <= 1.1 (u - 0.5), right of u = 0.58.
       const float cone = (std::fabs(a.v - 0.5f) - 1.1f * (a.u - 0.5f)) / 1.4866069f;
       return U({speaker, Where(Where(arcs, 0.58f - a.u), cone)});
     }},
    {"Heart",
     [](At a) {
       return U({C(a, 0.34f, 0.62f, 0.19f), C(a, 0.66f, 0.62f, 0.19f),
                 P(a, {{0.17f, 0.56f}, {0.83f, 0.56f}, {0.5f, 0.14f}})});
     }},
    {"Back",
     [](At a) { return U({S(a, 0.62f, 0.2f, 0.32f, 0.5f, 0.065f), S(a, 0.62f, 0.8f, 0.32f, 0.5f, 0.065f)}); }},
    {"Hint",
     [](At a) {
       return Without(U({C(a, 0.5f, 0.6f, 0.26f), B(a, 0.5f, 0.3f, 0.13f, 0.08f), S(a, 0.4f, 0.14f, 0.6f, 0.14f, 0.04f)}),
                      S(a, 0.5f, 0.42f, 0.5f, 0.62f, 0.035f));
     }},
    {"Key",
     [](At a) {
       return U({R(a, 0.3f, 0.66f, 0.17f, 0.065f), S(a, 0.42f, 0.54f, 0.84f, 0.14f, 0.06f),
                 S(a, 0.7f, 0.28f, 0.8f, 0.38f, 0.05f), S(a, 0.6f, 0.38f, 0.68f, 0.46f, 0.05f)});
     }},
    {"Close",
     [](At a) { return U({S(a, 0.26f, 0.26f, 0.74f, 0.74f, 0.09f), S(a, 0.26f, 0.74f, 0.74f, 0.26f, 0.09f)}); }},
    {"Bat",
     [](At a) {
       return U({C(a, 0.5f, 0.5f, 0.12f), C(a, 0.5f, 0.64f, 0.085f),
                 P(a, {{0.42f, 0.74f}, {0.45f, 0.86f}, {0.48f, 0.7f}}),
                 P(a, {{0.58f, 0.74f}, {0.55f, 0.86f}, {0.52f, 0.7f}}), BatWing(a), BatWing(Mirror(a))});
     }},
    {"Castle",
     [](At a) {
       float d = U({B(a, 0.5f, 0.3f, 0.34f, 0.2f), B(a, 0.5f, 0.56f, 0.12f, 0.2f),
                    P(a, {{0.34f, 0.74f}, {0.66f, 0.74f}, {0.5f, 0.94f}})});
       for (float x : {0.23f, 0.77f}) {
         d = U({d, B(a, x, 0.55f, 0.07f, 0.07f), P(a, {{x - 0.11f, 0.6f}, {x + 0.11f, 0.6f}, {x, 0.76f}})});
       }
       // The arch and the box below it overlap at v = 0.27, and the box goes down to 0.09, just
       // under the wall's base at 0.1, so the gateway is open at the bottom.
       return Without(d, U({C(a, 0.5f, 0.27f, 0.08f), B(a, 0.5f, 0.18f, 0.08f, 0.09f)}));
     }},
    {"Wrench",
     [](At a) {
       return U({S(a, 0.26f, 0.26f, 0.66f, 0.66f, 0.07f),
                 Without(C(a, 0.72f, 0.72f, 0.18f), S(a, 0.74f, 0.74f, 0.95f, 0.95f, 0.07f))});
     }},
    {"Slot",
     [](At a) {
       return U({R(a, 0.5f, 0.5f, 0.36f, 0.06f), S(a, 0.5f, 0.32f, 0.5f, 0.68f, 0.065f),
                 S(a, 0.32f, 0.5f, 0.68f, 0.5f, 0.065f)});
     }},
    {"Gear",
     [](At a) {
       static const auto inner = Ring<8>(0, 45, [](int) { return 0.32f; });
       static const auto outer = Ring<8>(0, 45, [](int) { return 0.4f; });
       float d = R(a, 0.5f, 0.5f, 0.24f, 0.09f);
       // Teeth start at radius 0.32, inside the rim's outer edge of 0.33, so no seam shows between
       // tooth and rim.
       for (int j = 0; j < 8; ++j) d = std::min(d, TexArt::Seg(a.p(), inner[j], outer[j], 0.055f));
       return d;
     }},
    {"Candle",
     [](At a) {
       return U({C(a, 0.5f, 0.74f, 0.08f), P(a, {{0.43f, 0.76f}, {0.5f, 0.94f}, {0.57f, 0.76f}}),
                 B(a, 0.5f, 0.36f, 0.13f, 0.26f)});
     }},
};

IconFn IconOf(std::string_view name) {
  for (const IconEntry& e : Icons) {
    if (e.name == name) return e.sdf;
  }
  return [](At a) { return C(a, 0.5f, 0.5f, 0.3f); };
}

// The shared rounded square: 128 texels with 40-texel corners.
float RoundSdf(float u, float v) { return TexArt::BoxSdf(128 * u, 128 * v, 128, 128, 40); }

constexpr Color WhiteAlpha(float a) { return {1, 1, 1, a}; }

// Scales the colour channels and leaves alpha alone; k = 0.35 keeps 65 percent of each.
Color Darken(Color c, float k) { return {c.r * (1 - k), c.g * (1 - k), c.b * (1 - k), c.a}; }

}  // namespace

// Must stay below the Icons table in this source, so that the table is initialised before its
// names are copied.
const std::array<std::string_view, 32> TexArt::IconNames = [] {
  std::array<std::string_view, 32> names;
  for (size_t i = 0; i < names.size(); ++i) names[i] = Icons[i].name;
  return names;
}();

float TexArt::Circle(Vector2 p, Vector2 c, float r) { return (p - c).Magnitude() - r; }

// A stroke with round ends and half-width r; when a equals b it becomes a circle.
float TexArt::Seg(Vector2 p, Vector2 a, Vector2 b, float r) {
  const Vector2 e = b - a, w = p - a;
  const float len2 = e.SqrMagnitude();
  const float t = len2 > 0 ? std::clamp((w.x * e.x + w.y * e.y) / len2, 0.f, 1.f) : 0.f;
  return (w - e * t).Magnitude() - r;
}

float TexArt::Poly(Vector2 p, const std::vector<Vector2>& v) {
  return v.empty() ? 1e30f : PolyDist(p, v.data(), v.size());
}

// The box runs from (0, 0) to (w, h), and qx, qy measure how far the point lies beyond the inner
// rectangle left after taking r off each side. For 128 x 128 with r = 40, the middle of a side
// gives q = (40, -24) and distance 0, while the corner gives (40, 40), hence 56.57 - 40 = 16.57,
// outside the rounding.
float TexArt::BoxSdf(float px, float py, float w, float h, float r) {
  const float qx = std::fabs(px - w / 2) - w / 2 + r;
  const float qy = std::fabs(py - h / 2) - h / 2 + r;
  const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
  return std::min(std::max(qx, qy), 0.f) + outside - r;
}

float TexArt::IconSdf(std::string_view name, float u, float v) { return IconOf(name)({u, v}); }

// Fully opaque at d = -1/128, half at the edge and clear at 1/128, so the ramp reaches one texel
// to either side.
float TexArt::IconAlpha(float d) { return Clamp01(0.5f - 64 * d); }

// The cast truncates, so adding 0.5 does the rounding: 0.5 becomes 127.5, then 128. Values outside
// 0..1 are clamped first, so nothing wraps.
uint8_t TexArt::Byte(float channel) {
  // Nearest, halves up: lround for the non-negative range, without its cost per channel.
  return static_cast<uint8_t>(static_cast<double>(Clamp01(channel) * 255.f) + 0.5);
}

// Nine characters hold the eight digits and the terminator. Colours that round to the same bytes
// get the same key, and so the same texture in a cache.
std::string TexArt::Key(Color c) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  return text;
}

// Calls the colour function once per texel, in the order the bytes are stored. The size is widened
// to size_t before multiplying so a large recipe can't overflow int.
TexImage TexArt::Paint(const TexRecipe& recipe) {
  TexImage image{recipe.width, recipe.height, {}};
  image.rgba.resize(static_cast<size_t>(recipe.width) * recipe.height * 4);
  uint8_t* out = image.rgba.data();
  for (int i = 0; i < recipe.height; ++i) {
    const float v = (i + 0.5f) / recipe.height;
    for (int j = 0; j < recipe.width; ++j) {
      const Color c = recipe.paint((j + 0.5f) / recipe.width, v);
      *out++ = Byte(c.r);
      *out++ = Byte(c.g);
      *out++ = Byte(c.b);
      *out++ = Byte(c.a);
    }
  }
  return image;
}

TexRecipe TexArt::Dot() {
  return {"dot", 64, 64, 0, 0, [](float u, float v) {
            const float a = Clamp01(1 - 2 * std::hypot(u - 0.5f, v - 0.5f));
            return WhiteAlpha(a * a);
          }};
}

TexRecipe TexArt::White() {
  return {"white", 4, 4, 0, 0, [](float, float) { return Color::White(); }};
}

TexRecipe TexArt::Confetti() {
  return {"confetti", 16, 32, 0, 0, [](float, float) { return Color::White(); }};
}

// The ramp lies wholly inside the circle, reaching zero at radius 0.5, so the disc isn't clipped
// where it touches the texture's sides.
TexRecipe TexArt::Disc() {
  return {"disc", 128, 128, 0, 0, [](float u, float v) {
            return WhiteAlpha(Clamp01((0.5f - std::hypot(u - 0.5f, v - 0.5f)) * 128));
          }};
}

// RoundSdf is in texels, so this ramp is one texel wide. The border of 42 clears the 40-texel
// corners, which keeps curved texels out of the stretched parts of the nine-slice.
TexRecipe TexArt::Round() {
  return {"round", 128, 128, 100, 42, [](float u, float v) { return WhiteAlpha(Clamp01(0.5f - RoundSdf(u, v))); }};
}

TexRecipe TexArt::RoundRim() {
  return {"roundrim", 128, 128, 100, 42, [](float u, float v) {
            const float d = RoundSdf(u, v);
            // The second factor fades the inside out between d = -6.5 and -7.5, leaving a rim
            // about 7 texels thick.
            return WhiteAlpha(Clamp01(0.5f - d) * Clamp01(d + 7.5f));
          }};
}

TexRecipe TexArt::RoundGradient(Color top, Color bottom) {
  return {"rgrad_" + Key(top) + Key(bottom), 128, 128, 100, 42, [top, bottom](float u, float v) {
            const float x = Clamp01((v - 0.15f) / 0.7f);
            // Smoothstep: flat at both ends, so no line shows where the blend starts at v = 0.15
            // or stops at 0.85. At v = 0.325, x is 0.25 and s about 0.156.
            const float s = 3 * x * x - 2 * x * x * x;
            Color c = Color::Lerp(bottom, top, s);
            c.a *= Clamp01(0.5f - RoundSdf(u, v));
            return c;
          }};
}

TexRecipe TexArt::Gradient(std::string_view key, Color top, Color bottom) {
  return {"grad_" + std::string(key), 4, 128, 0, 0,
          [top, bottom](float, float v) { return Color::Lerp(bottom, top, Clamp01(v)); }};
}

// The texture key is only the prefix and the two colours, so each prefix must stand for one fixed
// outline, size and ow; another polygon under the same prefix would get the first one's cached
// texture.
TexRecipe TexArt::Shape(std::string_view key, float w, float h, std::vector<Vector2> pts, Color fill, Color outline,
                        float ow) {
  const int width = static_cast<int>(std::ceil(2 * w)), height = static_cast<int>(std::ceil(2 * h));
  return {std::string(key) + Key(fill) + Key(outline), width, height, 0, 0,
          [w, h, pts = std::move(pts), fill, outline, ow](float u, float v) {
            const float d = PolyDist({w * u, h * v}, pts.data(), pts.size());
            // Outside texels keep the outline's colour, so bilinear filtering leaves no dark fringe.
            if (d > 0.5f) return outline.WithAlpha(0);
            // The outline lies inside the polygon's edge: with ow = 5, d = -3 takes the outline
            // colour and d = -6 the fill. Opacity falls over d = -0.5 to 0.5, two texels.
            return (d > -ow ? outline : fill).WithAlpha(Clamp01(0.5f - d));
          }};
}

// The fifth point, (30, 42), pulls the left side inward to make the notch. The 2.5-unit margin
// leaves room for the soft edge.
TexRecipe TexArt::RibbonEnd(Color fill, Color outline) {
  return Shape("rend_", 80, 84, {{2.5f, 81.5f}, {77.5f, 81.5f}, {77.5f, 2.5f}, {2.5f, 2.5f}, {30, 42}}, fill, outline, 5);
}

TexRecipe TexArt::RibbonFold(Color fill, Color outline) {
  return Shape("rfold_", 24, 22, {{0.5f, 21.5f}, {23.5f, 21.5f}, {23.5f, 0.5f}}, fill, outline, 2.5f);
}

TexRecipe TexArt::DoorArch(Color wood, Color frame) {
  return {"door_" + Key(wood) + Key(frame), 160, 200, 0, 0, [wood, frame](float u, float v) {
            // Scales v by the 200:160 aspect so y and u share one unit and circles stay round; y
            // runs from 0 to 1.25.
            const float y = 1.25f * v;
            const float body = std::max(std::fabs(u - 0.5f) - 0.42f, std::fabs(y - 0.36f) - 0.34f);
            // The arch has the body's half-width, 0.42, so the sides meet at y = 0.7. Taking the
            // minimum matters inside too: just under the seam the body alone is near zero and
            // would paint a frame band across the door, but the circle is far below zero there.
            const float a = std::max(std::min(body, Circle({u, y}, {0.5f, 0.7f}, 0.42f)), 0.02f - y);
            if (a > 0.004f) return frame.WithAlpha(0);
            Color c;
            if (a > -0.07f) {
              c = frame;
            } else {
              // Later tests win: planks first, then the cross bands over the seams, then the ring
              // on top.
              c = wood;
              // Five planks across the full width; the dark seam covers the first and last 4
              // percent of each, so about 2.6 texels where two meet.
              if (std::fabs(Clamp01(Frac(5 * u)) - 0.5f) > 0.46f) c = Darken(wood, 0.35f);
              if (std::fabs(y - 0.3f) < 0.025f || std::fabs(y - 0.7f) < 0.025f) c = Darken(frame, 0.2f);
              if (std::fabs(Circle({u, y}, {0.66f, 0.46f}, 0.05f)) - 0.012f < 0) c = frame;
            }
            return c.WithAlpha(Clamp01((0.004f - a) * 250));
          }};
}

// The lookup happens once here, not per texel. An unknown name still goes into the key, so each
// such name gets a texture of its own, all showing the fallback disc.
TexRecipe TexArt::Icon(std::string_view name) {
  const IconFn sdf = IconOf(name);
  return {"icon_" + std::string(name), 128, 128, 0, 0,
          [sdf](float u, float v) { return WhiteAlpha(IconAlpha(sdf({u, v}))); }};
}
