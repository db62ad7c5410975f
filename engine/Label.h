#pragma once
// Text label: font, size, colour, alignment, word wrap, overflow (allowed, ellipsis, truncate),
// auto-size between fontSizeMin and fontSizeMax, margins, bold/italic, character and line
// spacing (both in hundredths of the font size), rich-text tags (<i>, <b>, <size=70%>,
// <size=40>, <color=#RRGGBB[AA]> and their closing tags; other tags show as text), an outline
// and a hard drop shadow from the material, a vertical colour gradient, preferred sizes, and a
// visible character count for typewriters.
//
// Material units follow signed-distance-field text: widths, dilations and the shadow offset are
// 0..1 of the field's spread. TextMaterial::StrokeScale maps them to canvas units: a value v
// becomes v × font size × StrokeScale. The face is the filled glyph grown by faceDilate, the
// outline a band outlineWidth wide around the face, the shadow the face grown by underlayDilate
// (at least as large as the outline) and moved by underlayOffset.
//
// The label is laid out and rasterised into its own texture when something it shows changed;
// alpha changes (colour alpha, groups) only re-tint it.

#include <memory>
#include <string>
#include <vector>

#include "engine/Font.h"
#include "engine/Graphic.h"
#include "engine/Texture.h"

struct TextMaterial {
  std::string name;
  float faceDilate = 0;
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0;
  bool underlay = false;
  Color underlayColor{0, 0, 0, 0.5f};
  Vector2 underlayOffset{0, 0};
  float underlayDilate = 0;
  float underlaySoftness = 0;  // kept; shadows are always hard
  bool operator==(const TextMaterial&) const = default;

  static inline float StrokeScale = 0.2f;
};

class Label : public Graphic {
 public:
  enum class Align { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
  enum class Overflow { Overflow, Ellipsis, Truncate };

  Label() { raycastTarget = false; }

  std::string text;
  std::shared_ptr<Font> font;  // null: Font::Default()
  float fontSize = 36;
  bool autoSize = false;
  float fontSizeMin = 18, fontSizeMax = 72;
  Align alignment = Align::TopLeft;
  bool wordWrap = true;
  Overflow overflow = Overflow::Overflow;
  float marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  int fontStyle = FontStyle::Normal;
  float characterSpacing = 0;
  float lineSpacing = 0;
  bool richText = true;
  TextMaterial material;
  bool enableGradient = false;
  Color gradientTop = Color::White(), gradientBottom = Color::White();
  int maxVisibleCharacters = 99999;
  int maxVisibleLines = 0;  // 0: no limit

  void SetMargins(float left, float top, float right, float bottom) {
    marginLeft = left; marginTop = top; marginRight = right; marginBottom = bottom;
  }

  // Size the text wants unwrapped (width) / wrapped in the current width (height), margins
  // included, at fontSize (fontSizeMax when auto-sizing).
  float PreferredWidth();
  float PreferredHeight();
  // Preferred size when wrapped at most at maxWidth (margins included).
  Vector2 PreferredSize(float maxWidth, float maxHeight);

  // After layout with the current rect:
  float RenderedFontSize();
  int CharacterCount();  // characters after tags are removed, line breaks not counted
  int LineCount();
  bool IsTruncated();    // the ellipsis / truncation cut something
  // Lays the text out now (normally done when drawn).
  void ForceUpdate();

  void Populate(const DrawContext& ctx) override;

  // Size tags are held to what a frame can draw: an absolute size to at most MaxTagSize canvas
  // units, a relative one (nested ones multiplied) to at most MaxTagScale times the label's
  // size. Without the bound a hostile text asks for glyphs thousands of pixels high.
  static constexpr float MaxTagSize = 400;
  static constexpr float MaxTagScale = 4;

  // Parsed characters and placed lines; public for tests and tools.
  struct Char {
    uint32_t cp = 0;
    float relSize = 1;   // times the label's size (when absSize <= 0)
    float absSize = 0;
    Color color;         // tag colour
    bool hasColor = false;
    int style = 0;
  };
  struct Placed {
    int index;     // into chars
    float x;       // pen, canvas units from the line's start
    float size;    // font size used
  };
  struct Line {
    std::vector<Placed> glyphs;
    float width = 0, ascent = 0, descent = 0, top = 0;  // top: from the block's top, downward
  };
  struct Layout {
    std::vector<Char> chars;
    std::vector<Line> lines;
    float size = 0, height = 0, width = 0;
    bool truncated = false;
    bool fits = true;
  };
  static std::vector<Char> Parse(const std::string& text, bool rich, int baseStyle);
  const Layout& CurrentLayout() { ForceUpdate(); return layout; }

 private:
  struct Key {
    std::string text;
    const Font* font = nullptr;
    float fontSize = 0, min = 0, max = 0;
    bool autoSize = false, wrap = false, rich = false;
    Align align = Align::TopLeft;
    Overflow overflow = Overflow::Overflow;
    float ml = 0, mt = 0, mr = 0, mb = 0, cs = 0, ls = 0;
    int style = 0, maxLines = 0;
    Vector2 size;
    bool operator==(const Key&) const = default;
  };
  Font& UseFont();
  Layout Build(const std::vector<Char>& chars, float size, float width, bool wrap);
  void Relayout(Vector2 rectSize);
  void Rasterise(const DrawContext& ctx);

  Key key;
  bool laidOut = false;
  Layout layout;
  Rect lastRect;
  // Raster cache.
  std::shared_ptr<Texture> texture;
  Rect quad;  // local rect of the texture, relative to the label's rect top-left (x right, y up)
  struct RasterKey {
    Color rgb;
    TextMaterial material;
    bool gradient = false;
    Color top, bottom;
    int visible = 0;
    float scale = 0;
    uint64_t layoutStamp = 0;
    bool operator==(const RasterKey&) const = default;
  } rasterKey;
  uint64_t layoutStamp = 0;
};
