#pragma once
// Ambient: a slow drizzle of glowing motes floating up over a backdrop or a portrait, on the
// scaled clock (pausing the game pauses it). Motes are children of the node, placed around the
// centre of its rectangle; each fades in, drifts, fades out and destroys itself. Destroying the
// node kills its motes' tweens.

#include <string>
#include <string_view>

#include "core/SeededRandom.h"
#include "engine/Component.h"
#include "look/Theme.h"

class Ambient final : public Component {
 public:
  explicit Ambient(int32_t seed = 1, std::string_view kind = Theme::AmbientKind) : kind(kind), rng(seed) {}

  // Adds an Ambient (of the default kind) to `rt` and returns it; null for no node.
  static Ambient* Attach(Node* rt, std::string_view kind = Theme::AmbientKind);

  std::string kind;
  float nextAt = 0;  // scaled time of the next mote

  void Update() override;
  void OnDestroy() override;

  // Spawns one mote now (what Update does when it is due).
  void Spawn();

 private:
  float Range(float lo, float hi) { return lo + static_cast<float>(rng.NextDouble()) * (hi - lo); }
  SeededRandom rng;
};
