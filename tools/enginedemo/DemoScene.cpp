/*
 * Builds by hand one scene that shows the engine's UI features on a single screen. The helpers
 * create and place nodes: Img and Text add components with common defaults, Outlined builds on
 * Text, and Section puts a caption over a group. Build makes a camera and a scaled canvas, then
 * stacks the groups inside a safe-area node by ever lower offsets from its top edge, with the
 * button and the gem anchored at the bottom. One white rounded sprite is shared and tinted for the
 * panels and shapes. Once Build has returned, tweens and event handlers do the rest.
 */
#include "tools/enginedemo/DemoScene.h"

#include <cmath>
#include <memory>
#include <string>

#include "core/SeededRandom.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/EventSystem.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/RectClip.h"
#include "engine/Resources.h"
#include "engine/ScrollView.h"
#include "engine/Screen.h"
#include "engine/tween/NodeTweens.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace {

const Color Night{0.07f, 0.06f, 0.16f, 1};
const Color Gold{0.98f, 0.78f, 0.25f, 1};
const Color Plum{0.55f, 0.3f, 0.75f, 1};
const Color Ruby{0.86f, 0.22f, 0.3f, 1};
const Color Parchment{0.97f, 0.92f, 0.8f, 1};
const Color Ink{0.2f, 0.13f, 0.1f, 1};
const Color Outline{0.12f, 0.07f, 0.16f, 1};

// A white rounded square with anti-aliased edges; the corner radius is the nine-slice border.
std::shared_ptr<Sprite> RoundSprite(int size, int radius) {
  auto tex = Texture::Create(size, size, FilterMode::Bilinear);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Finds the nearest point of an inner rectangle inset by the radius; size 96 and radius 40
      // clamp it to 40..56. The size must be at least twice the radius, since std::clamp needs its
      // low bound not to exceed the high one.
      const float cx = std::clamp(x + 0.5f, static_cast<float>(radius), static_cast<float>(size - radius));
      const float cy = std::clamp(y + 0.5f, static_cast<float>(radius), static_cast<float>(size - radius));
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // Coverage falls from 1 to 0 across one pixel at the radius. Pixel (0, 48) lies 39.5 from
      // its point and gets 40 - 39.5 + 0.5 = 1, so straight edges stay solid; corner pixel (0, 0)
      // lies about 55.9 away and gets 0.
      const float a = std::clamp(radius - d + 0.5f, 0.f, 1.f);
      tex->SetPixel(x, y, {255, 255, 255, static_cast<uint8_t>(a * 255)});
    }
  tex->Apply();
  const float r = static_cast<float>(radius);
  return Sprite::Create(tex, {0, 0, static_cast<float>(size), static_cast<float>(size)}, {0.5f, 0.5f}, 100, r, r, r, r);
}

// A 90 x 90 grain picture: bands of colour with seeded shading, shown with point filtering.
std::shared_ptr<Texture> SandTexture() {
  auto tex = Texture::Create(90, 90, FilterMode::Point);
  // The fixed seed repeats the same grain on each run. Numbers are drawn only for pixels inside
  // the circle, so a change to the loop order or the radius also changes the shading of the pixels
  // after it.
  SeededRandom rng(7);
  const Color bands[] = {{0.9f, 0.3f, 0.3f, 1}, {0.95f, 0.7f, 0.2f, 1}, {0.3f, 0.75f, 0.4f, 1},
                         {0.3f, 0.5f, 0.9f, 1}, {0.65f, 0.4f, 0.85f, 1}};
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 90; ++x) {
      const float dx = x - 44.5f, dy = y - 44.5f;
      if (dx * dx + dy * dy > 44 * 44) continue;  // a round heap, transparent outside
      // Five bands of 18 rows fill the 90, their borders bent by a sine of 6 rows. Near the far
      // edge this overshoots: x = 39, y = 88 gives about 94, and 94 / 18 truncates to 5, which the
      // clamp brings back to the last band.
      const int band = std::clamp(static_cast<int>((y + 6 * std::sin(x * 0.2f)) / 18), 0, 4);
      const float shade = 0.85f + 0.15f * static_cast<float>(rng.NextDouble());
      const Color c = bands[band];
      tex->SetPixel(x, y, Color32::From({c.r * shade, c.g * shade, c.b * shade, 1}));
    }
  tex->Apply();
  return tex;
}

// Both anchors sit on one point of the parent, so sizeDelta is the node's full size and pos is the
// way from that point to the node's centre. Returns the node so the call can wrap Node::Create.
Node* Place(Node* n, Vector2 anchor, Vector2 pos, Vector2 size) {
  n->anchorMin = n->anchorMax = anchor;
  n->pivot = {0.5f, 0.5f};
  n->anchoredPosition = pos;
  n->sizeDelta = size;
  return n;
}

// Raycasts are switched off here, so decoration does not take pointer events from the nodes meant
// to get them.
Image* Img(Node* parent, const std::string& name, std::shared_ptr<Sprite> sprite, Color color, bool sliced) {
  Node* n = Node::Create(name, parent);
  auto* img = n->AddComponent<Image>();
  img->sprite = std::move(sprite);
  img->color = color;
  img->type = sliced ? Image::Type::Sliced : Image::Type::Simple;
  img->raycastTarget = false;
  return img;
}

// The label sits on a child stretched over the parent, so the parent's rect is the text box: size
// the parent, not the label.
Label* Text(Node* parent, const std::string& value, float size, Color color, Label::Align align) {
  Node* n = Node::Create("Text", parent);
  n->Stretch();
  auto* l = n->AddComponent<Label>();
  l->font = Resources::LoadFont("Fonts/Poetsen One SDF");
  l->text = value;
  l->fontSize = size;
  l->color = color;
  l->alignment = align;
  l->wordWrap = false;
  l->characterSpacing = 2;
  return l;
}

Label* Outlined(Node* parent, const std::string& value, float size, Color color, Color outline, float width,
                float shadowAlpha) {
  Label* l = Text(parent, value, size, color, Label::Align::Center);
  l->font = Resources::LoadFont("Fonts/Lilita One SDF");
  l->material.outlineColor = outline;
  l->material.outlineWidth = width;
  l->material.faceDilate = 0.1f;
  if (shadowAlpha > 0) {
    l->material.underlay = true;
    l->material.underlayColor = Outline.WithAlpha(shadowAlpha);
    l->material.underlayOffset = {0, -0.6f};
    // The shadow grows with the outline, which would otherwise hide more of it: the title's 0.28
    // gives 0.38.
    l->material.underlayDilate = width + 0.1f;
  }
  return l;
}

// Squash on press, spring back on release; plays the click sound.
class PressFeedback : public Component {
 public:
  int PointerEvents() const override { return PointerMask::Down | PointerMask::Up | PointerMask::Click; }
  void OnPointerDown(const PointerEvent&) override {
    // A release animation may still be running and would go on writing the same scale.
    Tweens::Kill(GetNode());
    DOScale(GetNode(), 0.92f, 0.08f).SetUnscaled();
  }
  void OnPointerUp(const PointerEvent&) override {
    Tweens::Kill(GetNode());
    // Overshoots to 1.05 and settles at 1, in 0.12 seconds altogether. The node is set as the
    // target so that the Kill calls, which name the node, reach this sequence too.
    Tweens::NewSequence()
        .Append(DOScale(GetNode(), 1.05f, 0.072f).SetEase(Ease::OutQuad))
        .Append(DOScale(GetNode(), 1.0f, 0.048f).SetEase(Ease::InOutQuad))
        .SetTarget(GetNode())
        .SetUnscaled();
  }
  void OnPointerClick(const PointerEvent&) override {
    // The sound is made on the first click and kept for later ones: 5512 samples, an eighth of a
    // second at 44100 per second, of an 880 Hz sine. The decay brings it down to about 2 % by the
    // end, so little is cut off.
    if (!clip) {
      std::vector<float> samples(44100 / 8);
      for (size_t i = 0; i < samples.size(); ++i) {
        const float t = static_cast<float>(i) / 44100.f;
        samples[i] = 0.4f * std::sin(2 * 3.14159265f * 880 * t) * std::exp(-t * 30);
      }
      clip = AudioClip::Create("click", std::move(samples));
      source.SetClip(clip);
    }
    source.Play();
  }

 private:
  std::shared_ptr<const AudioClip> clip;
  AudioSource source;
};

// The 1000-wide box is centred, so the left-aligned captions share one left edge, 500 units from
// the middle.
void Section(Node* root, const std::string& title, float y) {
  Node* n = Place(Node::Create("Caption", root), {0.5f, 1}, {0, y}, {1000, 40});
  Text(n, title, 30, Gold, Label::Align::Left);
}

}  // namespace

namespace DemoScene {

// Makes two root nodes, the camera and the canvas, but returns only the canvas; the camera is not
// among its children.
Node* Build() {
  Node* camNode = Node::Create("Main Camera");
  camNode->AddComponent<Camera>()->backgroundColor = Night;

  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<Canvas>()->sortingOrder = 100;
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  // 0.5625 is 1080 / 1920. A wider screen, say 1920 x 1080 at 1.78, gets 1 and any other gets 0.
  // The cast keeps the division from being done in integers.
  scaler->matchWidthOrHeight = static_cast<float>(Screen::width) / Screen::height > 0.5625f ? 1 : 0;

  Node* safe = Node::Create("Safe", canvas);
  const Rect sa = Screen::SafeArea();
  // Anchors are fractions of the screen, so the safe area's pixels are divided by its size; with
  // zero offsets the node then covers just that area. It is read once, while building.
  safe->anchorMin = {sa.x / Screen::width, sa.y / Screen::height};
  safe->anchorMax = {sa.xMax() / Screen::width, sa.yMax() / Screen::height};
  safe->SetOffsetMin({0, 0});
  safe->SetOffsetMax({0, 0});

  const auto round = RoundSprite(96, 40);

  // Title: outline, hard shadow and a vertical gradient.
  Node* title = Place(Node::Create("Title", safe), {0.5f, 1}, {0, -80}, {1000, 110});
  Label* t = Outlined(title, "Moonlit Engine", 84, Color::White(), Outline, 0.28f, 0.7f);
  t->enableGradient = true;
  t->gradientTop = {1, 0.95f, 0.6f, 1};
  t->gradientBottom = {0.95f, 0.55f, 0.15f, 1};

  // Nine-sliced panels at three multipliers.
  Section(safe, "Nine-slice x2, x1, x0.5", -160);
  const float mults[] = {2, 1, 0.5f};
  for (int i = 0; i < 3; ++i) {
    Image* p = Img(safe, "Panel", round, i == 1 ? Plum : Ruby, true);
    p->pixelsPerUnitMultiplier = mults[i];
    // Steps of 340 with a width of 300 leave 40 units between the panels.
    Place(p->GetNode(), {0.5f, 1}, {-340 + 340.f * i, -270}, {300, 150});
    Image* inner = Img(p->GetNode(), "Inner", round, Parchment, true);
    inner->pixelsPerUnitMultiplier = mults[i] * 1.2f;
    inner->GetNode()->Stretch(10, 10, 10, 10);
  }

  // Filled images.
  Section(safe, "Vertical fill 25 / 50 / 75 / 100 % (and tweened)", -370);
  for (int i = 0; i < 5; ++i) {
    Image* back = Img(safe, "Jar", round, Outline, true);
    Place(back->GetNode(), {0.5f, 1}, {-400 + 200.f * i, -500}, {130, 190});
    Image* fill = Img(back->GetNode(), "Fill", round, i == 4 ? Gold : Color{0.35f, 0.7f, 0.95f, 1}, false);
    fill->GetNode()->Stretch(8, 8, 8, 8);
    fill->type = Image::Type::Filled;
    // The first four stand at 0.25, 0.5, 0.75 and 1. The fifth starts at 0.1, and its tween swings
    // between that and full without end.
    fill->fillAmount = i < 4 ? 0.25f * (i + 1) : 0.1f;
    if (i == 4) DOFillAmount(fill, 1.0f, 1.6f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
  }

  // Rotated and scaled images.
  Section(safe, "Rotated and scaled", -620);
  const float rot[] = {0, 15, 30, 45, 0};
  const float scl[] = {1, 1, 1, 1.25f, 0.7f};
  for (int i = 0; i < 5; ++i) {
    // The float divisor matters: i / 4 in integers would stay 0 until the last image.
    Image* img = Img(safe, "Spin", round, Color::Lerp(Gold, Ruby, i / 4.f), true);
    Node* n = Place(img->GetNode(), {0.5f, 1}, {-400 + 200.f * i, -720}, {110, 110});
    n->localRotation = rot[i];
    n->localScale = {scl[i], scl[i], 1};
  }

  // The 90 x 90 point-filtered texture.
  Section(safe, "90 x 90 texture, point filtered", -820);
  // 450 units for 90 texels make each texel 5 units wide.
  Node* sand = Place(Node::Create("Sand", safe), {0.5f, 1}, {-270, -1090}, {450, 450});
  sand->AddComponent<RawImage>()->texture = SandTexture();

  // Clipped scroll list.
  Node* area = Place(Node::Create("List", safe), {0.5f, 1}, {270, -1090}, {420, 450});
  // The frame is a child of the area and not of the viewport, so the viewport's clip does not cut
  // it off.
  Img(area, "Frame", round, Outline, true)->GetNode()->Stretch(-8, -8, -8, -8);
  Node* viewport = Node::Create("Viewport", area);
  viewport->Stretch();
  auto* catcher = viewport->AddComponent<Image>();
  // The rows take no raycasts, as they come from Img; this almost clear image covers the whole
  // viewport, gaps between rows included.
  catcher->color = {1, 1, 1, 0.003f};
  viewport->AddComponent<RectClip>();
  Node* content = Node::Create("Content", viewport);
  content->anchorMin = {0, 1};
  content->anchorMax = {1, 1};
  content->pivot = {0.5f, 1};
  // Each row takes 80 units and a gap of 10, and the extra 10 is the margin at the other end: the
  // last row ends at 10 + 19 * 90 + 80 = 1800 of 1810. Change the row count or pitch here and in
  // the loop together.
  content->sizeDelta = {0, 20 * 90.f + 10};
  for (int i = 0; i < 20; ++i) {
    Image* row = Img(content, "Row", round, i % 2 ? Parchment : Color{0.9f, 0.85f, 0.72f, 1}, true);
    row->pixelsPerUnitMultiplier = 2;
    Node* rn = row->GetNode();
    rn->anchorMin = {0, 1};
    rn->anchorMax = {1, 1};
    rn->pivot = {0.5f, 1};
    rn->anchoredPosition = {0, -10 - 90.f * i};
    // The anchors span the content's width, so -20 is a difference: rows are 20 narrower than the
    // content, 10 on each side.
    rn->sizeDelta = {-20, 80};
    Label* l = Text(rn, "Scroll row " + std::to_string(i + 1), 34, Ink, Label::Align::Left);
    l->marginLeft = 24;
  }
  auto* scroll = area->AddComponent<ScrollView>();
  scroll->content = content;
  scroll->viewport = viewport;
  scroll->scrollSensitivity = 40;
  // Half a row's pitch, so the list opens with its first row, which spans 10 to 90, cut by the
  // clip.
  scroll->SetContentOffset(45);

  // Labels.
  Section(safe, "Wrap + ellipsis, auto-size, rich text", -1340);
  Node* para = Place(Node::Create("Para", safe), {0.5f, 1}, {-250, -1470}, {480, 170});
  Img(para, "Back", round, Parchment, true)->GetNode()->Stretch();
  Label* wrap = Text(para, "A long line of story text that wraps over several lines and is cut with an ellipsis "
                     "when it no longer fits the box it was given.", 34, Ink, Label::Align::TopLeft);
  wrap->wordWrap = true;
  wrap->overflow = Label::Overflow::Ellipsis;
  wrap->SetMargins(20, 14, 20, 14);
  Node* fit = Place(Node::Create("Fit", safe), {0.5f, 1}, {270, -1420}, {420, 70});
  Img(fit, "Back", round, Plum, true)->GetNode()->Stretch();
  Label* autoLabel = Outlined(fit, "Auto-sized to fit this box", 60, Color::White(), Outline, 0.24f, 0.5f);
  // The size may move between 20 and 60 to suit what the margins leave of the box, 388 x 62 units.
  autoLabel->autoSize = true;
  autoLabel->fontSizeMin = 20;
  autoLabel->fontSizeMax = 60;
  autoLabel->SetMargins(16, 4, 16, 4);
  Node* rich = Place(Node::Create("Rich", safe), {0.5f, 1}, {270, -1515}, {420, 80});
  Text(rich, "<i>Italic</i>, <size=70%>small</size> and <color=#FF7080>red</color>", 38, Color::White(),
       Label::Align::Center);

  // A rounded mask that hides itself and shapes its child (a level thumbnail).
  Section(safe, "Rounded mask over a picture", -1600);
  Node* thumbClip = Place(Node::Create("ThumbClip", safe), {0.5f, 1}, {-250, -1690}, {440, 130});
  auto* clipShape = thumbClip->AddComponent<Image>();
  clipShape->sprite = round;
  clipShape->type = Image::Type::Sliced;
  clipShape->pixelsPerUnitMultiplier = 0.8f;
  thumbClip->AddComponent<Mask>()->showMaskGraphic = false;
  Node* thumb = Node::Create("Thumb", thumbClip);
  thumb->Stretch();
  // 16 x 8 texels stretched over 440 x 130 units; the colour alternates with the parity of x + y.
  auto checker = Texture::Create(16, 8, FilterMode::Point);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      checker->SetPixel(x, y, (x + y) % 2 ? Color32{240, 200, 90, 255} : Color32{90, 60, 150, 255});
  checker->Apply();
  thumb->AddComponent<RawImage>()->texture = checker;

  // Button with press feedback and a click sound, and a looping tween sequence.
  Node* btn = Place(Node::Create("Btn Press", safe), {0.5f, 0}, {-180, 100}, {460, 130});
  auto* hit = btn->AddComponent<Image>();
  // Fully clear but still a raycast target: the lip and the face come from Img and take no hits,
  // so this image covers the button's area for them.
  hit->color = {1, 1, 1, 0};
  hit->raycastTarget = true;
  Img(btn, "Lip", round, Color{0.55f, 0.12f, 0.2f, 1}, true)->GetNode()->Stretch();
  Image* face = Img(btn, "Face", round, Ruby, true);
  // The 12-unit inset on one side leaves a strip of the lip showing.
  face->GetNode()->Stretch(0, 12, 0, 0);
  Label* label = Outlined(face->GetNode(), "Press me", 56, Color::White(), Color{0.4f, 0.08f, 0.14f, 1}, 0.24f, 0.5f);
  auto* button = btn->AddComponent<Button>();
  // It sits on the button's own node, so lip, face and label scale together.
  btn->AddComponent<PressFeedback>();
  // The handler outlives this call, so the counter is shared with it and not a local. The label is
  // held through a Ref and tested before use, as it may be gone by then; the count goes on
  // regardless.
  auto clicks = std::make_shared<int>(0);
  Ref<Label> labelRef = label;
  button->onClick.Subscribe([clicks, labelRef] {
    ++*clicks;
    if (labelRef) labelRef->text = "Clicked " + std::to_string(*clicks);
  });

  Node* gem = Place(Node::Create("Gem", safe), {0.5f, 0}, {200, 100}, {100, 100});
  auto* gemImg = gem->AddComponent<Image>();
  gemImg->sprite = round;
  gemImg->type = Image::Type::Sliced;
  gemImg->color = Gold;
  gem->localRotation = 45;
  gem->AddComponent<CanvasGroup>();
  // Each Join runs alongside the Append before it, so one round lasts 0.6 + 0.15 + 0.6 + 0.2 =
  // 1.55 seconds. The last steps bring position, scale and alpha back to 200, 1 and 1, where the
  // gem began; a different end would make it jump at each restart. The fades need the CanvasGroup
  // added above.
  Tweens::NewSequence()
      .Append(DOAnchorPosX(gem, 400, 0.6f).SetEase(Ease::InOutSine))
      .Join(DOScale(gem, 1.3f, 0.6f).SetEase(Ease::OutBack))
      .AppendInterval(0.15f)
      .Append(DOAnchorPosX(gem, 200, 0.6f).SetEase(Ease::InOutSine))
      .Join(DOScale(gem, 1.0f, 0.6f))
      .Join(DOFade(gem->GetComponent<CanvasGroup>(), 0.5f, 0.6f))
      .Append(DOFade(gem->GetComponent<CanvasGroup>(), 1.0f, 0.2f))
      .SetTarget(gem)
      .SetLoops(-1, LoopType::Restart);
  return canvas;
}

}  // namespace DemoScene
