// The window loop on SDL's offscreen driver: mouse presses land where they were made (window y
// down becomes canvas y up), Escape is the back key, focus loss pauses, --frames ends the loop.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/sdl/Run.h"

namespace {

struct Seen {
  int clicks = 0;
  bool back = false;
  bool paused = false;
  int frames = 0;
};
Seen seen;

struct Probe : Component {
  int PointerEvents() const override { return PointerMask::Down | PointerMask::Click; }
  void OnPointerClick(const PointerEvent&) override { ++seen.clicks; }
  void Update() override {
    ++seen.frames;
    if (Input::BackPressed()) seen.back = true;
  }
  void OnApplicationPause(bool p) override { seen.paused = seen.paused || p; }
};

void Push(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  e.button.windowID = 0;
  SDL_PushEvent(&e);
}

TEST(WindowLoop, EventsReachTheSceneAndFramesEndTheLoop) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const char* argv[] = {"game", "--window", "270x480", "--frames", "12"};
  seen = {};
  const int code = SdlRun::Run(5, argv, [](const LaunchOptions& o) {
    EXPECT_EQ(o.frames, 12);
    Node* canvas = Node::Create("Canvas");
    canvas->AddComponent<Canvas>();
    Node* corner = Node::Create("TopLeft", canvas);  // the top-left 100 x 100 pixels
    corner->anchorMin = corner->anchorMax = {0, 1};
    corner->pivot = {0, 1};
    corner->sizeDelta = {100, 100};
    corner->AddComponent<Image>();
    corner->AddComponent<Probe>();
    Push(SDL_MOUSEBUTTONDOWN, 20, 20);  // near the window's top-left: inside
    Push(SDL_MOUSEBUTTONUP, 20, 20);
    Push(SDL_MOUSEBUTTONDOWN, 20, 460);  // bottom-left: outside
    Push(SDL_MOUSEBUTTONUP, 20, 460);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen.clicks, 1);
  EXPECT_TRUE(seen.back);
  EXPECT_TRUE(seen.paused);
  EXPECT_EQ(seen.frames, 12);
}

}  // namespace
