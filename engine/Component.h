#pragma once
// Behaviour attached to a node. The frame loop calls the notifications below in the one order
// documented in engine/README.md:
//   Awake        once, inside AddComponent
//   OnEnable     when the component becomes enabled on an active node (also inside AddComponent)
//   Start        once, at the start of the first frame in which it is enabled and active
//   Update       every frame while enabled and active (scaled and unscaled time in Time)
//   LateUpdate   every frame after Update and the tweens
//   OnDisable    when it stops being enabled-and-active, and before OnDestroy
//   OnDestroy    once, at the end of the frame in which Destroy was called (or at DestroyImmediate)
// Pointer handlers are called only for the event kinds named by PointerEvents().

#include <type_traits>

#include "engine/Math.h"
#include "engine/Object.h"

class Node;
struct PointerEvent;

namespace PointerMask {
constexpr int Down = 1, Up = 2, Click = 4, Drag = 8, Scroll = 16;
}

class Component : public Object {
 public:
  Node* GetNode() const { return node; }
  bool Enabled() const { return enabled; }
  void SetEnabled(bool on);
  // Enabled and on a node that is active in the hierarchy.
  bool IsActiveAndEnabled() const;

  template <typename T> T* GetComponent() const;
  template <typename T> T* AddComponent();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // The node's rectangle changed size (noticed during layout, before drawing).
  virtual void OnRectSizeChanged() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Which pointer events this component receives (PointerMask bits).
  virtual int PointerEvents() const { return 0; }
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
  virtual void OnScroll(const PointerEvent&) {}

 private:
  friend class Node;
  friend class Engine;
  Node* node = nullptr;
  bool enabled = true;
  bool awoken = false;
  bool started = false;
  bool enabledNotified = false;  // OnEnable delivered and OnDisable not yet
};
