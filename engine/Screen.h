#pragma once
// The drawable surface in pixels and the device's safe area (the part not covered by notches or
// system bars), as the back-end reports them. On desktop the safe area is the window less an
// optional inset that mimics a phone.

#include "engine/Math.h"

class Screen {
 public:
  static inline int width = 1080;
  static inline int height = 1920;
  static inline float dpi = 96;
  // Inset in pixels (left, bottom, right, top) applied to compute the safe area.
  static inline float insetLeft = 0, insetBottom = 0, insetRight = 0, insetTop = 0;
  // -1 never sleeps; kept for the game's "screen never dims" request.
  static inline int sleepTimeout = -1;

  // Pixels, origin bottom-left.
  static Rect SafeArea() {
    return {insetLeft, insetBottom, width - insetLeft - insetRight, height - insetBottom - insetTop};
  }
  static void SetSize(int w, int h) { width = w; height = h; }
  static void Reset() {
    width = 1080; height = 1920; dpi = 96;
    insetLeft = insetBottom = insetRight = insetTop = 0;
    sleepTimeout = -1;
  }
};
