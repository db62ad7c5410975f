#include "engine/sdl/Run.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "engine/sdl/Offscreen.h"
#include "engine/sdl/SdlKeys.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/WindowIcon.h"
#include "engine/sdl/WindowMemory.h"
#include "engine/sdl/WindowSize.h"
#include "engine/audio/AudioDevice.h"

namespace {

constexpr float FixedDelta = 1.0f / 60.0f;
// How long a window manager may take to carry out a size or full-screen change.
constexpr double SizeSettleSeconds = 0.5;

void ApplyInsets(const LaunchOptions& o) {
  Screen::insetLeft = o.insetLeft;
  Screen::insetBottom = o.insetBottom;
  Screen::insetRight = o.insetRight;
  Screen::insetTop = o.insetTop;
}

bool Screenshot(const std::string& path) {
  std::string error;
  if (!Offscreen::Capture(Engine::LastDrawList(), path, error)) {
    Log::Error("[Engine] Screenshot failed: " + error);
    return false;
  }
  Log::Info("[Engine] Screenshot written to " + path);
  return true;
}

int RunHeadless(const LaunchOptions& o, const std::function<void(const LaunchOptions&)>& launch) {
  Screen::SetSize(o.width > 0 ? o.width : 540, o.height > 0 ? o.height : 960);
  ApplyInsets(o);
  launch(o);
  for (int frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
    Engine::Step(FixedDelta);
    if (Application::QuitRequested()) break;
  }
  Engine::NotifyQuit();
  int code = 0;
  if (!o.screenshot.empty() && !Screenshot(o.screenshot)) code = 1;
  Offscreen::Shutdown();
  Engine::Reset();  // the scene goes before the services' statics do
  return code;
}

// The first window: --window, else the remembered one (shrunk to fit a smaller screen), else
// 9:16 at 90 % of the screen's height.
WindowState StartState(const LaunchOptions& o) {
  if (o.width > 0 && o.height > 0) return {o.width, o.height, false};
  SDL_Rect usable{0, 0, 0, 0};
  const bool knowScreen = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
  if (std::optional<WindowState> kept = WindowMemory::Load()) {
    if (knowScreen && (kept->width > usable.w || kept->height > usable.h)) {
      const double k =
          std::min(static_cast<double>(usable.w) / kept->width, static_cast<double>(usable.h) / kept->height);
      kept->width = std::max(WindowMemory::MinSide, static_cast<int>(kept->width * k));
      kept->height = std::max(WindowMemory::MinSide, static_cast<int>(kept->height * k));
      Log::Info("[Window] the remembered size is larger than this screen: " + std::to_string(kept->width) + "x" +
                std::to_string(kept->height));
    }
    return *kept;
  }
  if (!knowScreen) usable = {0, 0, 540, 960};
  int h = std::max(320, static_cast<int>(usable.h * 0.9f));
  int w = h * 9 / 16;
  if (w > usable.w) {
    w = static_cast<int>(usable.w * 0.9f);
    h = w * 16 / 9;
  }
  return {w, h, false};
}

void SetIcon(SDL_Window* window) {
  if (!WindowIcon::Painter) return;
  const int size = WindowIcon::Size;
  std::vector<uint8_t> rgba = WindowIcon::Painter(size);
  if (rgba.size() != static_cast<size_t>(size) * size * 4) return;
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
}

std::string ClipboardText() {
  char* text = SDL_GetClipboardText();  // "" when empty or on failure, never null
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

double Seconds() { return static_cast<double>(SDL_GetTicks64()) / 1000.0; }

bool Named(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

// Opens SDL's video on the display the environment names, never on a stand-in: left to itself
// SDL falls back to its invisible offscreen driver when the real one fails to open, and the game
// would run on with no window. A driver chosen in SDL_VIDEODRIVER is taken as asked. Each
// candidate is tried twice: its first opening fails now and then on a busy desktop.
bool OpenVideo(std::string& error) {
  if (Named("SDL_VIDEODRIVER")) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    error = std::string("SDL video failed: ") + SDL_GetError();
    return false;
  }
  std::vector<const char*> drivers;
  if (Named("WAYLAND_DISPLAY")) drivers.push_back("wayland");
  if (Named("DISPLAY")) drivers.push_back("x11");
  if (drivers.empty()) {
    error = "no display is named (DISPLAY or WAYLAND_DISPLAY); run with --headless to play without a window";
    return false;
  }
  bool open = false;
  for (size_t i = 0; i < drivers.size() * 2 && !open; ++i) {
    const char* driver = drivers[i / 2];
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
      const char* opened = SDL_GetCurrentVideoDriver();
      open = opened && std::string_view(opened) == driver;
      if (!open) SDL_Quit();
    }
    if (!open) error = std::string("the display's video driver (") + driver + ") did not open: " + SDL_GetError();
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // the video is open; later openings choose afresh
  return open;
}

int RunWindow(const LaunchOptions& o, const std::function<void(const LaunchOptions&)>& launch) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  std::string videoError;
  if (!OpenVideo(videoError)) {
    Log::Error("[Engine] No window: " + videoError);
    return 1;
  }
  const WindowState start = StartState(o);
  SDL_Window* window =
      SDL_CreateWindow("Moonlit Jars", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start.width, start.height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    Log::Error(std::string("[Engine] Window failed: ") + SDL_GetError());
    SDL_Quit();
    return 1;
  }
  if (start.fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  WindowMemory memory(start);
  // The window's size as the window system has it (SDL's own record where it cannot be asked).
  auto realSize = [&](int& w, int& h) {
    if (!WindowSize::Real || !WindowSize::Real(window, w, h)) SDL_GetWindowSize(window, &w, &h);
  };
  // When SDL's record of the size is next held against the window system's: once a change has
  // had time to be carried out (a window manager takes a moment to go full screen).
  double checkAt = -1;
  // What the window shows now; the size only while it is neither full screen nor maximised, so
  // the windowed size survives both.
  auto noteWindow = [&] {
    WindowState now = memory.Latest();
    const Uint32 flags = SDL_GetWindowFlags(window);
    now.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    if (!now.fullscreen && !(flags & SDL_WINDOW_MAXIMIZED)) realSize(now.width, now.height);
    memory.Note(now, Seconds());
    checkAt = Seconds() + SizeSettleSeconds;
  };
  SDL_StopTextInput();
  Input::SetClipboardSource(ClipboardText);
  SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!sdl) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl) {
    Log::Error(std::string("[Engine] Renderer failed: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  auto renderer = std::make_unique<SdlRenderer>(sdl);
  auto refreshSize = [&] {
    int pw, ph;
    SDL_GetRendererOutputSize(sdl, &pw, &ph);
    Screen::SetSize(pw, ph);
    int ww, wh;
    SDL_GetWindowSize(window, &ww, &wh);
    Screen::dpi = ww > 0 ? 96.f * pw / ww : 96.f;
  };
  // Where nothing carried out a full-screen request, SDL believes the window covers the display
  // while it kept its size: back to the window as it really is, and SDL told so.
  auto trueUp = [&] {
    int rw = 0, rh = 0, ww = 0, wh = 0;
    realSize(rw, rh);
    SDL_GetWindowSize(window, &ww, &wh);
    if (rw == ww && rh == wh) return;
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
      Log::Warning("[Window] full screen did not happen here (no window manager?): staying in the window");
      SDL_SetWindowFullscreen(window, 0);
    }
    SDL_SetWindowSize(window, rw, rh);
    refreshSize();
    noteWindow();
  };
  refreshSize();
  ApplyInsets(o);
  AudioDevice::Open();
  launch(o);
  SetIcon(window);

  auto toPixels = [&](int x, int y) {
    int ww, wh;
    SDL_GetWindowSize(window, &ww, &wh);
    const float kx = ww > 0 ? static_cast<float>(Screen::width) / ww : 1;
    const float ky = wh > 0 ? static_cast<float>(Screen::height) / wh : 1;
    return Vector2{x * kx, Screen::height - y * ky};
  };

  int code = 0;
  Uint64 last = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  for (int frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
    SDL_Event e;
    bool quit = false;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST: case SDL_WINDOWEVENT_MINIMIZED: Engine::NotifyPause(true); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: case SDL_WINDOWEVENT_RESTORED: Engine::NotifyPause(false); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: refreshSize(); noteWindow(); break;
            default: break;
          }
          break;
        case SDL_KEYDOWN: case SDL_KEYUP: {
          bool known;
          const Key k = SdlKeys::KeyOf(e.key.keysym.sym, known);
          if (!known) break;
          // Repeats reach Input too: a held Backspace keeps erasing.
          Input::FeedKey(k, e.type == SDL_KEYDOWN, e.key.repeat != 0);
          if (k == Key::F11 && e.type == SDL_KEYDOWN && !e.key.repeat) {
            const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            noteWindow();
          }
          break;
        }
        case SDL_TEXTINPUT: Input::QueueText(e.text.text); break;
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
          if (e.button.button != SDL_BUTTON_LEFT) break;
          Input::QueuePointer({e.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down : PointerAction::Up,
                               toPixels(e.button.x, e.button.y), 0, {}});
          break;
        case SDL_MOUSEMOTION:
          Input::QueuePointer({PointerAction::Move, toPixels(e.motion.x, e.motion.y), 0, {}});
          break;
        case SDL_MOUSEWHEEL: {
          // Where the pointer was when the wheel turned; natural scrolling reports flipped steps.
          const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
          Input::QueueWheel(toPixels(e.wheel.mouseX, e.wheel.mouseY),
                            Vector2{e.wheel.preciseX, e.wheel.preciseY} * flip);
          break;
        }
        default: break;
      }
    }
    if (quit) break;
    if (checkAt >= 0 && Seconds() >= checkAt) {
      checkAt = -1;
      trueUp();
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    const float dt = static_cast<float>((now - last) / freq);
    last = now;
    Engine::Step(dt);
    // Text input (and a phone's keyboard) only while a field has focus.
    if (InputField::AnyFocused() != static_cast<bool>(SDL_IsTextInputActive())) {
      if (InputField::AnyFocused()) SDL_StartTextInput();
      else SDL_StopTextInput();
    }
    renderer->Draw(Engine::LastDrawList());
    if (!o.screenshot.empty() && o.frames > 0 && frame == o.frames - 1) {
      std::vector<uint8_t> rgba;
      int pw, ph;
      std::string error;
      if (!renderer->ReadPixels(rgba, pw, ph) || !WritePng(o.screenshot, rgba, pw, ph, error)) {
        Log::Error("[Engine] Screenshot failed: " + error);
        code = 1;
      } else {
        Log::Info("[Engine] Screenshot written to " + o.screenshot);
      }
    }
    SDL_RenderPresent(sdl);
    memory.Tick(Seconds());
    if (Application::QuitRequested()) break;
    if (Application::targetFrameRate > 0) {
      const double target = 1.0 / Application::targetFrameRate;
      const double spent = (SDL_GetPerformanceCounter() - now) / freq;
      if (spent < target) SDL_Delay(static_cast<Uint32>((target - spent) * 1000));
    }
  }
  memory.Flush();
  Engine::NotifyQuit();
  Engine::Reset();  // sources and textures go while the mixer and renderer still exist
  AudioDevice::Close();
  renderer.reset();
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(window);
  Offscreen::Shutdown();  // any offscreen context dies with the video subsystem
  SDL_Quit();
  return code;
}

}  // namespace

namespace SdlRun {

int Run(const LaunchOptions& options, const std::function<void(const LaunchOptions&)>& launch) {
  return options.headless ? RunHeadless(options, launch) : RunWindow(options, launch);
}

}  // namespace SdlRun
