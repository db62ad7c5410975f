#pragma once
// The camera that renders the interface canvases: only its clear colour matters here (the canvas
// is drawn in window pixels). Main() is the first enabled camera tagged main.

#include "engine/Component.h"
#include "engine/Math.h"

class Camera : public Component {
 public:
  Color backgroundColor{0, 0, 0, 1};
  bool orthographic = true;
  float nearClipPlane = 0.1f, farClipPlane = 50;
  bool isMain = true;

  static Camera* Main();
  void Awake() override;
};

// Marks where sound is heard. The mixer plays every source at its own volume whatever the
// listener, so this only answers "is there a listener in the scene" (the start-up adds one).
class AudioListener : public Component {};
