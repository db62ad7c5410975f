#include "look/Theme.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace {

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

struct Hsv {
  float h, s, v;
};

Hsv ToHsv(Color c) {
  const float max = std::max({c.r, c.g, c.b});
  const float min = std::min({c.r, c.g, c.b});
  const float delta = max - min;
  Hsv out{0, max > 0 ? delta / max : 0, max};
  if (delta > 0) {
    float h;
    if (max == c.r)
      h = (c.g - c.b) / delta;
    else if (max == c.g)
      h = 2 + (c.b - c.r) / delta;
    else
      h = 4 + (c.r - c.g) / delta;
    h /= 6;
    out.h = h < 0 ? h + 1 : h;
  }
  return out;
}


}  // namespace

bool Theme::TryHex(std::string_view hex, Color& out) {
  const size_t n = hex.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return false;
  int channels[4] = {255, 255, 255, 255};
  const bool shortForm = n <= 4;
  const size_t count = shortForm ? n : n / 2;
  for (size_t k = 0; k < count; ++k) {
    if (shortForm) {
      const int d = HexDigit(hex[k]);
      if (d < 0) return false;
      channels[k] = d * 17;
    } else {
      const int hi = HexDigit(hex[2 * k]), lo = HexDigit(hex[2 * k + 1]);
      if (hi < 0 || lo < 0) return false;
      channels[k] = hi * 16 + lo;
    }
  }
  out = {channels[0] / 255.f, channels[1] / 255.f, channels[2] / 255.f, channels[3] / 255.f};
  return true;
}

Color Theme::Hex(std::string_view hex) {
  Color c;
  if (TryHex(hex, c)) return c;
  Log::Warning("[Theme] not a colour: \"" + std::string(hex) + "\"");
  return {1, 0, 1, 1};
}

namespace {
bool Same(Color a, Color b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.01f;
}
}  // namespace

Theme::Set Theme::SetOf(Color c) {
  for (const Set* set : {&GoSet, &RubySet, &GoldSet, &CandleSet, &RoyalSet, &BlueSet, &CreamSet, &DisabledSet,
                         &PanelSet, &MidnightSet}) {
    if (Same(c, set->Base)) return *set;
  }
  if (Same(c, Plum)) return {Plum, RoyalSet.Base, Rgb("3A1663")};
  const Color light{c.r + (1 - c.r) * 0.3f, c.g + (1 - c.g) * 0.3f, c.b + (1 - c.b) * 0.3f, c.a + (1 - c.a) * 0.3f};
  const Color dark{c.r * 0.65f, c.g * 0.65f, c.b * 0.65f, c.a + (1 - c.a) * 0.35f};
  return {c, light, dark};
}

Color Theme::Legible(Color c) {
  for (const Set* set : Sets) {
    if (Same(c, set->Base)) return c;
  }
  Hsv hsv = ToHsv(c);
  hsv.v = std::clamp(hsv.v, 0.55f, 0.85f);
  if (hsv.s > 0.08f) hsv.s = std::max(hsv.s, 0.35f);
  return FromHsv(hsv.h, hsv.s, hsv.v, c.a);
}

float Theme::Luminance(Color c) {
  auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float Theme::Contrast(Color a, Color b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color Theme::LegibleOn(Color ink, std::initializer_list<Color> backgrounds, float ratio) {
  auto worst = [&](Color c) {
    float least = 21;
    for (Color bg : backgrounds) least = std::min(least, Contrast(c, bg));
    return least;
  };
  // Fine enough that the step past the ratio is not a visible jump.
  constexpr int Steps = 64;
  for (int i = 0; i <= Steps; ++i) {
    const float k = static_cast<float>(i) / Steps;
    const Color darker = Color::Lerp(ink, Color::Black(), k).WithAlpha(ink.a);
    const Color lighter = Color::Lerp(ink, Color::White(), k).WithAlpha(ink.a);
    const float dark = worst(darker), light = worst(lighter);
    if (dark >= ratio || light >= ratio) return dark >= light ? darker : lighter;
  }
  return (worst(Color::Black()) >= worst(Color::White()) ? Color::Black() : Color::White()).WithAlpha(ink.a);
}

Color Theme::FromHsv(float h, float s, float v, float alpha) {
  const float h6 = (h - std::floor(h)) * 6;
  const int sector = static_cast<int>(h6) % 6;
  const float f = h6 - std::floor(h6);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0:
      return {v, t, p, alpha};
    case 1:
      return {q, v, p, alpha};
    case 2:
      return {p, v, t, alpha};
    case 3:
      return {p, q, v, alpha};
    case 4:
      return {t, p, v, alpha};
    default:
      return {v, p, q, alpha};
  }
}
