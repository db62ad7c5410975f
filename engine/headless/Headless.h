#pragma once
// The engine without a window or audio device, for tests and bots: a chosen surface size, frames
// stepped on a fixed clock, pointer actions sent at canvas points, the node tree read by path,
// and real frames rendered through SDL's offscreen driver (PNG screenshots, pixel read-back).

#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

class Canvas;

class Headless {
 public:
  // Resets the engine and sets the surface size in pixels.
  static void Start(int width = 540, int height = 960);
  // Runs `frames` frames of `delta` seconds each.
  static void Step(int frames = 1, float delta = 1.0f / 60.0f);

  // A point of a canvas (canvas units, origin at its bottom-left corner) in window pixels.
  // Null canvas: the top-most canvas.
  static Vector2 CanvasToScreen(Vector2 canvasPoint, const Canvas* canvas = nullptr);

  // Pointer actions, routed at once (no frame needed), at window pixels.
  static void Down(Vector2 screen);
  static void Move(Vector2 screen);
  static void Up(Vector2 screen);
  // Down and up at the same point.
  static void Tap(Vector2 screen);
  // Down at `from`, moves in `steps` equal parts (one frame each), up at `to`.
  static void Drag(Vector2 from, Vector2 to, int steps = 8);
  static void PressBack();  // the back key goes down on the next frame
  // Keys as the window back-end feeds them: latched by the next frame. PressKey goes down and up
  // within that frame; hold a modifier with KeyDown ... KeyUp around it (Ctrl+Z).
  static void KeyDown(Key key);
  static void KeyUp(Key key);
  static void PressKey(Key key);
  // What Ctrl+V pastes from now on.
  static void SetClipboard(const std::string& text);
  // The mouse wheel turned by `notches` (y up = away from the user) with the pointer at `screen`,
  // queued like the window back-end's wheel and routed by the next frame.
  static void Wheel(Vector2 screen, Vector2 notches);

  // Renders the current state (layout and draw list first). RGBA rows, top row first.
  static bool Render(std::vector<uint8_t>& rgba, std::string& error);
  static bool Screenshot(const std::string& path, std::string& error);
};
