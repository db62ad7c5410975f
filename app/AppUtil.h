#pragma once
// Small helpers the shell's screens and views share.
#include <charconv>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"

namespace AppUtil {

// Every occurrence of `key` replaced by `value`.
inline std::string ReplaceAll(std::string s, std::string_view key, std::string_view value) {
  for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
    s.replace(at, key.size(), value);
  return s;
}

// The whole of `s` as a decimal integer; false for anything else (signs, spaces, overflow).
inline bool ParseInt(std::string_view s, int& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A command-line flag's number: the argument after args[i], taken (i moves past it) when it lies
// in low..high; else false with "FLAG needs WHAT" in `error`.
inline bool TakeNumber(const std::vector<std::string>& args, size_t& i, int& out, int low, int high,
                       std::string_view what, std::string& error) {
  int v = 0;
  if (i + 1 >= args.size() || !ParseInt(args[i + 1], v) || v < low || v > high) {
    error = args[i] + " needs " + std::string(what);
    return false;
  }
  out = v;
  ++i;
  return true;
}

// A uniform float for effects (scatter, pitch, timing) that need no reproducibility.
inline float Uniform(float a, float b) {
  static std::minstd_rand rng(20240607);
  return a + (b - a) * std::uniform_real_distribution<float>(0.f, 1.f)(rng);
}

// The first active node called `name` at or under `root`, depth first.
inline Node* FindActive(Node* root, std::string_view name) {
  if (!root || !root->ActiveInHierarchy()) return nullptr;
  if (root->name == name) return root;
  for (const auto& child : root->Children())
    if (Node* n = FindActive(child.get(), name)) return n;
  return nullptr;
}

// Anchored at the parent's top-left corner, pivot at the centre (board cells and jars).
inline void TopLeft(Node* n) {
  n->anchorMin = n->anchorMax = {0, 1};
  n->pivot = {0.5f, 0.5f};
}

}  // namespace AppUtil
