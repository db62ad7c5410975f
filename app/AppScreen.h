#pragma once
// Base of the screen components the controller shows one at a time ("Boot", "Home", "Map",
// "Story", "Game", "Reward"). Each builds its own interface under its full-canvas node.
#include "engine/Component.h"

class AppScreen : public Component {
 public:
  // The window changed size: lay out again what was sized from the canvas, exactly as a screen
  // built at the new size, keeping every state. The safe-area roots are already refitted.
  virtual void Relayout() {}
};
