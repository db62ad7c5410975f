#include "story/screen/LivePortrait.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <memory>
#include <vector>

#include "app/fx/Ambient.h"
#include "core/Numbers.h"
#include "core/SeededRandom.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/tween/NodeTweens.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "story/Story.h"

namespace {

constexpr std::string_view FacePatches[] = {"blush", "talk"};
// Patches are created in this order and later ones draw on top, so the eyelids cover the blush and
// talk faces during a blink.
constexpr std::string_view PatchOrder[] = {"blush", "talk", "half", "closed"};

SeededRandom& Rng() {
  static SeededRandom rng(1);
  return rng;
}

LivePortrait::SpritePtr LoadSpriteAt(const std::string& path) {
  return LivePortrait::LoadSprite ? LivePortrait::LoadSprite(path) : Resources::LoadSprite(path);
}

std::optional<std::string> LoadTextAt(const std::string& path) {
  return LivePortrait::LoadText ? LivePortrait::LoadText(path) : Resources::LoadText(path);
}

// The size of a picture of aspect r (width / height) fitted inside `box`.
Vector2 Fit(Vector2 box, float r) {
  // A picture narrower than the box is limited by height, otherwise by width. In a 400 x 600 box,
  // aspect 0.5 gives 300 x 600 and aspect 1 gives 400 x 400.
  if (r < box.x / box.y) return {box.y * r, box.y};
  return {box.x, box.x / r};
}

float Aspect(const LivePortrait::SpritePtr& s) {
  // A missing or empty sprite counts as square, which also avoids a division by zero.
  return s && s->rect.width > 0 && s->rect.height > 0 ? s->rect.width / s->rect.height : 1.f;
}

Image* DoorArch(Node* body, Color wood, Color frame, Color tint, float w) {
  Image* door = Ui::Img(body, "Door", TexGen::DoorArch(wood, frame), tint);
  door->preserveAspect = true;
  Ui::Place(door, {0.5f, 0.45f}, {0, 0}, {0.42f * w, 0.525f * w});
  return door;
}

}  // namespace

std::optional<FaceRect> FaceRect::Parse(std::string_view text) {
  float v[4];
  size_t at = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (float& out : v) {
    while (at < text.size() && space(text[at])) ++at;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    const auto [end, ec] = Numbers::FromChars(first, last, out);
    if (ec != std::errc() || end == first || !std::isfinite(out)) return std::nullopt;
    at = static_cast<size_t>(end - text.data());
    // Numbers must be separated by white space, so "0.2,0.3" is refused instead of being read in
    // part.
    if (at < text.size() && !space(text[at])) return std::nullopt;
  }
  while (at < text.size() && space(text[at])) ++at;
  // Refuses a fifth value or other trailing text, and a rectangle without area.
  if (at != text.size() || v[2] <= 0 || v[3] <= 0) return std::nullopt;
  return FaceRect{v[0], v[1], v[2], v[3]};
}

std::string LivePortrait::Key(int level) { return Story::PortraitOf(level).value_or(""); }

LivePortrait::SpritePtr LivePortrait::SpriteOf(const std::string& key) {
  return key.empty() ? nullptr : LoadSpriteAt("Portraits/" + key);
}

void LivePortrait::ResetRandom(int seed) { Rng() = SeededRandom(seed); }

float LivePortrait::Range(float lo, float hi) { return lo + static_cast<float>(Rng().NextDouble()) * (hi - lo); }

LivePortrait* LivePortrait::Make(Node* parent, const std::string& name, const SpritePtr& sprite, Vector2 box) {
  Node* n = Ui::Rect(name, parent);
  Ui::Place(n, {0.5f, 0.5f}, {0, 0}, Fit(box, Aspect(sprite)));
  LivePortrait* p = n->AddComponent<LivePortrait>();
  Node* body = Ui::Rect("Body", n);
  body->Stretch();
  // The pivot sits near the bottom, so breathing and swaying move the head more than the base.
  body->pivot = {0.5f, 0.1f};
  p->body = body;
  return p;
}

LivePortrait* LivePortrait::Create(Node* parent, int level, Vector2 box, bool autoFaces, bool ambient) {
  return CreateKey(parent, Key(level), box, autoFaces, ambient);
}

LivePortrait* LivePortrait::CreateKey(Node* parent, const std::string& key, Vector2 box, bool autoFaces,
                                      bool ambient) {
  const SpritePtr sprite = SpriteOf(key);
  LivePortrait* p = Make(parent, "Portrait " + key, sprite, box);
  p->AutoFaces = autoFaces;
  if (ambient) Ambient::Attach(p->GetNode());
  Node* body = p->body.Get();
  if (!sprite) {
    const float w = p->GetNode()->sizeDelta.x;
    p->baseImg = Ui::Stretch(Ui::Img(body, "Base", TexGen::Gradient("portrait_stub", Theme::PanelInner, Theme::NightDeep),
                                     Color::White()));
    Ui::At(Ui::Icon(body, "Bat", 0.45f * w, Ui::A(Theme::Muted, 0.5f)), {0.5f, 0.55f}, {0, 0});
    ::Label* name = Ui::Text(body, key.empty() ? "?" : key, std::max(0.07f * w, 24.f), Theme::Muted);
    Ui::Place(name, {0.5f, 0.18f}, {0, 0}, {w, 0.1f * w});
    p->blinkAt = Never;
    // Silhouette reads this to know that it has icons and a label to deal with, not a real
    // picture.
    p->stub = true;
    return p;
  }
  p->baseImg = Ui::Stretch(Ui::Img(body, "Base", sprite, Color::White()));
  p->AddPatches(key);
  // A random first blink keeps portraits created together from blinking in step.
  p->blinkAt = Time::time + Range(1.2f, 3.f);
  p->nextFaceAt = Time::time + 2.5f;
  return p;
}

void LivePortrait::AddPatches(const std::string& key) {
  const std::string path = "Portraits/" + key + "_face";
  const std::optional<std::string> text = LoadTextAt(path);
  // No face file is a normal case and passes quietly; a malformed one is logged below. Either way
  // the portrait works without expressions.
  if (!text) return;
  const std::optional<FaceRect> r = FaceRect::Parse(*text);
  if (!r) {
    Log::Warning("[Story] face rectangle " + path + " is not four numbers x y w h; no expressions");
    return;
  }
  for (std::string_view face : PatchOrder) {
    const SpritePtr patch = LoadSpriteAt("Portraits/" + key + "_" + std::string(face));
    if (!patch) continue;
    Image* img = Ui::Img(body.Get(), std::string(face), patch, Color::White().WithAlpha(0));
    Node* n = img->GetNode();
    // The file measures y from the top while anchors count from the bottom. For x 0.3, y 0.2, w
    // 0.4, h 0.3 the anchors run from (0.3, 0.5) to (0.7, 0.8). With zero offsets the patch
    // follows the body at any size.
    n->anchorMin = {r->x, 1 - r->y - r->h};
    n->anchorMax = {r->x + r->w, 1 - r->y};
    n->SetOffsetMin({0, 0});
    n->SetOffsetMax({0, 0});
    patches.emplace(std::string(face), img);
  }
}

LivePortrait* LivePortrait::CreateArt(Node* parent, const std::string& key, Vector2 box) {
  const SpritePtr art = key.empty() ? nullptr : Ui::Art(key);
  const std::string name = key.empty() ? "empty" : key;
  LivePortrait* p = Make(parent, "Scene " + name, art, box);
  p->blinkAt = Never;
  Node* body = p->body.Get();
  if (art) {
    p->baseImg = Ui::Stretch(Ui::Img(body, "Base", art, Color::White()));
    return p;
  }
  p->stub = true;
  const Color top = key == Theme::ArtKeys::SceneStorm ? Theme::BlueSet.Dark
                    : key == Theme::ArtKeys::SceneHall ? Theme::PanelSet.Light
                                                       : Theme::NightSky;
  p->baseImg = Ui::Stretch(Ui::Img(body, "Base", TexGen::Gradient("scene_" + name, top, Theme::NightDeep), Color::White()));
  const float w = p->GetNode()->sizeDelta.x;
  if (key == Theme::ArtKeys::SceneStorm) {
    Ui::At(Ui::Icon(body, "Castle", 0.5f * w, Ui::A(Theme::Outline, 0.9f)), {0.5f, 0.3f}, {0, 0});
  } else if (key == Theme::ArtKeys::SceneGate) {
    DoorArch(body, Theme::MidnightSet.Light, Theme::GoldSet.Dark, Color::White(), w);
  } else if (key == Theme::ArtKeys::SceneHall) {
    Ui::At(Ui::Icon(body, "Crest", 0.45f * w, Ui::A(Theme::Gold, 0.55f)), {0.5f, 0.5f}, {0, 0});
  } else if (key == Theme::ArtKeys::Mascot) {
    Ui::At(Ui::Icon(body, "Bat", 0.5f * w, Theme::Violet), {0.5f, 0.5f}, {0, 0});
  } else {
    DoorArch(body, Theme::Outline, Theme::Outline, Ui::A(Theme::Outline, 0.85f), w);
  }
  return p;
}

bool LivePortrait::HasPatch(std::string_view name) const {
  const auto it = patches.find(name);
  return it != patches.end() && it->second.Alive();
}

void LivePortrait::Silhouette() { Silhouette(Theme::Outline); }

void LivePortrait::Silhouette(Color tint) {
  AutoFaces = false;
  silhouette = true;
  blinkAt = Never;
  blinkT = -1;
  Image* base = baseImg.Get();
  for (Image* img : GetNode()->GetComponentsInChildren<Image>(true)) {
    // A fade still running would bring a patch back after it was hidden here.
    Tweens::Kill(img);
    if (img == base) continue;
    img->color = stub ? Theme::Outline : Color::White().WithAlpha(0);
  }
  if (base && !stub) base->color = tint;
  // The stub's label shows the portrait's key, which would give away who is hidden.
  if (stub)
    for (::Label* label : GetNode()->GetComponentsInChildren<::Label>(true)) label->SetEnabled(false);
}

void LivePortrait::SetFace(const std::string& next, float fade) {
  if (silhouette) return;
  // An unknown name falls back to "base", which has no patch of its own: both face patches fade
  // out and the base image shows.
  const std::string f = next == "blush" || next == "talk" ? next : "base";
  if (f == face) return;
  face = f;
  for (std::string_view name : FacePatches) {
    const auto it = patches.find(name);
    Image* img = it == patches.end() ? nullptr : it->second.Get();
    if (!img) continue;
    Tweens::Kill(img);
    const float to = name == f ? 1.f : 0.f;
    // Fades run on unscaled time, so they finish even when game time is slowed or stopped.
    if (fade <= 0) img->color.a = to;
    else DOFade(img, to, fade).SetUnscaled();
  }
}

void LivePortrait::Show(const std::string& patch, bool on) {
  const auto it = patches.find(patch);
  if (Image* img = it == patches.end() ? nullptr : it->second.Get()) img->color = Color::White().WithAlpha(on ? 1.f : 0.f);
}

void LivePortrait::Update() {
  const float t = Time::time;
  if (Node* b = body.Get()) {
    // One breath takes 3.2 seconds and stretches the height by at most 0.8 percent. The sway below
    // has a period of about 7 seconds, so the two drift apart and the motion looks less
    // mechanical.
    const float s = std::sin(2 * std::numbers::pi_v<float> * t / 3.2f);
    b->localScale = {1 + 0.003f * s, 1 + 0.008f * s, 1};
    b->localRotation = 0.35f * std::sin(0.9f * t);
  }

  // A negative blinkT means no blink is running; otherwise it is the time since the blink began.
  if (blinkT < 0) {
    if (t >= blinkAt) blinkT = 0;
  } else {
    blinkT += Time::deltaTime;
  }
  if (blinkT >= 0) {
    // The lids go half, closed, half, changing at 0.05 and 0.12 seconds. From 0.18 both tests are
    // false, so the last frame hides the patches before blinkT is reset, even after a long frame.
    const bool half = blinkT < 0.05f || (blinkT >= 0.12f && blinkT < 0.18f);
    const bool closed = blinkT >= 0.05f && blinkT < 0.12f;
    Show("half", half);
    Show("closed", closed);
    if (blinkT >= 0.18f) {
      blinkT = -1;
      // One blink in five is followed by another after 0.25 seconds, a double blink.
      blinkAt = t + (Rng().NextDouble() < 0.2 ? 0.25f : Range(2.2f, 4.8f));
    }
  }

  if (AutoFaces && t >= nextFaceAt) {
    nextFaceAt = t + Range(2.8f, 4.5f);
    // Each expression returns to the base face before another is chosen, so blush and talk never
    // follow each other directly here.
    const std::string next = face == "base" ? (Rng().NextDouble() < 0.5 ? "blush" : "talk") : "base";
    SetFace(next, 0.35f);
  }
}

// Fades started by SetFace target images under this node and must not outlive them.
void LivePortrait::OnDestroy() { KillTweensInChildren(GetNode()); }
