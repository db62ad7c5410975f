/*
 * Update lets out one mote whenever the scaled clock passes nextAt, and Spawn gives that mote its
 * whole life as tweens. No list of motes is kept, so OnDestroy reaches them through the node's
 * children.
 */
#include "app/fx/Ambient.h"

#include "app/fx/Fx.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/tween/NodeTweens.h"
#include "look/Ui.h"

Ambient* Ambient::Attach(Node* rt, std::string_view kind) {
  if (!rt) return nullptr;
  // Each backdrop drifts differently, yet a run after Fx::Reset is reproducible.
  return rt->AddComponent<Ambient>(static_cast<int32_t>(Fx::Range(1, 1e6f)), kind);
}

void Ambient::Update() {
  if (Time::time < nextAt) return;
  // Counted from now, so a long frame brings one mote, not a backlog.
  nextAt = Time::time + Theme::AmbientEvery * Range(0.6f, 1.4f);
  Spawn();
}

void Ambient::Spawn() {
  Node* host = GetNode();
  const Vector2 size = host->Size();
  const float w = size.x, h = size.y;
  const Color tint = Color::Lerp(Theme::Moon, Theme::Candle, Range(0, 0.6f)).WithAlpha(0);
  Image* mote = Ui::Img(host, "Mote", Ui::Art(std::string(Theme::ArtKeys::Mote), Ui::Glow()), tint);
  const float s = Range(14, 34);
  const float u = Range(-0.5f, 0.5f), v = Range(0.2f, 0.55f);
  const float T = Range(4, 7);
  const float dx = Range(-90, 90), r = Range(0.5f, 0.9f);
  const float alpha = Range(0.5f, 0.9f);
  Node* n = mote->GetNode();
  Ui::Place(n, {0.5f, 0.5f}, {w * u, -h * v}, {s, s});
  // With h 1000, v 0.4 and r 0.7 the mote rises from -400 to 300.
  DOAnchorPos(n, {w * u + dx, -h * v + h * r}, T).SetEase(Ease::OutSine);
  Ref<Node> self = n;
  Sequence seq = Tweens::NewSequence();
  // The three parts add up to T, so the mote is gone just as its drift ends.
  seq.Append(DOFade(mote, alpha, 0.3f * T))
      .AppendInterval(0.3f * T)
      .Append(DOFade(mote, 0.f, 0.4f * T))
      .SetLink(n->Lifetime())
      .OnComplete([self] {
        if (Node* p = self.Get()) Node::Destroy(p);
      });
}

void Ambient::OnDestroy() { KillTweensInChildren(GetNode()); }
