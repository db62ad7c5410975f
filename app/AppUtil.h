#pragma once
// Small helpers the shell's screens and views share.
#include <random>
#include <string>
#include <string_view>

#include "engine/Node.h"

namespace AppUtil {

// Every occurrence of `key` replaced by `value`.
inline std::string ReplaceAll(std::string s, std::string_view key, std::string_view value) {
  for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
    s.replace(at, key.size(), value);
  return s;
}

// A uniform float for effects (scatter, pitch, timing) that need no reproducibility.
inline float Uniform(float a, float b) {
  static std::minstd_rand rng(20240607);
  return a + (b - a) * std::uniform_real_distribution<float>(0.f, 1.f)(rng);
}

// Anchored at the parent's top-left corner, pivot at the centre (board cells and jars).
inline void TopLeft(Node* n) {
  n->anchorMin = n->anchorMax = {0, 1};
  n->pivot = {0.5f, 0.5f};
}

}  // namespace AppUtil
