/*
 * Collects key, text and pointer events as they arrive. BeginFrame turns pending key changes into
 * the down, up and held flags and hands over the ordered edits, so a frame reads settled values.
 * It leaves queued pointer actions alone; Reset drops them.
 */
#include "engine/Input.h"

void Input::FeedKey(Key key, bool pressed, bool repeat) {
  if (key == Key::Ctrl) ctrlLive = pressed;
  if (pressed && key == Key::Backspace) edits.push_back({TextEdit::Kind::Erase, {}});
  if (pressed && key == Key::V && ctrlLive) edits.push_back({TextEdit::Kind::Paste, {}});
  if (repeat) return;
  const int k = static_cast<int>(key);
  if (pressed) {
    if (!held[k]) pendingDown[k] = true;
  } else {
    pendingUp[k] = true;
  }
}

void Input::QueueText(const std::string& utf8) {
  if (utf8.empty()) return;
  if (edits.empty() || edits.back().kind != TextEdit::Kind::Type) edits.push_back({TextEdit::Kind::Type, {}});
  edits.back().text += utf8;
}

void Input::QueuePointer(const PointerInput& p) { pointerQueue.push_back(p); }

void Input::QueueWheel(Vector2 screen, Vector2 notches) {
  QueuePointer({PointerAction::Scroll, screen, 0, notches * WheelStepsPerNotch});
}

void Input::BeginFrame() {
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    down[k] = pendingDown[k];
    up[k] = pendingUp[k];
    // A press and release between two frames sets both down and up, and held ends false because
    // the release is applied second.
    if (pendingDown[k]) held[k] = true;
    if (pendingUp[k]) held[k] = false;
    pendingDown[k] = pendingUp[k] = false;
  }
  frameEdits = std::move(edits);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  edits.clear();
}

void Input::Reset() {
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) down[k] = up[k] = held[k] = pendingDown[k] = pendingUp[k] = false;
  pointerQueue.clear();
  edits.clear();
  frameEdits.clear();
  ctrlLive = false;
  clipboard = nullptr;
  mouse = {};
}
