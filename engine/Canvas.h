#pragma once
// A canvas is a root node whose rectangle the engine sizes to the window: canvas units times
// its scale factor give pixels. Canvases draw in ascending sortingOrder (ties: creation order)
// and pointers are tried from the top-most canvas down. The scaler on the same node picks the
// scale factor: constant, or scale-with-screen-size against a reference resolution, blending
// width (match 0) and height (match 1) logarithmically. A canvas under another canvas is an
// ordinary node: its scaler and sorting order do nothing.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  Vector2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;
  float scaleFactor = 1;  // ConstantPixelSize

  // Scale factor for a screen of this size.
  float ScaleFor(Vector2 screen) const;
};

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  float planeDistance = 100;  // kept for the camera-space set-up; no effect on drawing

  // Pixels per canvas unit now (from the scaler, 1 without one).
  float ScaleFactor() const;
  // The canvas size in canvas units (window size ÷ scale factor).
  Vector2 Size() const;
  // Root canvases, drawing order (sortingOrder, then creation).
  static std::vector<Canvas*> Sorted();
  uint64_t CreationIndex() const { return creation; }

  void Awake() override;

 private:
  uint64_t creation = 0;
};
