/*
 * Drives the engine from code in place of a window. Start resets the engine and sizes the screen,
 * Step runs frames, and the input helpers feed EventSystem directly for pointers or Input for keys
 * and the wheel. Pointer positions are in window pixels, so canvas points go through
 * CanvasToScreen first. Render and Screenshot rebuild the draw list and pass it to Offscreen.
 */
#include "engine/headless/Headless.h"

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/sdl/Offscreen.h"

void Headless::Start(int width, int height) {
  Engine::Reset();
  Screen::SetSize(width, height);
}

void Headless::Step(int frames, float delta) {
  for (int i = 0; i < frames; ++i) Engine::Step(delta);
}

Vector2 Headless::CanvasToScreen(Vector2 p, const Canvas* canvas) {
  if (!canvas) {
    const auto sorted = Canvas::Sorted();
    if (sorted.empty()) return p;
    canvas = sorted.back();
  }
  const Node* n = canvas->GetNode();
  const Rect r = n->GetRect();
  // Adding the rect's minimum moves the origin from the corner to the node's own: in a rect
  // starting at (-100, -50), point (10, 10) is local (-90, -40).
  return n->LocalToWorld().Apply(r.min() + p);
}

void Headless::Down(Vector2 s) { EventSystem::PointerDown(s); }
void Headless::Move(Vector2 s) { EventSystem::PointerMove(s); }
void Headless::Up(Vector2 s) { EventSystem::PointerUp(s); }
void Headless::Tap(Vector2 s) {
  EventSystem::PointerDown(s);
  EventSystem::PointerUp(s);
}

void Headless::Drag(Vector2 from, Vector2 to, int steps) {
  steps = std::max(steps, 1);
  EventSystem::PointerDown(from);
  // Starts at 1 because the press already happened at the start point, and ends exactly on the
  // target: four steps from x 0 to 100 move to 25, 50, 75 and 100.
  for (int i = 1; i <= steps; ++i) {
    EventSystem::PointerMove(Vector2::Lerp(from, to, static_cast<float>(i) / steps));
    Engine::Step(1.0f / 60.0f);
  }
  EventSystem::PointerUp(to);
}

void Headless::PressBack() { PressKey(Key::Escape); }

void Headless::KeyDown(Key key) { Input::FeedKey(key, true); }
void Headless::KeyUp(Key key) { Input::FeedKey(key, false); }

void Headless::PressKey(Key key) {
  Input::FeedKey(key, true);
  Input::FeedKey(key, false);
}

void Headless::SetClipboard(const std::string& text) {
  // The lambda owns a copy of the text, so the caller's string need not outlive this call.
  Input::SetClipboardSource([text] { return text; });
}

void Headless::Wheel(Vector2 screen, Vector2 notches) { Input::QueueWheel(screen, notches); }

bool Headless::Render(std::vector<uint8_t>& rgba, std::string& error) {
  Engine::BuildDrawList();
  return Offscreen::Render(Engine::LastDrawList(), rgba, error);
}

bool Headless::Screenshot(const std::string& path, std::string& error) {
  Engine::BuildDrawList();
  return Offscreen::Capture(Engine::LastDrawList(), path, error);
}
