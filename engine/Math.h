/*
 * Supplies the arithmetic that layout and drawing share, as plain values without hidden state.
 * Positions are vectors, areas are rects stored as a minimum corner plus a size, and Matrix2D
 * carries points from one node's space to another. Matrices compose from right to left, so a
 * parent's matrix stands on the left of its child's. Most operations here do no range checks:
 * interpolation factors may leave 0..1 and extrapolate, and sizes may turn negative.
 */
#pragma once
// Small value types of the interface canvas: 2D/3D vectors, RGBA colours, axis-aligned rects and
// the 2D affine matrix that places a node in its parent.

#include <algorithm>
#include <cmath>
#include <cstdint>

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float k) const { return {x * k, y * k}; }
  constexpr Vector2 operator/(float k) const { return {x / k, y / k}; }
  constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vector2&) const = default;
  // Component-wise product.
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
  float Magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrMagnitude() const { return x * x + y * y; }
  Vector2 Normalized() const {
    const float m = Magnitude();
    // Vectors shorter than 0.00001 become zero, which avoids dividing by nothing; callers must
    // expect a result that is not of unit length.
    return m > 1e-5f ? *this / m : Vector2{};
  }
};
constexpr Vector2 operator*(float k, Vector2 v) { return v * k; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Not explicit, so a Vector2 can be passed wherever a Vector3 is expected, with z set to 0.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vector2 xy() const { return {x, y}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator*(float k) const { return {x * k, y * k, z * k}; }
  constexpr Vector3 operator/(float k) const { return {x / k, y / k, z / k}; }
  constexpr bool operator==(const Vector3&) const = default;
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
};

// Linear RGBA in 0..1 (values are not clamped until drawn).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  // Multiplies alpha along with the colour channels, so tinting with a half-transparent colour
  // also halves the opacity.
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  static constexpr Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // From 0xRRGGBB / 0xRRGGBBAA bytes.
  static constexpr Color FromRgb24(uint32_t rgb, float alpha = 1) {
    // Reads only the low 24 bits; opacity comes from the alpha parameter. For example, 0xFF8000
    // gives r = 1, g = 128/255 (about 0.502) and b = 0.
    return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, alpha};
  }
};

// Axis-aligned rectangle: x, y is the minimum corner (bottom-left in canvas space).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  // All four edges count as inside, so a point on the border shared by two touching rects lies in
  // both.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  constexpr bool operator==(const Rect&) const = default;
  // The corners are not sorted: a must be the minimum, otherwise width or height comes out
  // negative.
  static Rect MinMax(Vector2 a, Vector2 b) { return {a.x, a.y, b.x - a.x, b.y - a.y}; }
  // Overlap of two rects; empty (zero size) when they do not meet.
  static Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Spans 0..10 and 6..20 give x = 6 and width 4. For 0..10 and 15..20 the difference is 10 - 15
    // = -5, which is raised to 0, while x stays at 15.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
  }
};

// p' = (a c; b d) p + (tx, ty).
struct Matrix2D {
  // The defaults form the identity. (a, b) is where the x axis lands and (c, d) where the y axis
  // lands.
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  constexpr Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Leaves out the translation, as suits directions and distances rather than positions.
  constexpr Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // The product applies o first and then this matrix, so parentWorld * childLocal takes a child's
  // point to the world.
  constexpr Matrix2D operator*(const Matrix2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Matrix2D Inverse() const {
    const float det = a * d - b * c;
    // A node scaled to zero has no inverse. The all-zero matrix sends every point to the origin
    // instead of producing infinities.
    if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone through the inverted linear part. With scale 2 and tx = 10, ia is
    // 0.5 and the new tx is -5, so 14 maps back to 2.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  // Translate, then rotate (degrees, counter-clockwise), then scale: T * R * S.
  static Matrix2D TRS(Vector2 t, float degrees, Vector2 s) {
    const float rad = degrees * 3.14159265358979f / 180.f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    // Scale acts along the node's own axes before rotation. With 90 degrees and scale (2, 1), the
    // point (1, 0) goes to (0, 2), then t is added.
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
  }
};

namespace Mathf {
constexpr float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace Mathf
