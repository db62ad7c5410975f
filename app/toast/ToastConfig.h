#pragma once
// The knobs of one toast (ToastOptions, every field optional) and the defaults they fall back to
// (ToastConfig). Times are unscaled seconds; sizes are units of the toast overlay's canvas
// (reference 1170 x 2532, matching height).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "look/Theme.h"

enum class ToastAnchor { Top = 0, Center = 1, Bottom = 2 };

// What a new toast does when MaxVisible toasts are already on screen.
enum class ToastQueuePolicy { Queue = 0, ReplaceOldest = 1, DropIfFull = 2 };

struct ToastOptions {
  std::optional<float> holdSeconds;
  ToastAnchor anchor = ToastAnchor::Center;
  // Position of the newest toast relative to its anchor point; ToastConfig::DefaultOffset.
  std::optional<Vector2> offset;
  // Share of the safe area's width; anything above ToastConfig::MaxWidthRatio counts as it.
  std::optional<float> maxWidthRatio;
  std::optional<int> maxLines;
  std::optional<float> fontSize;
  std::optional<Color> backgroundColor;
  std::optional<Color> textColor;
  // Toasts with the same key update one toast instead of piling up.
  std::string mergeKey;
  int32_t mergeValue = 0;
  // Builds the text from the merged total (the coin toast's running sum).
  std::function<std::string(int32_t)> mergeText;
  // Higher values jump ahead in the queue.
  int32_t priority = 0;
  ToastQueuePolicy queuePolicy = ToastQueuePolicy::Queue;
  // Shown at once without the fade-in, pushing out the oldest toast when the screen is full.
  bool immediate = false;
  bool persistAcrossScenes = false;
};

struct ToastConfig {
  static constexpr float MaxWidthRatio = 0.8f;
  static constexpr int MaxVisible = 3;
  static constexpr int MaxQueued = 8;
  static constexpr float FadeInSeconds = 0.15f;
  static constexpr float HoldSeconds = 1.6f;
  static constexpr float FadeOutSeconds = 0.25f;
  static constexpr float MergeWindowSeconds = 1.5f;
  static constexpr float ThrottleSeconds = 0.3f;
  static constexpr int MaxLines = 3;
  static constexpr Vector2 Padding{52, 30};
  static constexpr float Spacing = 18;
  static constexpr float LineSpacing = 0;
  static constexpr float FontSize = 50;
  static constexpr float CharacterSpacing = 2;
  // Height of one line of text, in font sizes, for the height cap.
  static constexpr float LineHeight = 1.25f;
  static constexpr Color Background = Theme::Night.WithAlpha(0.94f);
  static constexpr Color TextColor = Color::White();
  static constexpr int SortingOrder = 32000;
  static constexpr Vector2 ReferenceResolution{1170, 2532};
  // Rate of the stacking glide: each frame closes 1 − e^(−rate × dt) of the distance.
  static constexpr float GlideRate = 18;

  static constexpr Vector2 DefaultOffset(ToastAnchor anchor) {
    switch (anchor) {
      case ToastAnchor::Top: return {0, -180};
      case ToastAnchor::Bottom: return {0, 240};
      case ToastAnchor::Center: break;
    }
    return {0, 760};
  }
};
