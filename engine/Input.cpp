#include "engine/Input.h"

void Input::FeedKey(Key key, bool pressed) {
  const int k = static_cast<int>(key);
  if (pressed) {
    if (!held[k]) pendingDown[k] = true;
  } else {
    pendingUp[k] = true;
  }
}

void Input::QueuePointer(const PointerInput& p) { pointerQueue.push_back(p); }

void Input::QueueWheel(Vector2 screen, Vector2 notches) {
  QueuePointer({PointerAction::Scroll, screen, 0, notches * WheelStepsPerNotch});
}

void Input::BeginFrame() {
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    down[k] = pendingDown[k];
    up[k] = pendingUp[k];
    if (pendingDown[k]) held[k] = true;
    if (pendingUp[k]) held[k] = false;
    pendingDown[k] = pendingUp[k] = false;
  }
  frameText = std::move(text);
  text.clear();
}

void Input::Reset() {
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) down[k] = up[k] = held[k] = pendingDown[k] = pendingUp[k] = false;
  pointerQueue.clear();
  text.clear();
  frameText.clear();
  mouse = {};
}
