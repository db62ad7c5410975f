#pragma once
// The game's palette and named visual metrics. Every interface colour comes from here, mostly as
// one of ten three-tone sets (base, light, dark) that buttons, ribbons and plates paint their
// faces, highlights and lips with. Constants only, plus the colour rules: SetOf (the set of any
// colour), Legible (a ribbon-safe version of any colour), LegibleOn (an ink that reads on given
// backgrounds) and Hex (parse a colour string).

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace Theme {

// Six hex digits RRGGBB as an opaque colour, at compile time (the palette's own constants).
inline constexpr Color Rgb(std::string_view hex) {
  uint32_t value = 0;
  for (char ch : hex) {
    const uint32_t digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : ch - 'a' + 10;
    value = value * 16 + digit;
  }
  return Color::FromRgb24(value);
}

struct Set {
  Color Base, Light, Dark;
  constexpr Set(Color base, Color light, Color dark) : Base(base), Light(light), Dark(dark) {}
  constexpr Set(std::string_view base, std::string_view light, std::string_view dark)
      : Base(Rgb(base)), Light(Rgb(light)), Dark(Rgb(dark)) {}
  constexpr bool operator==(const Set&) const = default;
};

inline constexpr Set MidnightSet{"2B1840", "3A2256", "1A0D29"};
inline constexpr Set PanelSet{"3D2260", "4A2A73", "2B1840"};
inline constexpr Set GoldSet{"F5C24B", "FFE08A", "B9832A"};
inline constexpr Set RubySet{"C8243C", "E8475A", "8E1328"};
inline constexpr Set CandleSet{"FF9A3C", "FFC07A", "C96A1C"};
inline constexpr Set GoSet{"5BD16A", "8BEA86", "2E9A45"};
inline constexpr Set RoyalSet{"8A3FD1", "B36CF0", "5A2394"};
inline constexpr Set BlueSet{"4FA8E8", "8FD0FF", "2A6FB0"};
inline constexpr Set CreamSet{"FFF4DC", "FFFFFF", "E8D3AE"};
inline constexpr Set DisabledSet{"8C7FA0", "B5AAC4", "5E5470"};
// In declaration order.
inline constexpr std::array<const Set*, 10> Sets{&MidnightSet, &PanelSet, &GoldSet, &RubySet,  &CandleSet,
                                                 &GoSet,       &RoyalSet, &BlueSet, &CreamSet, &DisabledSet};

inline constexpr Color Night = MidnightSet.Base;  // the camera background
inline constexpr Color NightSky = MidnightSet.Light;
inline constexpr Color NightDeep = MidnightSet.Dark;
inline constexpr Color PanelFill = PanelSet.Base;
inline constexpr Color PanelInner = PanelSet.Light;
inline constexpr Color Ruby = RubySet.Base;
inline constexpr Color RubyDeep = Rgb("5E0B1B");
inline constexpr Color Gold = GoldSet.Base;
inline constexpr Color Candle = CandleSet.Base;
inline constexpr Color Go = GoSet.Base;
inline constexpr Color Violet = RoyalSet.Base;
inline constexpr Color Plum = RoyalSet.Dark;
inline constexpr Color Frost = BlueSet.Base;
inline constexpr Color FrostLight = BlueSet.Light;
inline constexpr Color Rose = RubySet.Light;
inline constexpr Color Wax = Rgb("C2307E");
inline constexpr Color WaxDark = Rgb("7E1A50");
inline constexpr Color WaxGlaze = Rgb("F2B8D8");
inline constexpr Color Moon = Rgb("FFF3C8");
inline constexpr Color Muted = DisabledSet.Base;
inline constexpr Color Outline = Rgb("1E0F2B");  // the near-black outline of every shape
inline constexpr Color Parchment = CreamSet.Base;
inline constexpr Color ParchmentLow = CreamSet.Dark;
inline constexpr Color Ink = Outline;  // text on light plates
inline constexpr Color TextLight = Rgb("FFFFFF");
inline constexpr Color HomeSilhouette = Rgb("3A2A52");
inline constexpr Color TextMuted = Rgb("C9B8E0");
inline constexpr Color DisabledText = Rgb("E6E0EE");
inline constexpr Color TitleTop = Rgb("FFE08A");  // the gold title gradient, top to bottom
inline constexpr Color TitleMid = Rgb("F5C24B");
inline constexpr Color TitleBottom = Rgb("E0962A");

// The game board: the intake row under the sand, its checkered rows, and the wall behind the sand.
inline constexpr Color IntakeCell = Color::Lerp(Gold, TextLight, 0.55f);
inline constexpr Color BoardCell = Color::Lerp(Violet, TextLight, 0.55f);
inline constexpr Color BoardCellAlt = Color::Lerp(Violet, TextLight, 0.68f);
inline constexpr Color SandWall = Color::Lerp(Violet, TextLight, 0.75f);

// Contrast ratios that count as legible: text, and shapes (glyphs, outlines, icons). Bold display
// text this size reads at the shape ratio where no ink reaches the text ratio.
inline constexpr float LegibleText = 4.5f, LegibleShape = 3.f;

// Signed-distance-field font resources, tried in order.
inline constexpr std::array<std::string_view, 2> DisplayFontPaths{"Fonts/Lilita One SDF", "Fonts/Poetsen One SDF"};
inline constexpr std::array<std::string_view, 2> BodyFontPaths{"Fonts/Poetsen One SDF", "Fonts/Lilita One SDF"};

// Layered button (canvas units of the 1080-wide reference canvas, or factors).
inline constexpr float ButtonOutline = 5, ButtonOutlineSmall = 4, SmallButton = 110, ButtonRadiusK = 0.31f,
                       BevelHeight = 12, ButtonShadow = 8, ButtonShadowAlpha = 0.45f, LightInset = 6,
                       LightShare = 0.52f, GlossInsetX = 22, GlossInsetTop = 10, GlossHeightK = 0.16f,
                       GlossAlpha = 0.35f, GlossDotK = 0.12f, GlossDotAlpha = 0.6f;
// Plates.
inline constexpr float Radius = 40, OutlineWidth = 5, FrameLine = 2, InnerGap = 18, InnerRadius = 26, PanelShadow = 12,
                       PanelShadowAlpha = 0.5f, RivetSize = 26;
// Ribbon.
inline constexpr float RibbonHeight = 100, RibbonPadX = 120, RibbonMinWidth = 420, RibbonTopBar = 12,
                       RibbonBottomBar = 10, RibbonTailW = 80, RibbonTailH = 84, RibbonNotch = 30, RibbonFoldW = 24,
                       RibbonFoldH = 22, RibbonFont = 56;
// Coin pill.
inline constexpr float CoinPillW = 260, CoinPillH = 80, CoinIcon = 92, CoinFont = 44;
// Display text (outline, dilation and shadow in text-material units).
inline constexpr float TitleOutline = 0.28f, TitleDilate = 0.1f, LabelOutline = 0.24f, ShadowOffsetY = -0.6f,
                       ShadowSoftness = 0, ShadowAlpha = 0.7f, SizeTitle = 96, SizeButton = 58, SizeBody = 50,
                       CharSpacing = 2;
// Press feedback (seconds and scale factors).
inline constexpr float PressDrop = 10, PressScale = 0.97f, PressDown = 0.08f, PressUp = 0.12f, PressOver = 1.03f,
                       BreathScale = 1.04f, BreathTime = 1.2f;
// Dialogs.
inline constexpr float PopupFrom = 0.6f, PopupTime = 0.32f, PopupOvershoot = 1.6f, PopupCloseScale = 0.85f,
                       PopupCloseTime = 0.15f, DimAlpha = 0.6f, DimTime = 0.15f;
// Effects.
inline constexpr float CoinFlyTime = 0.7f, CoinFlyMax = 12, ShakeTime = 0.4f, ShakeStrength = 26, AmbientEvery = 0.45f;
inline constexpr std::string_view AmbientKind = "motes";

// Names of optional sprite resources under "Art/"; each user has a generated fallback.
namespace ArtKeys {
inline constexpr std::string_view Background = "bg", BackgroundHome = "bg_home", Logo = "logo", Coin = "coin",
                                  Mascot = "pip", Mote = "fx_mote", Bat = "fx_bat",
                                  RoomPrefix = "room_",  // followed by a room id
    Plaque = "plaque", WaxSeal = "wax_seal", SceneStorm = "scene_storm", SceneGate = "scene_gate",
                                  SceneHall = "scene_hall";
}  // namespace ArtKeys

// "#" + hex read as an HTML colour: RGB, RGBA, RRGGBB or RRGGBBAA hex digits (the short forms
// repeat each digit). False for anything else, leaving `out` alone.
bool TryHex(std::string_view hex, Color& out);
// As TryHex; a malformed string logs a warning and gives opaque magenta, so it shows.
Color Hex(std::string_view hex);
// The three-tone set of c: a palette set whose base it matches, the plum set, or one derived
// from c (30 % toward white, 35 % toward black).
Set SetOf(Color c);
// c itself when it is a set's base, else c with its value held to 0.55..0.85 and a coloured
// hue's saturation raised to at least 0.35, so white ribbon text stays readable on it.
Color Legible(Color c);
// Relative luminance of c (0 black .. 1 white) and the contrast ratio of two colours (1 .. 21),
// as the web's accessibility rules measure them; alpha is ignored.
float Luminance(Color c);
float Contrast(Color a, Color b);
// `ink` when it contrasts with each of `backgrounds` by at least `ratio`; else the ink moved the
// least way toward black or white that does; else, when no mix reaches it, black or white,
// whichever contrasts more with its worst background. Keeps the ink's alpha.
Color LegibleOn(Color ink, std::initializer_list<Color> backgrounds, float ratio);
// Hue (wrapped into 0..1), saturation and value in 0..1 to a colour.
Color FromHsv(float h, float s, float v, float alpha = 1);

}  // namespace Theme
