/*
 * Builds the game's short effects out of tween sequences on the unscaled clock. The panel effects
 * animate the caller's own node; flights and bursts create pieces on the layer with Put, give each
 * its own sequence, and finish through Arrive or DestroyAtEnd, which destroy the piece. World
 * distances are scaled by LayerScale. One lazily made generator feeds the random choices, so their
 * order of calls decides what a seeded run looks like.
 */
#include "app/fx/Fx.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "core/SeededRandom.h"
#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/tween/NodeTweens.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"

namespace {

constexpr int32_t Seed = 6808;
std::unique_ptr<SeededRandom> rng;

// Made at first use, so after Reset drops it the next draw starts again from Seed.
SeededRandom& Rng() {
  if (!rng) rng = std::make_unique<SeededRandom>(Seed);
  return *rng;
}

constexpr float Deg = std::numbers::pi_v<float> / 180.f;

Node* LayerNode() {
  Node* layer = Fx::Layer.Get();
  return layer && !layer->IsDestroyed() ? layer : nullptr;
}

// A piece on the layer at world point `at`, size w x h, scale 0 unless told.
Node* Put(Image* image, Vector2 size, Vector3 at, float scale = 0) {
  Node* n = image->GetNode();
  Ui::Place(n, {0.5f, 0.5f}, {0, 0}, size);
  // Must follow Place, which anchors the piece at the layer's middle; the other way round the
  // world position would be lost.
  n->SetPosition(at);
  n->localScale = {scale, scale, scale};
  return n;
}

// The flight's end: the piece goes; a target that still exists finishes what it was doing and
// gets a punch; the caller hears about it. A flight whose target is gone ends quietly.
void Arrive(Sequence seq, Node* piece, Node* to, float punch, float punchTime, std::function<void()> onEach) {
  Ref<Node> self = piece;
  Ref<Node> target = to;
  // Remembered at launch, because an empty target at landing could mean two things: none was ever
  // given, and onEach still runs, or it died during the flight, and onEach is skipped.
  const bool aimed = to != nullptr;
  seq.SetUnscaled().SetLink(piece->Lifetime()).OnComplete([self, target, aimed, punch, punchTime, onEach] {
    if (Node* p = self.Get()) Node::Destroy(p);
    if (aimed && !target.Alive()) return;
    if (Node* t = target.Get()) {
      // Pieces land closer together than a punch lasts (coins 0.06 s apart, punch 0.25 s).
      // Finishing the running punch first puts the scale back at rest, so punches don't build on
      // each other.
      DOComplete(t);
      DOPunchScale(t, {punch, punch, punch}, punchTime, 6, 1).SetUnscaled();
    }
    if (onEach) onEach();
  });
}

void DestroyAtEnd(Sequence seq, Node* piece) {
  Ref<Node> self = piece;
  seq.SetUnscaled().SetLink(piece->Lifetime()).OnComplete([self] {
    if (Node* p = self.Get()) Node::Destroy(p);
  });
}

}  // namespace

float Fx::Range(float lo, float hi) { return lo + static_cast<float>(Rng().NextDouble()) * (hi - lo); }

// Turns canvas units into world units: at k 0.5, a spread of 90 becomes 45.
float Fx::LayerScale() {
  Node* layer = LayerNode();
  return layer ? layer->LossyScale().x : 1.f;
}

void Fx::Reset() {
  Layer.Reset();
  rng.reset();
  PressFeedback::Breathe = nullptr;
}

// ---- Panels and buttons ----

Tween Fx::PopIn(Node* t, float delay) {
  if (!t) return {};
  // Set at once rather than when the tween starts, so a delayed panel waits small instead of
  // showing at its old size and then jumping.
  t->localScale = {Theme::PopupFrom, Theme::PopupFrom, Theme::PopupFrom};
  return DOScale(t, 1.f, Theme::PopupTime).SetEase(Ease::OutBack, Theme::PopupOvershoot).SetDelay(delay).SetUnscaled();
}

Sequence Fx::PopOut(Node* t, std::function<void()> done) {
  if (!t) {
    if (done) done();
    return {};
  }
  CanvasGroup* group = t->GetComponent<CanvasGroup>();
  if (!group) group = t->AddComponent<CanvasGroup>();
  Sequence seq = Tweens::NewSequence();
  seq.Append(DOScale(t, Theme::PopupCloseScale, Theme::PopupCloseTime).SetEase(Ease::InQuad))
      .Join(DOFade(group, 0.f, Theme::PopupCloseTime));
  // Appended after the joined shrink and fade, so it runs once both are over. The node itself is
  // left small and transparent; removing or restoring it is up to the caller.
  if (done) seq.AppendCallback(std::move(done));
  seq.SetUnscaled().SetLink(t->Lifetime());
  return seq;
}

Tween Fx::Shake(Node* t) {
  if (!t) return {};
  // Ends a running move or shake at its goal, so that this shake takes the proper resting place as
  // its centre, not a point halfway.
  DOComplete(t);
  const float k = LayerScale();
  return DOShakePosition(t, Theme::ShakeTime, {Theme::ShakeStrength * k, 0, 0}, 18, 0, false, true).SetUnscaled();
}

void Fx::Breathe(Node* t) {
  if (!t) return;
  if (auto* press = t->GetComponent<PressFeedback>()) {
    press->Breathing = true;
    // The hook is shared by all buttons and leads back into this method, so it needs setting just
    // once until Reset clears it.
    if (!PressFeedback::Breathe) PressFeedback::Breathe = [](Node* n) { Fx::Breathe(n); };
  }
  // Repeated calls are expected: without the kill and the return to scale 1, pulses would stack or
  // swing from a half-grown size.
  Tweens::Kill(t);
  t->localScale = Vector3::One();
  // Yoyo plays the tween forth and back, so half of BreathTime each way makes one full breath.
  DOScale(t, Theme::BreathScale, Theme::BreathTime / 2)
      .SetEase(Ease::InOutSine)
      .SetLoops(-1, LoopType::Yoyo)
      .SetUnscaled();
}

// ---- Flights ----

void Fx::CandleFly(Node* from, Node* to, int count, std::function<void()> onEach) {
  Node* layer = LayerNode();
  if (!layer || !from) return;
  const float k = LayerScale();
  // A count of zero or less still sends one candle, unlike the bursts, which then do nothing.
  const int n = std::clamp(count, 1, MaxCandles);
  const Vector3 S = from->Position();
  Vector3 E;
  if (to) {
    E = to->Position();
  } else {
    const Rect r = layer->GetRect();
    const Vector2 centre = layer->LocalToWorld().Apply(r.center());
    // The centre is already in world space; only the share of the layer's height still needs k.
    E = Vector3{centre.x, centre.y + 0.42f * r.height * k};
  }
  for (int i = 0; i < n; ++i) {
    Image* glow = Ui::Img(layer, "FlyFlame", Ui::Glow(), Ui::A(Theme::Candle, 0.8f));
    Node* candle = Put(glow, {110, 110}, S);
    Ui::Icon(candle, "Candle", 64, Theme::CandleSet.Light);
    // Centres the fan on the start: three candles stand at -90, 0 and 90 units, two at -45 and 45.
    const Vector3 R{S.x + k * 90 * (static_cast<float>(i) - static_cast<float>(n - 1) / 2), S.y + k * 160};
    const Vector3 C = (R + E) / 2 + Vector3{0, 120 * k};
    Sequence seq = Tweens::NewSequence();
    // A waiting candle is unseen because Put left it at scale 0. The sixth waits 0.6 s and lands
    // after 1.55 s.
    if (i > 0) seq.AppendInterval(0.12f * static_cast<float>(i));
    seq.Append(DOScale(candle, 1.1f, 0.2f).SetEase(Ease::OutBack))
        .Join(DOMove(candle, R, 0.3f).SetEase(Ease::OutCubic))
        .Append(DOPath(candle, {C, E}, 0.65f, PathType::CatmullRom, 10).SetEase(Ease::InCubic))
        .Join(DOScale(candle, 0.6f, 0.65f));
    Arrive(seq, candle, to, 0.25f, 0.3f, onEach);
  }
}

void Fx::CoinFly(Node* from, Node* to, int count, std::function<void()> onEach) {
  Node* layer = LayerNode();
  // With no layer or either end missing, onEach never runs, and a larger count still gives at most
  // MaxCoins calls, so it can't be relied on to add up an amount.
  if (!layer || !from || !to) return;
  const float k = LayerScale();
  const int n = std::clamp(count, 1, MaxCoins);
  const Vector3 S = from->Position(), E = to->Position();
  const Vector3 M = S + (E - S) * 0.35f;
  for (int i = 0; i < n; ++i) {
    Image* icon = Ui::Icon(layer, "Coin", 72, Theme::Gold);
    icon->GetNode()->name = "FlyCoin";
    Node* coin = Put(icon, {72, 72}, S);
    Vector2 u;
    // Redrawing points outside the unit circle keeps the scatter even and round: (0.9, 0.9) has
    // squared length 1.62 and is drawn again.
    do {
      u = {Range(-1, 1), Range(-1, 1)};
    } while (u.SqrMagnitude() > 1);
    // The coin first covers half of this offset, then the full offset shifts its path's midpoint,
    // so coins stay spread until they meet at the target.
    const Vector3 D = Vector3(u * (140 * k));
    Sequence seq = Tweens::NewSequence();
    if (i > 0) seq.AppendInterval(0.06f * static_cast<float>(i));
    seq.Append(DOScale(coin, 1.15f, 0.14f).SetEase(Ease::OutBack))
        .Join(DOMove(coin, S + D / 2, 0.14f))
        .Append(DOPath(coin, {M + D + Vector3{0, 220 * k}, E}, Theme::CoinFlyTime, PathType::CatmullRom, 10)
                    .SetEase(Ease::InCubic))
        .Join(DOScale(coin, 0.7f, Theme::CoinFlyTime).SetEase(Ease::InQuad));
    Arrive(seq, coin, to, 0.18f, 0.25f, onEach);
  }
}

// ---- Bursts ----

void Fx::Confetti(Node* at, int count, float power) {
  Node* layer = LayerNode();
  if (!layer || !at || count <= 0) return;
  static constexpr Color Palette[] = {Theme::Gold, Theme::Ruby, Theme::Go, Theme::Candle, Theme::Violet, Theme::Frost};
  const float k = LayerScale();
  const Vector3 P = at->Position();
  for (int i = 0; i < count; ++i) {
    // The 6 must match the palette's length.
    const Color colour = Palette[i % 6];
    Image* image;
    Vector2 size;
    if (i % 4 == 0) {
      const float s = Range(36, 60);
      image = Ui::Icon(layer, "Star", s, colour);
      size = {s, s};
    } else {
      const float q = Range(0.8f, 1.3f);
      image = Ui::Img(layer, "Confetti", TexGen::Confetti(), colour);
      size = {16 * q, 30 * q};
    }
    Node* piece = Put(image, size, P, 1);
    // Between 20 and 160 degrees each piece is thrown upward, never level or down.
    const float theta = Range(20, 160) * Deg;
    const float m = Range(0.45f, 1), f = Range(500, 900), T = Range(1.1f, 1.7f);
    const float spin = Range(-720, 720);
    const Vector3 peak = P + Vector3{std::cos(theta), std::sin(theta)} * (k * m * power);
    Sequence seq = Tweens::NewSequence();
    // With T 1.5 the piece rises for 0.525 s and falls for 0.975 s; the fade starts at 0.9 s and
    // ends with the fall, while the spin lasts throughout.
    seq.Append(DOMove(piece, peak, 0.35f * T).SetEase(Ease::OutCubic))
        .Append(DOMoveY(piece, peak.y - k * f, 0.65f * T).SetEase(Ease::InQuad))
        .Insert(0.35f * T + 0.25f * T, DOFade(image, 0.f, 0.4f * T))
        .Insert(0, DORotate(piece, spin, T, RotateMode::FastBeyond360).SetRelative());
    DestroyAtEnd(seq, piece);
  }
}

void Fx::StarBurst(Node* at, int count, float radius) {
  Node* layer = LayerNode();
  if (!layer || !at || count <= 0) return;
  const float k = LayerScale();
  const Vector3 P = at->Position();
  for (int i = 0; i < count; ++i) {
    Image* image = Ui::Icon(layer, "Star", 54, i % 2 == 0 ? Theme::Gold : Theme::Moon);
    Node* star = Put(image, {54, 54}, P);
    // Even spokes with a little jitter: 8 stars are about 0.785 radians apart, so shifts of up to
    // 0.2 each can't make neighbours change places.
    const float angle =
        2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count) + Range(-0.2f, 0.2f);
    const Vector3 end = P + Vector3{std::cos(angle), std::sin(angle)} * (k * radius);
    Sequence seq = Tweens::NewSequence();
    // The fade waits for the longest joined part, the 0.5 s move, so a star lives 0.75 s.
    seq.Append(DOMove(star, end, 0.5f).SetEase(Ease::OutCubic))
        .Join(DOScale(star, 1.f, 0.25f).SetEase(Ease::OutBack))
        .Join(DORotate(star, 180, 0.5f, RotateMode::FastBeyond360))
        .Append(DOFade(image, 0.f, 0.25f));
    DestroyAtEnd(seq, star);
  }
}
