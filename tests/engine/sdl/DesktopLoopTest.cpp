// The window loop on SDL's offscreen driver as a desktop player meets it: the remembered window
// size, a resize remembered at quit, Ctrl/H/Z and the wheel reaching the engine, and focus loss
// pausing (and silencing) until focus comes back. Headless runs leave the window memory alone.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/audio/AudioMixer.h"
#include "engine/sdl/Run.h"
#include "engine/sdl/WindowIcon.h"
#include "engine/sdl/WindowMemory.h"
#include "engine/sdl/WindowSize.h"

namespace {

namespace fs = std::filesystem;

// The scene's components write this during a run and the test body reads it once the loop has
// returned. It is a global because the scene is built inside a callback, so SetUp has to clear it
// or one test's results would leak into the next. The two vectors gain one entry per Update: index
// 0 is frame 1.
struct Seen {
  int width = 0, height = 0;
  bool ctrlZ = false, h = false, plainZ = false;
  Vector2 wheel;
  std::vector<bool> pausedByFrame;
  std::vector<bool> mixerPausedByFrame;
};
Seen seen;

// The loop hands out no window handle, so this tries SDL's window ids, which start at 1, and picks
// the one with the game's title. It returns null when none matches, which callers have to check.
SDL_Window* GameWindow() {
  for (Uint32 id = 1; id < 64; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "Moonlit Jars") return w;
  return nullptr;
}

// SDL copies the event into its queue, so passing a local is fine. An event pushed from Update
// waits there until the loop next reads the queue, which is why a step's effect shows in a later
// frame.
void Push(SDL_Event e) { SDL_PushEvent(&e); }

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// Drives one scripted run: frame n of the loop pushes the events of step n.
struct Script : Component {
  int PointerEvents() const override { return PointerMask::Scroll; }
  // Adds up instead of overwriting, so a notch delivered twice would fail the exact comparison in
  // the wheel test.
  void OnScroll(const PointerEvent& e) override { seen.wheel += e.scrollDelta; }
  void Update() override {
    // Needs Ctrl held in the very frame Z goes down. Step 1 queues Ctrl before Z and releases
    // neither until step 2, so frame 2 meets both conditions.
    if (Input::GetKey(Key::Ctrl) && Input::GetKeyDown(Key::Z)) seen.ctrlZ = true;
    if (!Input::GetKey(Key::Ctrl) && Input::GetKeyDown(Key::Z)) seen.plainZ = true;
    if (Input::GetKeyDown(Key::H)) seen.h = true;
    // Sampled before the switch, so entry n - 1 holds the state in which frame n began its update,
    // not anything this frame's own step causes.
    seen.pausedByFrame.push_back(Application::IsPaused());
    seen.mixerPausedByFrame.push_back(AudioMixer::Paused());
    switch (Time::frameCount) {
      case 1:
        Push(KeyEvent(SDL_KEYDOWN, SDLK_LCTRL));
        Push(KeyEvent(SDL_KEYDOWN, SDLK_z));
        break;
      case 2: {
        Push(KeyEvent(SDL_KEYUP, SDLK_z));
        Push(KeyEvent(SDL_KEYUP, SDLK_LCTRL));
        Push(KeyEvent(SDL_KEYDOWN, SDLK_h));
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = 1;
        // The whole and the precise amount carry the same single notch, so the expected total is
        // the same whichever of them is read.
        wheel.wheel.preciseY = 1;
        wheel.wheel.mouseX = 10;
        wheel.wheel.mouseY = 10;  // inside this probe's top-left square
        Push(wheel);
        break;
      }
      case 3: Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)); break;
      case 5: Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)); break;
      case 6:
        // Only runs of six frames or more get this far; shorter ones keep their starting size.
        if (SDL_Window* w = GameWindow()) SDL_SetWindowSize(w, 320, 540);
        break;
      default: break;
    }
  }
};

class DesktopLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The process id and test name keep parallel test processes out of each other's folders.
    // Clearing the folder first removes leftovers of a killed run that had the same id.
    dir = fs::temp_directory_path() / ("mj_loop_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Set here as well as through --data-dir, because tests call WindowMemory::Save before the
    // loop has parsed any arguments.
    Paths::SetDataDirOverride(dir);
    seen = {};
  }
  void TearDown() override {
    // The painter a test installs captures one of its locals by reference. That local is gone by
    // now, so a later run must not find the painter still in place.
    WindowIcon::Painter = nullptr;
    Paths::SetDataDirOverride({});
    fs::remove_all(dir);
  }
  // The argument array only borrows its strings: args and dir own them and outlive the call to
  // SdlRun::Run. The size is noted as the scene is built, so a width still at 0 means the scene
  // callback was never reached.
  int Run(std::vector<std::string> args) {
    std::vector<const char*> argv{"game", "--data-dir", dir.c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    return SdlRun::Run(static_cast<int>(argv.size()), argv.data(), [](const LaunchOptions&) {
      seen.width = Screen::width;
      seen.height = Screen::height;
      Node* canvas = Node::Create("Canvas");
      canvas->AddComponent<Canvas>();
      Node* corner = Node::Create("TopLeft", canvas);
      corner->anchorMin = corner->anchorMax = {0, 1};
      corner->pivot = {0, 1};
      corner->sizeDelta = {100, 100};
      corner->AddComponent<Image>();
      corner->AddComponent<Script>();
    });
  }
  fs::path dir;
};

TEST_F(DesktopLoop, StartsAtTheRememberedSizeAndRemembersAResize) {
  ASSERT_TRUE(WindowMemory::Save({300, 500, false}));
  int painted = 0;
  WindowIcon::Painter = [&painted](int size) {
    ++painted;
    // Four bytes a pixel, so size 32 gives 4096 bytes. Casting the first factor makes the whole
    // product size_t.
    return std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 200);
  };
  ASSERT_EQ(Run({"--frames", "10"}), 0);
  EXPECT_EQ(seen.width, 300);
  EXPECT_EQ(seen.height, 500);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(WindowMemory::Load(), (WindowState{320, 540, false})) << "the resize of frame 6, written at quit";
}

// Both runs stop after two frames, before the script's resize in step 6, so the only sizes in play
// are the given, the stored and the default one.
TEST_F(DesktopLoop, AGivenWindowWinsOverTheMemoryAndABrokenMemoryIsIgnored) {
  ASSERT_TRUE(WindowMemory::Save({300, 500, false}));
  ASSERT_EQ(Run({"--frames", "2", "--window", "200x360"}), 0);
  EXPECT_EQ(seen.width, 200);
  EXPECT_EQ(seen.height, 360);
  EXPECT_EQ(WindowMemory::Load(), (WindowState{300, 500, false})) << "nothing changed, nothing written";

  { std::ofstream(WindowMemory::FilePath()) << "width 5\nheight 5\n"; }
  ASSERT_EQ(Run({"--frames", "2"}), 0);
  EXPECT_GT(seen.height, 5 * 10) << "the default size, not the absurd one";
  // Checks the shape instead of exact numbers: 540 by 960 would give 0.5625, and the tolerance
  // leaves room for rounding to whole pixels.
  EXPECT_NEAR(static_cast<float>(seen.width) / seen.height, 9.f / 16, 0.01f);
}

// Five frames are enough for the input of steps 1 and 2 to arrive.
TEST_F(DesktopLoop, KeysAndTheWheelReachTheEngine) {
  ASSERT_EQ(Run({"--frames", "5", "--window", "270x480"}), 0);
  EXPECT_TRUE(seen.ctrlZ);
  EXPECT_FALSE(seen.plainZ);
  EXPECT_TRUE(seen.h);
  EXPECT_EQ(seen.wheel.y, Input::WheelStepsPerNotch) << "one notch away from the user";
  EXPECT_EQ(seen.wheel.x, 0);
}

TEST_F(DesktopLoop, FocusLossPausesAndSilencesUntilFocusReturns) {
  ASSERT_EQ(Run({"--frames", "8", "--window", "270x480"}), 0);
  // Updates of frames 1..8: the loss pushed in frame 3 is seen from frame 4, the return pushed
  // in frame 5 from frame 6.
  ASSERT_EQ(seen.pausedByFrame.size(), 8u);
  EXPECT_EQ(seen.pausedByFrame, (std::vector<bool>{false, false, false, true, true, false, false, false}));
  // The mixer has to match frame by frame, so sound that stopped or came back one frame late would
  // fail.
  EXPECT_EQ(seen.mixerPausedByFrame, seen.pausedByFrame);
}

// A display that does not answer: the game must not run on in SDL's invisible stand-in.
TEST_F(DesktopLoop, ANamedDisplayThatWillNotOpenEndsTheRunWithAnError) {
  // SetUp chose the offscreen driver. Dropping that choice and the Wayland display leaves the
  // display named below as the one to open.
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("WAYLAND_DISPLAY");
  const char* display = std::getenv("DISPLAY");
  // Copied because the setenv below may invalidate the pointer getenv returned.
  const std::string kept = display ? display : "";
  setenv("DISPLAY", ":987", 1);
  const int code = Run({"--frames", "3", "--window", "270x480"});
  if (kept.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", kept.c_str(), 1);
  EXPECT_NE(code, 0);
  EXPECT_EQ(seen.width, 0) << "the game never started";
}

// A window system that ignores a full-screen request (an X server without a window manager):
// the window keeps its size, and so do the frames drawn into it and the size remembered.
TEST_F(DesktopLoop, AFullScreenRequestNobodyCarriesOutLeavesTheWindowAsItIs) {
  const auto ask = WindowSize::Real;
  // Reports 270 x 480 whatever the window's flags say, which is how a request that nobody carried
  // out looks to the loop.
  WindowSize::Real = [](SDL_Window*, int& w, int& h) {
    w = 270;
    h = 480;
    return true;
  };
  // Static because a local class cannot use the function's automatic variables. It is reset
  // separately since a static keeps its value when the test is repeated in one process.
  static bool settled;
  settled = false;
  struct Probe : Component {
    void Update() override {
      if (Time::frameCount == 2) {
        Push(KeyEvent(SDL_KEYDOWN, SDLK_F11));
        Push(KeyEvent(SDL_KEYUP, SDLK_F11));
      }
      SDL_Window* w = GameWindow();
      // The starting window already has this size and no full-screen flag, so the early frames are
      // skipped; otherwise the test would pass before F11 had any effect.
      if (Time::frameCount > 4 && w && !(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) && Screen::width == 270 &&
          Screen::height == 480) {
        settled = true;
        Application::Quit();
      }
      // At 1 ms or more a frame, the limit of 3000 frames gives the loop at least three seconds to
      // settle. Quit normally ends the run well before that.
      SDL_Delay(1);  // the window loop's own clock decides when to look again
    }
  };
  // The fixture's Run would add Script, whose step 6 resizes the window to 320 x 540, so this test
  // passes its own arguments and scene.
  std::vector<const char*> argv{"game", "--data-dir", dir.c_str(), "--window", "270x480", "--frames", "3000"};
  const int code = SdlRun::Run(static_cast<int>(argv.size()), argv.data(), [](const LaunchOptions&) {
    Node::Create("Probe")->AddComponent<Probe>();
  });
  WindowSize::Real = ask;
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(settled) << "the frame went back to the window's own size";
  EXPECT_EQ(WindowMemory::Load(), (WindowState{270, 480, false}));
}

// Eight frames take the script past its focus and resize steps, so the missing file is not just
// the result of a run in which nothing happened.
TEST_F(DesktopLoop, AHeadlessRunLeavesTheWindowMemoryAlone) {
  ASSERT_EQ(Run({"--headless", "--frames", "8"}), 0);
  EXPECT_FALSE(fs::exists(WindowMemory::FilePath()));
  EXPECT_EQ(seen.width, 540);
}

}  // namespace
