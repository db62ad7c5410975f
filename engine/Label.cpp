/*
 * Turns tagged text into styled characters, breaks them into lines, and paints the result into one
 * texture drawn as a single quad. Parse feeds Build, which Relayout calls once or, for auto size,
 * repeatedly before cutting overflow; Rasterise then reads the stored layout and Populate draws.
 * Two caches guard the costly steps: a layout key, and a raster key that includes layoutStamp,
 * which each new layout increases. Glyphs refer to characters by index, so a layout must keep the
 * character list it was built from.
 */
#include "engine/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "engine/Node.h"

namespace {

constexpr uint32_t Ellipsis = 0x2026;
// A width from here up means no wrapping in PreferredSize; callers without a limit pass twice this
// value.
constexpr float Unlimited = 1e7f;
constexpr int MaxRaster = 8192;  // pixels per side

// Accepts six digits, or eight with alpha last: FF000080 gives red with alpha 128/255, about 0.5.
// On failure the output colour is left untouched.
bool ParseHexColor(std::string_view hex, Color& out) {
  if (hex.size() != 6 && hex.size() != 8) return false;
  uint32_t v = 0;
  for (char c : hex) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  if (hex.size() == 6) out = Color::FromRgb24(v);
  else out = Color::FromRgb24(v >> 8, (v & 255) / 255.f);
  return true;
}

}  // namespace

// Open tags act as stacks for size and colour and as counters for italic and bold, so nested tags
// restore the outer state when closed. Surplus closing tags do nothing. A tag that is not
// understood stays in the output as ordinary text.
std::vector<Label::Char> Label::Parse(const std::string& text, bool rich, int baseStyle) {
  std::vector<Char> out;
  const std::vector<uint32_t> cps = Utf8::Decode(text);
  std::vector<std::pair<float, float>> sizes;  // (rel, abs)
  std::vector<Color> colors;
  int italic = 0, bold = 0;
  auto current = [&](uint32_t cp) {
    Char c;
    c.cp = cp;
    if (!sizes.empty()) { c.relSize = sizes.back().first; c.absSize = sizes.back().second; }
    if (!colors.empty()) { c.color = colors.back(); c.hasColor = true; }
    c.style = baseStyle | (italic > 0 ? FontStyle::Italic : 0) | (bold > 0 ? FontStyle::Bold : 0);
    return c;
  };
  for (size_t i = 0; i < cps.size(); ++i) {
    if (rich && cps[i] == '<') {
      size_t j = i + 1;
      while (j < cps.size() && cps[j] != '>' && cps[j] != '<' && j - i < 64) ++j;
      if (j < cps.size() && cps[j] == '>') {
        std::string tag;
        for (size_t k = i + 1; k < j; ++k) Utf8::Append(tag, cps[k]);
        bool known = true;
        if (tag == "i") ++italic;
        else if (tag == "/i") italic = std::max(0, italic - 1);
        else if (tag == "b") ++bold;
        else if (tag == "/b") bold = std::max(0, bold - 1);
        else if (tag == "/size") { if (!sizes.empty()) sizes.pop_back(); }
        else if (tag == "/color") { if (!colors.empty()) colors.pop_back(); }
        else if (tag.rfind("size=", 0) == 0) {
          std::string v = tag.substr(5);
          char* end = nullptr;
          const float num = std::strtof(v.c_str(), &end);
          // A percentage multiplies the enclosing size: 50% inside 200% gives a relative 1, and
          // 50% inside an absolute 40 gives an absolute 20, before clamping. An absolute of 0
          // means none is set, and Build then uses the relative value.
          const float parentRel = sizes.empty() ? 1 : sizes.back().first;
          const float parentAbs = sizes.empty() ? 0 : sizes.back().second;
          auto absolute = [](float size) { return std::clamp(size, 0.f, MaxTagSize); };
          // strtof accepts inf and nan, and huge numbers overflow to infinity; clamp would let a
          // NaN through into the layout.
          if (!std::isfinite(num)) known = false;
          else if (end && *end == '%')
            sizes.push_back({std::clamp(parentRel * num / 100.f, 0.f, MaxTagScale),
                             parentAbs > 0 ? absolute(parentAbs * num / 100.f) : 0});
          else if (end && *end == 0 && end != v.c_str()) sizes.push_back({1, absolute(num)});
          else known = false;
        } else if (tag.rfind("color=", 0) == 0) {
          std::string v = tag.substr(6);
          if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
          Color c;
          if (!v.empty() && v[0] == '#' && ParseHexColor(std::string_view(v).substr(1), c)) colors.push_back(c);
          else known = false;
        } else {
          known = false;
        }
        if (known) {
          // Jumps to the closing >, and the loop's increment then steps past it.
          i = j;
          continue;
        }
      }
    }
    // Dropped so that a CR LF pair makes one line break.
    if (cps[i] == '\r') continue;
    out.push_back(current(cps[i]));
  }
  return out;
}

// The fallback is created on first need and then shared by the labels that have no font of their
// own.
Font& Label::UseFont() {
  if (font) return *font;
  static std::shared_ptr<Font> fallback = Font::Default();
  return *fallback;
}

// Places glyphs greedily from left to right, with x measured from the start of each line and tops
// measured down from the first line. Sizes are in canvas units. The returned layout has no
// character list yet; Relayout attaches it.
Label::Layout Label::Build(const std::vector<Char>& chars, float size, float width, bool wrap) {
  Font& f = UseFont();
  Layout out;
  out.size = size;
  const float spacing = characterSpacing * 0.01f * size;
  Line line;
  int lastBreak = -1;  // index into line.glyphs of the first glyph after the last space
  // Closes a line. Ascent and descent start from the base size, so an empty line still has height,
  // and larger glyphs raise them. Spaces are skipped in the width, so trailing ones do not shift
  // centred or right-aligned text.
  auto finish = [&](Line& l) {
    l.width = 0;
    l.ascent = f.Ascent() * size;
    l.descent = f.Descent() * size;
    for (const auto& g : l.glyphs) {
      const uint32_t cp = chars[g.index].cp;
      l.ascent = std::max(l.ascent, f.Ascent() * g.size);
      l.descent = std::max(l.descent, f.Descent() * g.size);
      if (cp == ' ') continue;
      l.width = std::max(l.width, g.x + f.Advance(cp, chars[g.index].style) * g.size);
    }
    out.lines.push_back(std::move(l));
    l = Line{};
  };
  float pen = 0;
  uint32_t prev = 0;
  for (int i = 0; i < static_cast<int>(chars.size()); ++i) {
    const Char& c = chars[i];
    if (c.cp == '\n') {
      finish(line);
      pen = 0;
      prev = 0;
      lastBreak = -1;
      continue;
    }
    const float s = c.absSize > 0 ? c.absSize : c.relSize * size;
    if (prev) pen += f.Kerning(prev, c.cp) * s;
    const float adv = f.Advance(c.cp, c.style) * s;
    // A space never starts a new line, and an empty line takes its first glyph whatever its width,
    // so the loop always advances. The 0.01 absorbs rounding error.
    if (wrap && c.cp != ' ' && !line.glyphs.empty() && pen + adv > width + 0.01f) {
      // Wrap: at the last space when there is one, else before this character.
      Line next;
      if (lastBreak > 0 && lastBreak < static_cast<int>(line.glyphs.size())) {
        // The part after the last space moves down and is shifted to start at 0. If d overflows in
        // "ab cd" and c sits at x = 30, c moves to x = 0 and the pen drops by 30, ready for d.
        const float shift = line.glyphs[lastBreak].x;
        next.glyphs.assign(line.glyphs.begin() + lastBreak, line.glyphs.end());
        for (auto& g : next.glyphs) g.x -= shift;
        line.glyphs.resize(lastBreak);
        pen -= shift;
      } else {
        out.fits = false;  // a word wider than the box
        pen = 0;
      }
      while (!line.glyphs.empty() && chars[line.glyphs.back().index].cp == ' ') line.glyphs.pop_back();
      finish(line);
      line = std::move(next);
      lastBreak = -1;
    }
    line.glyphs.push_back({i, pen, s});
    pen += adv + spacing;
    prev = c.cp;
    if (c.cp == ' ') lastBreak = static_cast<int>(line.glyphs.size());
  }
  finish(line);
  float top = 0;
  for (size_t i = 0; i < out.lines.size(); ++i) {
    Line& l = out.lines[i];
    if (i > 0) {
      const Line& p = out.lines[i - 1];
      float maxSize = size;
      for (const auto& g : l.glyphs) maxSize = std::max(maxSize, g.size);
      // The previous line's real height is a lower limit before spacing is added, so enlarged text
      // above is not overlapped. With a line height of 1.2, size 20 and lineSpacing 10, the step
      // is 24 + 2 = 26 when the previous line is at most 24 high.
      top += std::max(f.LineHeight() * maxSize, p.ascent + p.descent) + lineSpacing * 0.01f * size;
    }
    l.top = top;
    out.width = std::max(out.width, l.width);
  }
  out.height = out.lines.empty() ? 0 : out.lines.back().top + out.lines.back().ascent + out.lines.back().descent;
  return out;
}

// Returns at once when nothing that shapes the layout has changed. A new setting that affects
// layout must be added to this key, or changing it would leave the old layout in place.
void Label::Relayout(Vector2 rectSize) {
  Key k{text, &UseFont(), fontSize, fontSizeMin, fontSizeMax, autoSize, wordWrap, richText, alignment, overflow,
        marginLeft, marginTop, marginRight, marginBottom, characterSpacing, lineSpacing, fontStyle, maxVisibleLines,
        rectSize};
  if (laidOut && k == key) return;
  key = k;
  laidOut = true;
  ++layoutStamp;
  const float W = std::max(0.f, rectSize.x - marginLeft - marginRight);
  const float H = std::max(0.f, rectSize.y - marginTop - marginBottom);
  const auto chars = Parse(text, richText, fontStyle);
  // Fills the layout even when it returns false, which lets the caller keep the smallest size as a
  // last resort. Width is tested only without wrapping.
  auto fitsAt = [&](float s, Layout& out) {
    out = Build(chars, s, W, wordWrap);
    return out.fits && out.height <= H + 0.01f && (wordWrap || out.width <= W + 0.01f) &&
           (maxVisibleLines <= 0 || static_cast<int>(out.lines.size()) <= maxVisibleLines);
  };
  Layout best;
  if (autoSize) {
    const float lo = std::min(fontSizeMin, fontSizeMax), hi = std::max(fontSizeMin, fontSizeMax);
    if (fitsAt(hi, best)) {
    } else {
      // Bisects between a size that fits and one that does not, keeping the last layout that
      // fitted. From 10 to 40 it tries 25 first, and ten halvings leave a gap of about 0.03. If
      // even the smallest size fails, that layout is kept and the overflow rule below deals with
      // it.
      float a = lo, b = hi;  // a: fits (assumed), b: does not
      Layout trial;
      if (!fitsAt(lo, trial)) {
        best = trial;
      } else {
        best = trial;
        for (int it = 0; it < 10 && b - a > 0.05f; ++it) {
          const float m = (a + b) / 2;
          if (fitsAt(m, trial)) { a = m; best = trial; }
          else b = m;
        }
      }
    }
  } else {
    best = Build(chars, fontSize, W, wordWrap);
  }
  best.chars = chars;
  // Ellipsis / truncation: keep the lines that fit (at least one) and cut the last.
  if (overflow != Overflow::Overflow) {
    size_t keep = best.lines.size();
    while (keep > 1 && best.lines[keep - 1].top + best.lines[keep - 1].ascent + best.lines[keep - 1].descent > H + 0.01f)
      --keep;
    if (maxVisibleLines > 0) keep = std::min(keep, static_cast<size_t>(maxVisibleLines));
    const bool cutLines = keep < best.lines.size();
    if (cutLines) best.lines.resize(keep);
    Font& f = UseFont();
    for (size_t li = 0; li < best.lines.size(); ++li) {
      Line& l = best.lines[li];
      const bool last = li + 1 == best.lines.size();
      // When lines were dropped, the last kept line is cut even if it is short, to show that text
      // is missing. Other lines are touched only if they are too wide.
      if (!(last && cutLines) && l.width <= W + 0.01f) continue;
      best.truncated = true;
      if (overflow == Overflow::Truncate) {
        while (!l.glyphs.empty() && l.glyphs.back().x + f.Advance(best.chars[l.glyphs.back().index].cp, 0) * l.glyphs.back().size > W)
          l.glyphs.pop_back();
        continue;
      }
      const uint32_t dots = f.HasGlyph(Ellipsis) ? Ellipsis : '.';
      const int count = dots == Ellipsis ? 1 : 3;
      const float s = l.glyphs.empty() ? best.size : l.glyphs.back().size;
      const float dotsWidth = f.Advance(dots, 0) * s * count;
      // Removes glyphs until the dots fit, and trailing spaces too, so the dots follow a visible
      // character. With a width of 100 and dots 10 wide, a glyph ending at 95 goes and one ending
      // at 88 stays.
      while (!l.glyphs.empty()) {
        const auto& g = l.glyphs.back();
        const bool space = best.chars[g.index].cp == ' ';
        const float end = g.x + f.Advance(best.chars[g.index].cp, best.chars[g.index].style) * g.size;
        if (!space && end + dotsWidth <= W + 0.01f) break;
        l.glyphs.pop_back();
      }
      float pen = 0;
      if (!l.glyphs.empty()) {
        const auto& g = l.glyphs.back();
        pen = g.x + f.Advance(best.chars[g.index].cp, best.chars[g.index].style) * g.size;
      }
      Char dc = l.glyphs.empty() ? Char{} : best.chars[l.glyphs.back().index];
      dc.cp = dots;
      for (int d = 0; d < count; ++d) {
        // The dots are not in the source text, so they are added to the character list to give
        // their glyphs a valid index.
        best.chars.push_back(dc);
        l.glyphs.push_back({static_cast<int>(best.chars.size()) - 1, pen, s});
        pen += f.Advance(dots, 0) * s;
      }
      l.width = pen;
    }
    if (best.truncated || cutLines) {
      best.truncated = true;
      best.width = 0;
      for (auto& l : best.lines) best.width = std::max(best.width, l.width);
      best.height = best.lines.empty() ? 0 : best.lines.back().top + best.lines.back().ascent + best.lines.back().descent;
    }
  }
  layout = std::move(best);
}

// Lets size and line queries answer before the label is drawn. Without a node, the last known
// rectangle is used.
void Label::ForceUpdate() {
  if (GetNode()) lastRect = GetNode()->GetRect();
  Relayout(lastRect.size());
}

float Label::RenderedFontSize() { ForceUpdate(); return layout.size; }
int Label::LineCount() { ForceUpdate(); return static_cast<int>(layout.lines.size()); }
bool Label::IsTruncated() { ForceUpdate(); return layout.truncated; }
int Label::CharacterCount() {
  int n = 0;
  for (const auto& c : Parse(text, richText, fontStyle)) n += c.cp != '\n';
  return n;
}

// Auto size is measured at its largest font size, not the size that would fit. Margins are taken
// off before wrapping and added back, and the result is capped at the given limits.
Vector2 Label::PreferredSize(float maxWidth, float maxHeight) {
  const float size = autoSize ? std::max(fontSizeMin, fontSizeMax) : fontSize;
  const float W = std::max(0.f, maxWidth - marginLeft - marginRight);
  const auto chars = Parse(text, richText, fontStyle);
  Layout l = Build(chars, size, W, wordWrap && maxWidth < Unlimited);
  const float w = l.width + marginLeft + marginRight;
  const float h = l.height + marginTop + marginBottom;
  return {std::min(w, maxWidth), std::min(h, maxHeight)};
}

float Label::PreferredWidth() { return PreferredSize(Unlimited * 2, Unlimited * 2).x; }

float Label::PreferredHeight() {
  // Wrapped height depends on the node's current width, so the width must be settled before this
  // is asked.
  const float w = GetNode() ? GetNode()->GetRect().width : Unlimited;
  return PreferredSize(wordWrap ? w : Unlimited * 2, Unlimited * 2).y;
}

// Works in pixels with y down from the rectangle's top-left: it gathers glyph bitmaps as stamps,
// finds their common bounds, blends them and writes the texture. With nothing to show, or a result
// too large, it releases the texture, and Populate then draws nothing.
void Label::Rasterise(const DrawContext& ctx) {
  Font& f = UseFont();
  const float ps = std::max(ctx.pixelScale, 0.01f);
  const float W = std::max(0.f, lastRect.width - marginLeft - marginRight);
  const float H = std::max(0.f, lastRect.height - marginTop - marginBottom);
  // The alignment value packs column and row: 5 gives column 2 and row 1, so right-aligned and
  // vertically centred.
  const int col = static_cast<int>(alignment) % 3;
  const int row = static_cast<int>(alignment) / 3;
  const float blockTop = row == 0 ? 0 : row == 1 ? (H - layout.height) / 2 : H - layout.height;
  const float sizeRef = layout.size > 0 ? layout.size : fontSize;
  const float strokeUnit = sizeRef * TextMaterial::StrokeScale;
  const int facePx = std::max(0, static_cast<int>(std::lround(material.faceDilate * strokeUnit * ps)));
  // A visible outline reaches at least one pixel beyond the face, so it does not round away at
  // small sizes.
  const int outlinePx = material.outlineWidth > 0 && material.outlineColor.a > 0
                            ? facePx + std::max(1, static_cast<int>(std::lround(material.outlineWidth * strokeUnit * ps)))
                            : 0;
  const int shadowPx = std::max(outlinePx, facePx + static_cast<int>(std::lround(material.underlayDilate * strokeUnit * ps)));
  const Vector2 shadowOff = material.underlayOffset * (strokeUnit * ps);

  struct Stamp { std::shared_ptr<const Font::Glyph> g; float x, y; Color c; float lineTop, lineH; int layer; };
  std::vector<Stamp> stamps;
  int visible = 0;
  for (const Line& l : layout.lines) {
    const float lineX = col == 0 ? 0 : col == 1 ? (W - l.width) / 2 : W - l.width;
    const float baseline = blockTop + l.top + l.ascent;  // canvas units down from the inner top
    for (const Placed& p : l.glyphs) {
      const Char& ch = layout.chars[p.index];
      // Spaces count towards the limit because this comes before they are skipped. Passing the
      // limit leaves the count above it, which also ends the outer loop.
      if (p.index < static_cast<int>(layout.chars.size()) && visible++ >= maxVisibleCharacters) break;
      if (ch.cp == ' ') continue;
      const int px = std::max(1, static_cast<int>(std::lround(p.size * ps)));
      const float penX = (marginLeft + lineX + p.x) * ps;
      const float baseY = (marginTop + baseline) * ps;
      const float lineTop = (marginTop + blockTop + l.top) * ps;
      const float lineH = (l.ascent + l.descent) * ps;
      // The label's own alpha is left out here and applied in Populate, so fading needs no new
      // raster. A tag colour replaces the label colour and keeps its own alpha.
      Color face = ch.hasColor ? Color{ch.color.r, ch.color.g, ch.color.b, ch.color.a} : Color{color.r, color.g, color.b, 1};
      if (material.underlay && material.underlayColor.a > 0) {
        const auto g = f.RenderGlyph(ch.cp, px, ch.style, shadowPx);
        stamps.push_back({g, penX + g->offsetX + shadowOff.x, baseY - g->offsetY - shadowOff.y, material.underlayColor, 0, 0, 0});
      }
      if (outlinePx > 0) {
        const auto g = f.RenderGlyph(ch.cp, px, ch.style, outlinePx);
        stamps.push_back({g, penX + g->offsetX, baseY - g->offsetY, material.outlineColor, 0, 0, 1});
      }
      const auto g = f.RenderGlyph(ch.cp, px, ch.style, facePx);
      stamps.push_back({g, penX + g->offsetX, baseY - g->offsetY, face, lineTop, lineH, 2});
    }
    if (visible > maxVisibleCharacters) break;
  }
  // Shadows go first, then outlines, then faces, so one glyph's outline cannot cover its
  // neighbour's face. The stable sort keeps text order within a layer.
  std::stable_sort(stamps.begin(), stamps.end(), [](const Stamp& a, const Stamp& b) { return a.layer < b.layer; });
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& s : stamps) {
    if (!s.g->width) continue;
    x0 = std::min(x0, std::floor(s.x)); y0 = std::min(y0, std::floor(s.y));
    x1 = std::max(x1, std::floor(s.x) + s.g->width); y1 = std::max(y1, std::floor(s.y) + s.g->height);
  }
  if (x1 <= x0 || y1 <= y0) {
    texture.reset();
    return;
  }
  const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
  if (w > MaxRaster || h > MaxRaster) {
    // Far beyond any screen: refuse rather than allocate gigabytes.
    Log::Warning("[Engine] Label too large to draw (" + std::to_string(w) + " x " + std::to_string(h) + " px)");
    texture.reset();
    return;
  }
  // Holds colour already multiplied by alpha, four floats per pixel, top row first.
  std::vector<float> acc(static_cast<size_t>(w) * h * 4, 0.f);
  for (const auto& s : stamps) {
    const int sx = static_cast<int>(std::floor(s.x) - x0), sy = static_cast<int>(std::floor(s.y) - y0);
    for (int y = 0; y < s.g->height; ++y) {
      Color c = s.c;
      if (s.layer == 2 && enableGradient && s.lineH > 0) {
        // Samples the gradient at the pixel's centre, from 0 at the line's top to 1 at its bottom,
        // so each line runs through the whole gradient.
        const float t = Mathf::Clamp01((std::floor(s.y) + y + 0.5f - s.lineTop) / s.lineH);
        c = c * Color::Lerp(gradientTop, gradientBottom, t);
      }
      float* dst = &acc[(static_cast<size_t>(sy + y) * w + sx) * 4];
      const uint8_t* src = &s.g->alpha[static_cast<size_t>(y) * s.g->width];
      for (int x = 0; x < s.g->width; ++x, dst += 4) {
        if (!src[x]) continue;
        const float a = src[x] / 255.f * c.a;
        const float k = 1 - a;
        // Lays the new colour over what is there: alpha 0.5 over an opaque pixel gives 0.5 + 1 ×
        // 0.5 = 1.
        dst[0] = c.r * a + dst[0] * k;
        dst[1] = c.g * a + dst[1] * k;
        dst[2] = c.b * a + dst[2] * k;
        dst[3] = a + dst[3] * k;
      }
    }
  }
  if (!texture) texture = Texture::Create(w, h, FilterMode::Bilinear);
  if (texture->Width() != w || texture->Height() != h) texture->Resize(w, h);
  auto& px = texture->Pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* a = &acc[(static_cast<size_t>(y) * w + x) * 4];
      Color32& out = px[static_cast<size_t>(h - 1 - y) * w + x];  // rows count from the bottom
      if (a[3] <= 0) { out = {}; continue; }
      // Divides the alpha back out: a stored red of 0.25 at alpha 0.5 becomes 0.5. Fully clear
      // pixels were handled above, which avoids dividing by zero.
      out = Color32::From({a[0] / a[3], a[1] / a[3], a[2] / a[3], a[3]});
    }
  texture->Apply();
  // Pixel box (y down from the rect's top-left) to local units (y up from the top-left).
  quad = {x0 / ps, -(y1 / ps), w / ps, h / ps};
}

void Label::Populate(const DrawContext& ctx) {
  lastRect = ctx.rect;
  Relayout(ctx.rect.size());
  // Colour goes in with alpha 1, and position is absent, so fading or moving the label reuses the
  // texture.
  const RasterKey rk{{color.r, color.g, color.b, 1}, material, enableGradient, gradientTop, gradientBottom,
                     maxVisibleCharacters, ctx.pixelScale, layoutStamp};
  if (!(rk == rasterKey)) {
    rasterKey = rk;
    Rasterise(ctx);
  }
  if (!texture) return;
  const float a = color.a * ctx.alpha;
  if (a <= 0) return;
  ctx.list->SetState(texture, ctx.clip);
  Rect r{ctx.rect.xMin() + quad.x, ctx.rect.yMax() + quad.y, quad.width, quad.height};
  // Drawn at the raster's own scale and unrotated: land texels on pixels, so glyphs stay sharp.
  const Matrix2D& m = ctx.toWorld;
  const float ps = ctx.pixelScale;
  if (m.b == 0 && m.c == 0 && std::fabs(m.a - ps) < 1e-4f && std::fabs(m.d - ps) < 1e-4f && ps > 0) {
    // Rounds the top-left corner to a whole pixel and converts the shift back to local units: at
    // scale 2, a corner at 10.3 moves the quad by -0.15.
    const Vector2 corner = m.Apply({r.x, r.yMax()});
    r.x += (std::round(corner.x) - corner.x) / ps;
    r.y += (std::round(corner.y) - corner.y) / ps;
  }
  // White, because the colours are already in the texture; only the alpha remains to be applied.
  AddRectQuad(ctx, r, {0, 0, 1, 1}, {1, 1, 1, a});
}
