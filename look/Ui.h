#pragma once
// The interface construction kit: static builders every screen and dialog uses, on the engine's
// canvas — named nodes placed by anchor, pivot, position and size; images of the generated
// sprites; text labels; and the composite widgets with the game's fixed look (the layered candy
// button, the gold-framed plate, the dark plate, the ribbon banner, the coin pill, star rows,
// vertical scroll areas). There is no layout engine: callers place what they build. Fonts, art
// look-ups (misses included) and text materials are cached for the life of the process.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Component.h"
#include "engine/Font.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Texture.h"

class Button;

class Ui {
 public:
  using SpritePtr = std::shared_ptr<Sprite>;
  using FontPtr = std::shared_ptr<::Font>;
  using Align = ::Label::Align;

  static constexpr float SizeBody = 50;

  // Node helpers.
  // A new interface node called `name` under `parent` (layer 5).
  static Node* Rect(std::string name, Node* parent);
  // Anchors min = max = anchor, pivot at the centre, anchored position pos; returns c.
  template <class T> static T* At(T* c, Vector2 anchor, Vector2 pos) {
    AtNode(NodeOf(c), anchor, pos);
    return c;
  }
  template <class T> static T* Place(T* c, Vector2 anchor, Vector2 pos, Vector2 size) {
    NodeOf(At(c, anchor, pos))->sizeDelta = size;
    return c;
  }
  // Anchors (0, 0)-(1, 1) with `inset` on all four sides (negative insets overhang).
  template <class T> static T* Stretch(T* c, float inset = 0) {
    NodeOf(c)->Stretch(inset, inset, inset, inset);
    return c;
  }
  // The game is portrait: on a wider screen (a landscape desktop window) its safe area is the
  // centred column of the device's safe area at most this wide for its height.
  static constexpr float WidestSafeAspect = 0.75f;
  // The safe area as fractions of the screen (min and max corners); false on an empty screen.
  static bool SafeAnchors(Vector2& min, Vector2& max);
  // Anchors from the safe area as fractions of the screen, zero offsets; nothing on an empty
  // screen.
  static void FitSafeArea(Node* node);
  // A clipped "Viewport" over `area` holding "Content" (top-anchored, full width, contentHeight
  // high), which is returned; `area` scrolls it vertically.
  static Node* Scroll(Node* area, float contentHeight);

  // Images and text.
  static Image* Img(Node* parent, std::string name, SpritePtr sprite, Color colour, bool sliced = false);
  // A nine-sliced image of a 40-unit-corner sprite drawn with corners of `radius` (at least 4).
  static Image* Round(Node* parent, std::string name, SpritePtr sprite, Color colour, float radius);
  // The named icon, size x size, tinted; "Coin" shows the art "coin" untinted when it exists.
  static Image* Icon(Node* parent, std::string_view icon, float size, Color colour);
  static ::Label* Text(Node* parent, std::string value, float size, Color colour, Align align = Align::Center);
  static ::Label* Display(Node* parent, std::string value, float size, Color colour, Align align = Align::Center);
  // Centred display text with an outline; a drop shadow of alpha 0.7 when `shadow`.
  static ::Label* Outlined(Node* parent, std::string value, float size, Color colour, Color outline, float width,
                           bool shadow);
  static ::Label* Outlined(Node* parent, std::string value, float size, Color colour, Color outline, float width,
                           float shadowAlpha);
  static ::Label* Title(Node* parent, std::string value, float size, std::optional<Color> colour = std::nullopt);
  static ::Label* GoldTitle(Node* parent, std::string value, float size);
  static TextMaterial LabelMaterial(Color outline);
  // One material per font, outline colour, width and shadow alpha.
  static TextMaterial DisplayMaterial(const FontPtr& font, Color outline, float width, float shadowAlpha);
  // Comma thousands separators, no decimals, on every device language: 1,234,567.
  static std::string Num(long long v);

  // Colours.
  static Color Hex(std::string_view s);
  static Color A(Color c, float a) { return c.WithAlpha(a); }
  static Color Dark(Color c, float k);
  static Color Light(Color c, float k);

  // Sprites.
  static SpritePtr Fill();
  static SpritePtr Frame();
  static SpritePtr Glow();
  static SpritePtr White();
  // The sprite resource "Art/" + name, looked up once per name (misses too), or `fallback`.
  static SpritePtr Art(const std::string& name, SpritePtr fallback = nullptr);
  static bool HasArt(const std::string& name) { return Art(name) != nullptr; }

  // Fonts: the first of the theme's paths that loads, else the text engine's default.
  static FontPtr Font();
  static FontPtr DisplayFont();

  // Composite widgets. Each returns its root node; callers size and place it.
  static Node* Plate(Node* parent, std::string name, Color accent, float fillAlpha, bool light);
  static Node* LightPlate(Node* parent, std::string name, Color accent, float fillAlpha = 1);
  static Node* DarkPlate(Node* parent, std::string name, Color line, float alpha = 1);
  // 260 x 80; the amount label comes back through `amount`; a "+" button when onPlus is given.
  static Node* CoinPill(Node* parent, std::string name, ::Label** amount, std::function<void()> onPlus = nullptr);
  static Node* Button(Node* parent, std::string label, Color accent, std::function<void()> onClick = nullptr,
                      float fontSize = 58, bool solid = true);
  static void SetAccent(Node* button, Color accent, bool solid = true);
  static Node* Face(Node* button);
  // The first text label under the button, inactive ones included.
  static ::Label* Label(Node* button);
  static void SetEnabledLook(Node* button, bool on);
  // width <= 0: fitted to the title (at least 420).
  static Node* Ribbon(Node* parent, std::string title, Color colour, float width = 0, float fontSize = 56);
  static ::Label* RibbonText(Node* ribbon);
  static void SetRibbonColor(Node* ribbon, Color colour);
  static Node* Stars(Node* parent, int got, float size);

  // How art and fonts are loaded; empty: the engine's resource loader. Tests may swap them.
  static inline std::function<SpritePtr(const std::string& path)> LoadSprite;
  static inline std::function<FontPtr(const std::string& path)> LoadFontFile;

  // Number of art look-ups that reached the loader (misses included).
  static int ArtLoads();
  static size_t DisplayMaterialCount();
  // Forgets the cached fonts, art and materials (tests).
  static void Reset();

  // Internal helpers shared with the components.
  static Node* NodeOf(Node* n) { return n; }
  static Node* NodeOf(Component* c) { return c ? c->GetNode() : nullptr; }
  static void SetColor(Node* root, std::string_view path, Color colour);
  // Stretch with separate offsets (left, bottom, right, top).
  static void Inset(Node* n, float left, float bottom, float right, float top) { n->Stretch(left, bottom, right, top); }
  // The corner scale of a Round image: 40 / max(radius, 4).
  static float RadiusScale(float radius);

 private:
  static void AtNode(Node* n, Vector2 anchor, Vector2 pos);
  static FontPtr LoadFont(const std::string_view* paths, size_t count);
};

// Lays out and colours a layered button; re-lays it out when its size changes.
class ButtonShape : public Component {
 public:
  Color accent = Color::White();
  bool solid = true;
  bool disabled = false;
  bool ready = false;

  Color Accent() const { return accent; }
  void Init(Color accent, bool solid);
  void SetDisabled(bool on);
  void OnRectSizeChanged() override;
  // The image at a child path of the button, or null.
  Image* Part(std::string_view path) const;
  void Apply();
  void SetCol(std::string_view path, Color colour);
  void Layout();
  void SetRadius(std::string_view path, float r);
  void Inset(std::string_view path, float l, float b, float r, float t);
};

// The squash, sink and click sound of a pressed button. Tweens run on unscaled time.
class PressFeedback : public Component {
 public:
  bool Breathing = false;
  // Restarts the idle breathing of a button after a press (installed by the effects).
  static inline std::function<void(Node*)> Breathe;

  void Awake() override;
  int PointerEvents() const override;
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnPointerClick(const PointerEvent&) override;
  void OnDestroy() override;

 private:
  Node* face = nullptr;
  Vector2 faceHome;
  bool down = false;
};

// Pointer positions on a node in its own units: origin at its bottom-left corner, y up.
class TouchPad : public Component {
 public:
  std::function<void(Vector2)> Down;
  std::function<void(Vector2)> Drag;
  std::function<void()> Up;

  int PointerEvents() const override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
};
