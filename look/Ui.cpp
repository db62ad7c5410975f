#include "look/Ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/EventSystem.h"
#include "engine/Resources.h"
#include "engine/RectClip.h"
#include "engine/Screen.h"
#include "engine/ScrollView.h"
#include "engine/tween/NodeTweens.h"
#include "look/Sfx.h"
#include "look/TexArt.h"
#include "look/TexGen.h"
#include "look/Theme.h"

namespace {

struct UiState {
  Ui::FontPtr font, displayFont;
  std::unordered_map<std::string, Ui::SpritePtr> art;
  std::unordered_map<std::string, TextMaterial> displayMats;
  int artLoads = 0;
};

UiState& State() {
  static UiState state;
  return state;
}

bool SameRgb(Color a, Color b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.01f;
}

std::string TwoDecimals(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

}  // namespace

// ---- Node helpers ----

Node* Ui::Rect(std::string name, Node* parent) {
  Node* n = Node::Create(std::move(name), parent);
  n->layer = 5;
  return n;
}

void Ui::AtNode(Node* n, Vector2 anchor, Vector2 pos) {
  n->anchorMin = n->anchorMax = anchor;
  n->pivot = {0.5f, 0.5f};
  n->anchoredPosition = pos;
}

bool Ui::SafeAnchors(Vector2& min, Vector2& max) {
  if (Screen::width <= 0 || Screen::height <= 0) return false;
  ::Rect safe = Screen::SafeArea();
  const float column = std::min(safe.width, WidestSafeAspect * safe.height);
  safe.x += (safe.width - column) / 2;
  safe.width = column;
  const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
  min = {safe.x / w, safe.y / h};
  max = {safe.xMax() / w, safe.yMax() / h};
  return true;
}

void Ui::FitSafeArea(Node* node) {
  Vector2 min, max;
  if (!SafeAnchors(min, max)) return;
  node->anchorMin = min;
  node->anchorMax = max;
  node->SetOffsetMin({0, 0});
  node->SetOffsetMax({0, 0});
}

Node* Ui::Scroll(Node* area, float contentHeight) {
  Node* viewport = Rect("Viewport", area);
  viewport->Stretch();
  Image* catcher = viewport->AddComponent<Image>();
  catcher->sprite = White();
  catcher->color = {1, 1, 1, 0.003f};  // almost invisible, but it catches drags
  viewport->AddComponent<RectClip>();
  Node* content = Rect("Content", viewport);
  content->anchorMin = {0, 1};
  content->anchorMax = {1, 1};
  content->pivot = {0.5f, 1};
  content->anchoredPosition = {0, 0};
  content->sizeDelta = {0, contentHeight};
  ScrollView* scroll = area->AddComponent<ScrollView>();
  scroll->viewport = viewport;
  scroll->content = content;
  scroll->horizontal = false;
  scroll->vertical = true;
  scroll->movementType = ScrollView::Movement::Elastic;
  scroll->scrollSensitivity = 40;
  return content;
}

// ---- Images and text ----

Image* Ui::Img(Node* parent, std::string name, SpritePtr sprite, Color colour, bool sliced) {
  Node* n = Rect(std::move(name), parent);
  Image* image = n->AddComponent<Image>();
  image->sprite = std::move(sprite);
  image->color = colour;
  image->type = sliced ? Image::Type::Sliced : Image::Type::Simple;
  image->raycastTarget = false;
  return image;
}

float Ui::RadiusScale(float radius) { return 40.f / std::max(radius, 4.f); }

Image* Ui::Round(Node* parent, std::string name, SpritePtr sprite, Color colour, float radius) {
  Image* image = Img(parent, std::move(name), std::move(sprite), colour, true);
  image->pixelsPerUnitMultiplier = RadiusScale(radius);
  return image;
}

Image* Ui::Icon(Node* parent, std::string_view icon, float size, Color colour) {
  SpritePtr sprite;
  if (icon == "Coin") {
    if (SpritePtr art = Art(std::string(Theme::ArtKeys::Coin))) {
      sprite = art;
      colour = Color::White();
    }
  }
  if (!sprite) sprite = TexGen::Icon(icon);
  Image* image = Img(parent, std::string(icon), sprite, colour);
  image->preserveAspect = true;
  image->GetNode()->sizeDelta = {size, size};
  return image;
}

::Label* Ui::Text(Node* parent, std::string value, float size, Color colour, Align align) {
  Node* n = Rect("Text", parent);
  ::Label* label = n->AddComponent<::Label>();
  label->font = Font();
  label->text = std::move(value);
  label->fontSize = size;
  label->color = colour;
  label->alignment = align;
  label->fontStyle = FontStyle::Normal;
  label->wordWrap = false;
  label->overflow = ::Label::Overflow::Overflow;
  label->characterSpacing = Theme::CharSpacing;
  label->raycastTarget = false;
  return label;
}

::Label* Ui::Display(Node* parent, std::string value, float size, Color colour, Align align) {
  ::Label* label = Text(parent, std::move(value), size, colour, align);
  label->font = DisplayFont();
  return label;
}

::Label* Ui::Outlined(Node* parent, std::string value, float size, Color colour, Color outline, float width,
                      bool shadow) {
  return Outlined(parent, std::move(value), size, colour, outline, width, shadow ? Theme::ShadowAlpha : 0.f);
}

::Label* Ui::Outlined(Node* parent, std::string value, float size, Color colour, Color outline, float width,
                      float shadowAlpha) {
  ::Label* label = Display(parent, std::move(value), size, colour, Align::Center);
  label->material = DisplayMaterial(label->font, outline, width, shadowAlpha);
  return label;
}

::Label* Ui::Title(Node* parent, std::string value, float size, std::optional<Color> colour) {
  return Outlined(parent, std::move(value), size, colour.value_or(Color::White()), Theme::Outline,
                  Theme::TitleOutline, true);
}

::Label* Ui::GoldTitle(Node* parent, std::string value, float size) {
  ::Label* label = Title(parent, std::move(value), size, Color::White());
  label->enableGradient = true;
  label->gradientTop = Theme::TitleTop;
  label->gradientBottom = Theme::TitleBottom;
  return label;
}

TextMaterial Ui::LabelMaterial(Color outline) { return DisplayMaterial(DisplayFont(), outline, 0.24f, 0.5f); }

TextMaterial Ui::DisplayMaterial(const FontPtr& font, Color outline, float width, float shadowAlpha) {
  const std::string key = std::to_string(font ? font->InstanceId() : 0) + TexArt::Key(outline) + TwoDecimals(width) +
                          TwoDecimals(shadowAlpha);
  auto& mats = State().displayMats;
  if (auto it = mats.find(key); it != mats.end()) return it->second;
  TextMaterial m;
  m.name = "Display " + key;
  m.outlineColor = outline;
  m.outlineWidth = width;
  m.faceDilate = Theme::TitleDilate;
  if (shadowAlpha > 0) {
    m.underlay = true;
    m.underlayColor = Theme::Outline.WithAlpha(shadowAlpha);
    m.underlayOffset = {0, Theme::ShadowOffsetY};
    m.underlayDilate = width + 0.1f;
    m.underlaySoftness = Theme::ShadowSoftness;
  }
  mats.emplace(key, m);
  return m;
}

std::string Ui::Num(long long v) {
  const bool negative = v < 0;
  // Through unsigned so the most negative value has a magnitude too.
  unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

// ---- Colours and sprites ----

Color Ui::Hex(std::string_view s) { return Theme::Hex(s); }

Color Ui::Dark(Color c, float k) {
  k = std::clamp(k, 0.f, 1.f);
  return {c.r * (1 - k), c.g * (1 - k), c.b * (1 - k), c.a};
}

Color Ui::Light(Color c, float k) {
  k = std::clamp(k, 0.f, 1.f);
  return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}

Ui::SpritePtr Ui::Fill() { return TexGen::Round(); }
Ui::SpritePtr Ui::Frame() { return TexGen::RoundRim(); }
Ui::SpritePtr Ui::Glow() { return TexGen::SpriteOf(TexGen::Dot(), 0); }
Ui::SpritePtr Ui::White() { return TexGen::SpriteOf(TexGen::White(), 0); }

Ui::SpritePtr Ui::Art(const std::string& name, SpritePtr fallback) {
  auto& art = State().art;
  auto it = art.find(name);
  if (it == art.end()) {
    ++State().artLoads;
    SpritePtr loaded = LoadSprite ? LoadSprite("Art/" + name) : Resources::LoadSprite("Art/" + name);
    it = art.emplace(name, std::move(loaded)).first;
  }
  return it->second ? it->second : fallback;
}

int Ui::ArtLoads() { return State().artLoads; }
size_t Ui::DisplayMaterialCount() { return State().displayMats.size(); }

Ui::FontPtr Ui::LoadFont(const std::string_view* paths, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const std::string path(paths[i]);
    if (FontPtr font = LoadFontFile ? LoadFontFile(path) : Resources::LoadFont(path)) return font;
  }
  return ::Font::Default();
}

Ui::FontPtr Ui::Font() {
  auto& f = State().font;
  if (!f) f = LoadFont(Theme::BodyFontPaths.data(), Theme::BodyFontPaths.size());
  return f;
}

Ui::FontPtr Ui::DisplayFont() {
  auto& f = State().displayFont;
  if (!f) f = LoadFont(Theme::DisplayFontPaths.data(), Theme::DisplayFontPaths.size());
  return f;
}

void Ui::Reset() { State() = UiState{}; }

void Ui::SetColor(Node* root, std::string_view path, Color colour) {
  Node* n = root ? (path.empty() ? root : root->Find(path)) : nullptr;
  if (!n) return;
  if (auto* g = n->GetComponent<Graphic>()) g->color = colour;
}

// ---- Plates ----

Node* Ui::Plate(Node* parent, std::string name, Color accent, float fillAlpha, bool light) {
  Node* root = Rect(std::move(name), parent);
  Image* shadow = Round(root, "Shadow", Fill(), Theme::Outline.WithAlpha(std::max(fillAlpha, 0.6f) * 0.5f), 40);
  Inset(shadow->GetNode(), 0, 0, 0, 12);
  Node* outline = Round(root, "Outline", Fill(), Theme::Outline, 40)->GetNode();
  Inset(outline, 0, 12, 0, 0);
  Stretch(Round(outline, "GoldOuter", Fill(), Theme::GoldSet.Dark, 35), 5);
  Stretch(Round(outline, "Gold", Fill(), Theme::Gold, 33), 7);
  Inset(Round(outline, "Highlight", Fill(), Theme::GoldSet.Light, 23)->GetNode(), 17, 17, 17, 14);
  Stretch(Round(outline, "GoldInner", Fill(), Theme::GoldSet.Dark, 23), 17);
  Node* fill = Stretch(Round(outline, "Fill", Fill(), (light ? Theme::Parchment : Theme::PanelFill).WithAlpha(fillAlpha), 21), 19)
                   ->GetNode();
  Node* inner = nullptr;
  if (!light) inner = Stretch(Round(fill, "Inner", Fill(), Theme::PanelInner.WithAlpha(fillAlpha), 26), 18)->GetNode();
  if (!SameRgb(accent, Theme::Gold)) {
    if (light) Stretch(Round(fill, "Rim", Frame(), accent.WithAlpha(0.5f), 21), 6);
    else Stretch(Round(inner, "Rim", Frame(), accent.WithAlpha(0.55f), 26), 0);
  }
  for (int k = 0; k < 4; ++k) {
    const Vector2 anchor{static_cast<float>(k % 2), static_cast<float>(k / 2)};
    const Vector2 pos{anchor.x == 0 ? 12.f : -12.f, anchor.y == 0 ? 12.f : -12.f};
    Image* rivet = Place(Img(outline, "Rivet", TexGen::Disc(), Theme::Outline), anchor, pos,
                         {Theme::RivetSize, Theme::RivetSize});
    Stretch(Img(rivet->GetNode(), "Head", TexGen::Disc(), Theme::Gold), 3);
    Place(Img(rivet->GetNode(), "Shine", TexGen::Disc(), Theme::GoldSet.Light), {0.5f, 0.5f}, {-3, 3}, {8, 8});
  }
  return root;
}

Node* Ui::LightPlate(Node* parent, std::string name, Color accent, float fillAlpha) {
  return Plate(parent, std::move(name), accent, fillAlpha, true);
}

Node* Ui::DarkPlate(Node* parent, std::string name, Color line, float alpha) {
  Image* outer = Round(parent, std::move(name), Fill(), Theme::Outline.WithAlpha(alpha), 40);
  Image* fill = Stretch(Round(outer->GetNode(), "Fill", TexGen::RoundGradient(Theme::NightSky, Theme::Night),
                              Color::White().WithAlpha(alpha), 35),
                        5);
  Stretch(Round(fill->GetNode(), "Rim", Frame(), line.WithAlpha(0.9f), 35), 2);
  return outer->GetNode();
}

Node* Ui::CoinPill(Node* parent, std::string name, ::Label** amount, std::function<void()> onPlus) {
  Node* root = Rect(std::move(name), parent);
  root->sizeDelta = {Theme::CoinPillW, Theme::CoinPillH};
  Image* line = Stretch(Round(root, "Line", Fill(), Theme::GoldSet.Dark, 40), 0);
  Stretch(Round(line->GetNode(), "Fill", Fill(), Theme::Outline.WithAlpha(0.75f), 37), 3);
  At(Icon(root, "Coin", Theme::CoinIcon, Theme::Gold), {0, 0.5f}, {16.56f, 0});
  ::Label* coins = Outlined(root, "", Theme::CoinFont, Color::White(), Theme::Outline, 0.2f, 0.5f);
  coins->GetNode()->name = "Coins";
  Stretch(coins);
  coins->SetMargins(57.04f, 2, onPlus ? 64.f : 20.f, 0);
  if (amount) *amount = coins;
  if (onPlus) {
    Node* plus = Button(root, "+", Theme::Go, std::move(onPlus), 46, true);
    plus->name = "AddCoins";
    Place(plus, {1, 0.5f}, {-6, 4}, {64, 70});
  }
  return root;
}

// ---- Buttons ----

Node* Ui::Button(Node* parent, std::string label, Color accent, std::function<void()> onClick, float fontSize,
                 bool solid) {
  Image* hit = Img(parent, "Btn " + label, White(), Color::White().WithAlpha(0));
  hit->raycastTarget = true;
  Node* root = hit->GetNode();
  ::Button* button = root->AddComponent<::Button>();

  Image* shadow = Round(root, "Shadow", Fill(), Theme::Outline.WithAlpha(Theme::ButtonShadowAlpha), 40);
  Inset(shadow->GetNode(), 0, -Theme::ButtonShadow, 0, Theme::ButtonShadow);
  Image* lip = Stretch(Round(root, "Lip", Fill(), Theme::Outline, 40), 0);
  Stretch(Round(lip->GetNode(), "Fill", Fill(), Color::White(), 40), 5);
  Node* face = Rect("Face", root);
  Inset(face, 0, Theme::BevelHeight, 0, 0);
  Image* body = Stretch(Round(face, "Body", Fill(), Theme::Outline, 40), 0);
  Node* b = body->GetNode();
  Stretch(Round(b, "Fill", Fill(), Color::White(), 40), 5);
  Node* light = Round(b, "Light", Fill(), Color::White(), 40)->GetNode();
  light->anchorMin = {0, 1 - Theme::LightShare};
  light->anchorMax = {1, 1};
  light->SetOffsetMin({Theme::LightInset, 0});
  light->SetOffsetMax({-Theme::LightInset, -Theme::LightInset});
  Round(b, "Gloss", Fill(), Color::White().WithAlpha(Theme::GlossAlpha), 12);
  Img(b, "GlossDot", TexGen::Disc(), Color::White().WithAlpha(Theme::GlossDotAlpha));

  if (!label.empty()) {
    ::Label* text = Outlined(face, label, fontSize, Color::White(), Theme::Outline, Theme::LabelOutline, 0.5f);
    text->GetNode()->name = "Label";
    Stretch(text);
    text->autoSize = true;
    text->fontSizeMin = 20;
    text->fontSizeMax = fontSize;
    text->SetMargins(22, 0, 22, 4);
  }
  root->AddComponent<ButtonShape>()->Init(accent, solid);
  root->AddComponent<PressFeedback>();
  if (onClick) button->onClick.Subscribe(std::move(onClick));
  return root;
}

void Ui::SetAccent(Node* button, Color accent, bool solid) {
  if (auto* shape = button ? button->GetComponent<ButtonShape>() : nullptr) shape->Init(accent, solid);
}

Node* Ui::Face(Node* button) { return button ? button->Find("Face") : nullptr; }

::Label* Ui::Label(Node* button) { return button ? button->GetComponentInChildren<::Label>(true) : nullptr; }

void Ui::SetEnabledLook(Node* button, bool on) {
  if (!button) return;
  if (auto* shape = button->GetComponent<ButtonShape>()) {
    shape->SetDisabled(!on);
    return;
  }
  CanvasGroup* group = button->GetComponent<CanvasGroup>();
  if (!group) group = button->AddComponent<CanvasGroup>();
  group->alpha = on ? 1.f : 0.4f;
}

void ButtonShape::Init(Color accent_, bool solid_) {
  accent = accent_;
  solid = solid_;
  ready = true;
  Apply();
  Layout();
}

void ButtonShape::SetDisabled(bool on) {
  disabled = on;
  Apply();
}

void ButtonShape::OnRectSizeChanged() {
  if (ready) Layout();
}

Image* ButtonShape::Part(std::string_view path) const {
  Node* n = GetNode() ? GetNode()->Find(path) : nullptr;
  return n ? n->GetComponent<Image>() : nullptr;
}

void ButtonShape::SetCol(std::string_view path, Color colour) {
  if (Image* image = Part(path)) image->color = colour;
}

void ButtonShape::Apply() {
  const Theme::Set set = disabled ? Theme::DisabledSet : solid ? Theme::SetOf(accent) : Theme::CreamSet;
  SetCol("Lip/Fill", set.Dark);
  SetCol("Face/Body/Fill", set.Base);
  SetCol("Face/Body/Light", set.Light);
  if (Node* gloss = GetNode()->Find("Face/Body/Gloss")) gloss->SetActive(!disabled);
  // The dot also needs a wide enough button (see Layout).
  const Vector2 size = GetNode()->Size();
  if (Node* dot = GetNode()->Find("Face/Body/GlossDot")) dot->SetActive(!disabled && size.x > 1.3f * size.y);
  if (::Label* label = Ui::Label(GetNode())) {
    label->color = disabled ? Theme::DisabledText : solid ? Color::White() : Theme::SetOf(accent).Dark;
    label->material =
        solid || disabled ? Ui::LabelMaterial(Ui::Dark(set.Dark, 0.25f)) : Ui::LabelMaterial(Theme::CreamSet.Light);
  }
}

void ButtonShape::SetRadius(std::string_view path, float r) {
  if (Image* image = Part(path)) image->pixelsPerUnitMultiplier = Ui::RadiusScale(r);
}

void ButtonShape::Inset(std::string_view path, float l, float b, float r, float t) {
  if (Node* n = GetNode()->Find(path)) n->Stretch(l, b, r, t);
}

void ButtonShape::Layout() {
  Node* root = GetNode();
  const Vector2 size = root->Size();
  const float w = size.x, h = size.y;
  if (h <= 1) return;
  const float c = w <= 1.15f * h ? 0.5f * h : Theme::ButtonRadiusK * h;
  const float t = h <= Theme::SmallButton ? Theme::ButtonOutlineSmall : Theme::ButtonOutline;
  SetRadius("Shadow", c);
  SetRadius("Lip", c);
  SetRadius("Face/Body", c);
  SetRadius("Lip/Fill", c - t);
  Inset("Lip/Fill", t, t, t, t);
  SetRadius("Face/Body/Fill", c - t);
  Inset("Face/Body/Fill", t, t, t, t);
  SetRadius("Face/Body/Light", c - Theme::LightInset);
  if (Node* face = root->Find("Face")) face->SetOffsetMin({0, std::clamp(0.07f * h, 8.f, 12.f)});

  float d = std::max(0.55f * c, Theme::GlossInsetX);
  const float g = std::max(Theme::GlossHeightK * h, 6.f);
  if (w - 2 * d < g) d = std::max(t + 4, (w - g) / 2);
  if (Node* gloss = root->Find("Face/Body/Gloss")) {
    gloss->anchorMin = {0, 1};
    gloss->anchorMax = {1, 1};
    gloss->SetOffsetMin({d, -(Theme::GlossInsetTop + g)});
    gloss->SetOffsetMax({-d, -Theme::GlossInsetTop});
  }
  SetRadius("Face/Body/Gloss", g / 2);
  if (Node* dot = root->Find("Face/Body/GlossDot")) {
    const float e = Theme::GlossDotK * h;
    dot->anchorMin = dot->anchorMax = {0, 1};
    dot->pivot = {0.5f, 0.5f};
    dot->anchoredPosition = {0.2f * e + d, -Theme::GlossInsetTop - g - 0.75f * e};
    dot->sizeDelta = {e, e};
    dot->SetActive(!disabled && w > 1.3f * h);
  }
  if (Node* light = root->Find("Face/Body/Light")) {
    light->SetOffsetMin({Theme::LightInset, light->OffsetMin().y});
    light->SetOffsetMax({-Theme::LightInset, -Theme::LightInset});
  }
  if (Node* label = root->Find("Face/Label")) label->anchoredPosition = {0, 2};
}

// ---- Press feedback ----

void PressFeedback::Awake() { face = GetNode()->Find("Face"); }

int PressFeedback::PointerEvents() const { return PointerMask::Down | PointerMask::Up | PointerMask::Click; }

void PressFeedback::OnPointerDown(const PointerEvent&) {
  Node* root = GetNode();
  down = true;
  Tweens::Kill(root);
  DOScale(root, Theme::PressScale, Theme::PressDown).SetUnscaled();
  if (face) {
    Tweens::Complete(face);
    faceHome = face->anchoredPosition;
    const float sink = std::min(face->OffsetMin().y - 2, Theme::PressDrop);
    DOAnchorPos(face, faceHome - Vector2{0, sink}, Theme::PressDown).SetUnscaled();
  }
}

void PressFeedback::OnPointerUp(const PointerEvent&) {
  if (!down) return;
  down = false;
  Node* root = GetNode();
  Tweens::Kill(root);
  Ref<Node> self = root;
  Ref<PressFeedback> me = this;
  Sequence seq = Tweens::NewSequence();
  seq.Append(DOScale(root, Theme::PressOver, Theme::PressUp * 0.6f).SetEase(Ease::OutQuad))
      .Append(DOScale(root, 1.f, Theme::PressUp * 0.4f).SetEase(Ease::InOutQuad));
  seq.SetTarget(root).SetLink(root->Lifetime()).SetUnscaled().OnComplete([self, me] {
    if (me && me->Breathing && PressFeedback::Breathe && self) PressFeedback::Breathe(self.Get());
  });
  if (face) DOAnchorPos(face, faceHome, Theme::PressUp).SetEase(Ease::OutBack).SetUnscaled();
}

void PressFeedback::OnPointerClick(const PointerEvent&) { Sfx::Play("click", 1, 1, 0); }

void PressFeedback::OnDestroy() {
  Tweens::Kill(GetNode());
  if (face) Tweens::Kill(face);
}

// ---- Ribbons and stars ----

Node* Ui::Ribbon(Node* parent, std::string title, Color colour, float width, float fontSize) {
  Node* root = Rect("Ribbon", parent);
  for (int s : {-1, 1}) {
    const Vector2 anchor{s < 0 ? 0.f : 1.f, 0.5f};
    Image* end = Place(Img(root, s < 0 ? "EndL" : "EndR", TexGen::RibbonEnd(Theme::RubySet.Dark, Theme::Outline),
                           Color::White()),
                       anchor, {16.f * s, -30}, {Theme::RibbonTailW, Theme::RibbonTailH});
    end->GetNode()->localScale.x = static_cast<float>(-s);
    Image* fold = Place(Img(root, s < 0 ? "FoldL" : "FoldR", TexGen::RibbonFold(Theme::RubyDeep, Theme::Outline),
                            Color::White()),
                        anchor, {-12.f * s, -59}, {Theme::RibbonFoldW, Theme::RibbonFoldH});
    fold->GetNode()->localScale.x = static_cast<float>(-s);
  }
  Node* band = Stretch(Round(root, "Band", Fill(), Theme::Outline, 16), 0)->GetNode();
  Node* face = Stretch(Round(band, "Face", Fill(), Color::White(), 12), 5)->GetNode();
  Node* top = Round(face, "TopBar", Fill(), Color::White(), 10)->GetNode();
  top->anchorMin = {0, 1};
  top->anchorMax = {1, 1};
  top->pivot = {0.5f, 1};
  top->anchoredPosition = {0, 0};
  top->sizeDelta = {0, Theme::RibbonTopBar};
  Node* bottom = Round(face, "BottomBar", Fill(), Color::White(), 10)->GetNode();
  bottom->anchorMin = {0, 0};
  bottom->anchorMax = {1, 0};
  bottom->pivot = {0.5f, 0};
  bottom->anchoredPosition = {0, 0};
  bottom->sizeDelta = {0, Theme::RibbonBottomBar};

  ::Label* text = Outlined(face, title, fontSize, Color::White(), Theme::RubyDeep, 0.26f, 0.5f);
  Stretch(text);
  text->SetMargins(30, 0, 30, 4);
  text->autoSize = true;
  text->fontSizeMin = 0.45f * fontSize;
  text->fontSizeMax = fontSize;
  if (width <= 0) width = std::max(text->PreferredSize(9999, 100).x + Theme::RibbonPadX, Theme::RibbonMinWidth);
  root->sizeDelta = {width, Theme::RibbonHeight};
  SetRibbonColor(root, colour);
  return root;
}

::Label* Ui::RibbonText(Node* ribbon) {
  Node* n = ribbon ? ribbon->Find("Band/Face/Text") : nullptr;
  return n ? n->GetComponent<::Label>() : nullptr;
}

void Ui::SetRibbonColor(Node* ribbon, Color colour) {
  if (!ribbon) return;
  const Theme::Set set = Theme::SetOf(Theme::Legible(colour));
  const Color deep = SameRgb(colour, Theme::Ruby) ? Theme::RubyDeep : Dark(set.Dark, 0.4f);
  SetColor(ribbon, "Band/Face", set.Base);
  SetColor(ribbon, "Band/Face/TopBar", set.Light);
  SetColor(ribbon, "Band/Face/BottomBar", set.Dark);
  for (const char* end : {"EndL", "EndR"}) {
    if (Node* n = ribbon->Find(end)) n->GetComponent<Image>()->sprite = TexGen::RibbonEnd(set.Dark, Theme::Outline);
  }
  for (const char* fold : {"FoldL", "FoldR"}) {
    if (Node* n = ribbon->Find(fold)) n->GetComponent<Image>()->sprite = TexGen::RibbonFold(deep, Theme::Outline);
  }
  if (::Label* text = RibbonText(ribbon)) text->material = DisplayMaterial(DisplayFont(), deep, 0.26f, 0.5f);
}

Node* Ui::Stars(Node* parent, int got, float size) {
  Node* root = Rect("Stars", parent);
  for (int i = 0; i < 3; ++i) {
    const float x = (i - 1) * 1.15f * size;
    At(Icon(root, "Star", 1.16f * size, Theme::Outline), {0.5f, 0.5f}, {x, -2});
    At(Icon(root, "Star", size, i < got ? Theme::Gold : Theme::PanelInner), {0.5f, 0.5f}, {x, 0});
  }
  return root;
}

// ---- Touch pad ----

int TouchPad::PointerEvents() const { return PointerMask::Down | PointerMask::Drag | PointerMask::Up; }

void TouchPad::OnPointerDown(const PointerEvent& e) {
  if (Down) Down(e.LocalFromCorner(GetNode()));
}

void TouchPad::OnDrag(const PointerEvent& e) {
  if (Drag) Drag(e.LocalFromCorner(GetNode()));
}

void TouchPad::OnPointerUp(const PointerEvent&) {
  if (Up) Up();
}
