// The game's main loop in a browser, behind the desktop's Run.h: one SDL window on the page's
// canvas (opengles2 over WebGL), frames from emscripten_set_main_loop so the browser's thread
// never blocks, mouse and touch (the first finger) as the pointer, Escape as the back key, a
// hidden page as the pause, a tap on a text field a phone's keyboard. The data directory lives
// on IndexedDB (IDBFS, Environment.js): read back before main runs, written out after every
// completed atomic save. Sound starts once the player has activated the page; a paste comes
// from the browser's paste event; a quit ends the frames.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Screen.h"
#include "engine/audio/AudioDevice.h"
#include "engine/sdl/Run.h"
#include "engine/sdl/SdlKeys.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/web/UserActivation.h"

namespace {

struct Host {
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<SdlRenderer> renderer;
  bool started = false;
  float minInsets[4] = {0, 0, 0, 0};  // --safe-inset: left, bottom, right, top
  SDL_FingerID finger = 0;
  bool fingerDown = false;
  double last = 0;
  bool activated = false;  // the player has tapped or typed: the browser lets sound start
  bool soundAsked = false;
  std::string pasted;  // the text of the browser's latest paste, the clipboard as the game sees it
};

Host* host = nullptr;

// Writes the data directory to IndexedDB; called after every completed atomic save.
void FlushData() {
  EM_ASM({
    if (Module.mjSyncing) {
      Module.mjSyncAgain = true;
      return;
    }
    const sync = () => {
      Module.mjSyncing = true;
      FS.syncfs(false, (error) => {
        if (error) console.warn("[Save] IndexedDB write failed: " + error);
        Module.mjSyncing = false;
        if (Module.mjSyncAgain) {
          Module.mjSyncAgain = false;
          sync();
        }
      });
    };
    sync();
  });
}

// The page's safe area: CSS env(safe-area-inset-*) read from a hidden probe, in canvas pixels,
// never less than --safe-inset asks for.
void ReadSafeArea() {
  double css[4] = {0, 0, 0, 0};  // left, bottom, right, top in CSS pixels
  EM_ASM(
      {
        let probe = Module.mjSafeAreaProbe;
        if (!probe) {
          probe = Module.mjSafeAreaProbe = document.createElement("div");
          probe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;" +
                                "padding:env(safe-area-inset-top) env(safe-area-inset-right) " +
                                "env(safe-area-inset-bottom) env(safe-area-inset-left)";
          document.body.appendChild(probe);
        }
        const style = getComputedStyle(probe);
        const sides = Array.of(style.paddingLeft, style.paddingBottom, style.paddingRight, style.paddingTop);
        for (let i = 0; i < 4; i++) HEAPF64[($0 >> 3) + i] = parseFloat(sides[i]) || 0;
      },
      css);
  const float ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
  float* sides[4] = {&Screen::insetLeft, &Screen::insetBottom, &Screen::insetRight, &Screen::insetTop};
  for (int i = 0; i < 4; ++i) *sides[i] = std::max(host->minInsets[i], static_cast<float>(css[i]) * ratio);
}

void RefreshSize() {
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GetRendererOutputSize(host->sdl, &pw, &ph);
  SDL_GetWindowSize(host->window, &ww, &wh);
  Screen::SetSize(pw, ph);
  Screen::dpi = ww > 0 ? 96.f * pw / ww : 96.f;
}

// The window follows the page's size in CSS pixels; SDL's high-DPI window gives the canvas the
// device's pixel ratio on top, so text stays crisp.
void FitCanvas() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  const int w = static_cast<int>(cssW), h = static_cast<int>(cssH);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(host->window, &ww, &wh);
  if (w > 0 && h > 0 && (w != ww || h != wh)) {
    SDL_SetWindowSize(host->window, w, h);
    ReadSafeArea();  // a turned phone moves its notch
  }
  RefreshSize();
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  Engine::NotifyPause(e->hidden != 0);
  return EM_FALSE;
}

Vector2 ToPixels(float x, float y) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(host->window, &ww, &wh);
  const float kx = ww > 0 ? static_cast<float>(Screen::width) / ww : 1;
  const float ky = wh > 0 ? static_cast<float>(Screen::height) / wh : 1;
  return Vector2{x * kx, Screen::height - y * ky};
}

void HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: {
      bool known;
      const Key k = SdlKeys::KeyOf(e.key.keysym.sym, known);
      if (known) Input::FeedKey(k, e.type == SDL_KEYDOWN, e.key.repeat != 0);
      break;
    }
    case SDL_TEXTINPUT: Input::QueueText(e.text.text); break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
      // Touches arrive as fingers below; SDL's mouse copies of them are dropped.
      if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
      Input::QueuePointer({e.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down : PointerAction::Up,
                           ToPixels(e.button.x, e.button.y), 0, {}});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Input::QueuePointer({PointerAction::Move, ToPixels(e.motion.x, e.motion.y), 0, {}});
      break;
    case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP: {
      // The first finger on the glass is the pointer; the others are ignored until it lifts.
      if (e.type == SDL_FINGERDOWN && !host->fingerDown) {
        host->fingerDown = true;
        host->finger = e.tfinger.fingerId;
      } else if (!host->fingerDown || e.tfinger.fingerId != host->finger) {
        break;
      }
      int ww = 0, wh = 0;
      SDL_GetWindowSize(host->window, &ww, &wh);
      const Vector2 at = ToPixels(e.tfinger.x * ww, e.tfinger.y * wh);
      const PointerAction action = e.type == SDL_FINGERDOWN   ? PointerAction::Down
                                   : e.type == SDL_FINGERUP ? PointerAction::Up
                                                            : PointerAction::Move;
      if (e.type == SDL_FINGERUP) host->fingerDown = false;
      Input::QueuePointer({action, at, 0, {}});
      break;
    }
    default: break;
  }
}

// The browser's paste (Ctrl+V, Cmd+V, its menu, a phone's paste) while a field takes text. SDL's
// key handler cancels Ctrl+V's default, and with it the paste event: the page lets that key
// through to the browser instead, so every paste arrives the same way, as a paste event.
void ListenForPastes() {
  EM_ASM({
    window.addEventListener("keydown", (e) => {
      if (Module.mjTakesText && (e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "v") e.stopImmediatePropagation();
    }, true);
    document.addEventListener("paste", (e) => {
      if (!Module.mjTakesText) return;
      Module.mjPasted = e.clipboardData ? e.clipboardData.getData("text/plain") : "";
      e.preventDefault();
    });
  });
}

// Keys reach SDL through the canvas, which a tap does not focus (SDL cancels the mouse's
// default): the canvas takes the focus at the start and at every press on it.
void KeepKeyboardFocus() {
  EM_ASM({
    const canvas = Module.canvas;
    canvas.addEventListener("pointerdown", () => canvas.focus({preventScroll: true}), true);
    canvas.focus({preventScroll: true});
  });
}

// Moves the text the page left in Module[name] into the game and clears it; false when none.
bool TakePageText(const char* name, std::string& text) {
  const int bytes = EM_ASM_INT(
      {
        const v = Module[UTF8ToString($0)];
        return v === undefined || v === "" ? -1 : lengthBytesUTF8(v) + 1;
      },
      name);
  if (bytes < 0) return false;
  text.assign(static_cast<size_t>(bytes), '\0');
  EM_ASM(
      {
        const key = UTF8ToString($0);
        stringToUTF8(Module[key], $1, $2);
        Module[key] = undefined;
      },
      name, text.data(), bytes);
  text.resize(static_cast<size_t>(bytes) - 1);
  return true;
}

void TakePaste() {
  std::string text;
  if (!TakePageText("mjPasted", text)) return;
  host->pasted = std::move(text);
  Input::QueuePaste();
}

// A phone shows its keyboard only for a focused text element, and only when a tap focused it:
// at the end of a tap that left a game field taking text, a hidden input takes the focus. What
// is typed there arrives as typed text, with "\b" for Backspace, "\r" for Return and "\x1b"
// for Escape. The input holds one space ahead of the caret, so a Backspace always has something
// to delete; a word still being composed arrives when it is done.
void ListenForTouchTyping() {
  EM_ASM({
    const input = Module.mjKeyboard = document.createElement("input");
    input.id = "keyboard";
    input.setAttribute("autocomplete", "off");
    input.setAttribute("autocorrect", "off");
    input.setAttribute("autocapitalize", "off");
    input.spellcheck = false;
    // 16 px: a smaller focused input makes a phone zoom the page.
    input.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;border:0;padding:0;" +
                          "font-size:16px;pointer-events:none";
    document.body.appendChild(input);
    // Written as char codes: the compiler keeps this script in a form where escapes do not survive.
    const backspace = String.fromCharCode(8);
    const enter = String.fromCharCode(13);
    const escape = String.fromCharCode(27);
    const type = (keys) => { Module.mjTyped = (Module.mjTyped || "") + keys; };
    const reset = () => {
      input.value = " ";
      input.setSelectionRange(1, 1);
    };
    const take = () => {
      const v = input.value;
      type(v === "" ? backspace : v[0] === " " ? v.slice(1) : v);
      reset();
    };
    input.addEventListener("input", (e) => { if (!e.isComposing) take(); });
    input.addEventListener("compositionend", take);
    input.addEventListener("keydown", (e) => {
      if (e.key === "Enter") type(enter);
      else if (e.key === "Escape") type(escape);
      else return;
      e.preventDefault();
    });
    Module.canvas.addEventListener("touchend", () => {
      if (!Module.mjTakesText || document.activeElement === input) return;
      reset();
      input.focus({preventScroll: true});
    });
  });
}

void TakeTyping() {
  std::string typed;
  if (!TakePageText("mjTyped", typed)) return;
  const auto press = [](Key key) {
    Input::FeedKey(key, true);
    Input::FeedKey(key, false);
  };
  size_t run = 0;
  for (size_t i = 0; i <= typed.size(); ++i) {
    const char c = i < typed.size() ? typed[i] : '\0';
    if (c != '\0' && c != '\b' && c != '\r' && c != '\x1b') continue;
    Input::QueueText(typed.substr(run, i - run));
    run = i + 1;
    if (c == '\b') press(Key::Backspace);
    if (c == '\r') press(Key::Return);
    if (c == '\x1b') press(Key::Escape);
  }
}

// Text input (key presses as typed text, the paste) only while a field has focus.
void FollowFocus() {
  const bool takesText = InputField::AnyFocused();
  if (takesText == static_cast<bool>(SDL_IsTextInputActive())) return;
  if (takesText) SDL_StartTextInput();
  else SDL_StopTextInput();
  EM_ASM(
      {
        Module.mjTakesText = $0 != 0;
        // The field has let go: the phone's keyboard goes, and keys come to the canvas again.
        if (!Module.mjTakesText && document.activeElement === Module.mjKeyboard) Module.canvas.focus({preventScroll: true});
      },
      takesText);
}

// The page cannot close its own tab. The game ends as on the desktop (quit notices, the
// preferences saved and so written to IndexedDB), its frames and sound stop, and the page says
// it has closed, with a tap to come back; a Quit that did nothing would look broken.
void Close() {
  emscripten_cancel_main_loop();
  Engine::NotifyQuit();
  AudioDevice::Close();
  EM_ASM({
    const closed = document.createElement("div");
    closed.id = "closed";
    closed.style.cssText = "position:fixed;inset:0;display:flex;align-items:center;justify-content:center;" +
                           "padding:24px;box-sizing:border-box;background:#14122a;color:#f1e6c8;" +
                           "font:18px/1.4 sans-serif;text-align:center;cursor:pointer";
    closed.textContent = "You have left the castle. Tap to come back.";
    closed.addEventListener("click", () => location.reload());
    document.body.appendChild(closed);
  });
  Log::Info("[Engine] the game has closed; the page offers to start it again");
}

void Frame() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    HandleEvent(e);
    if (UserActivation::Activates(e)) host->activated = true;
  }
  // Opened before the page is activated, the browser's audio would start suspended, with a
  // warning; until then the mixer runs on the frame clock.
  if (host->activated && !host->soundAsked) {
    host->soundAsked = true;
    AudioDevice::Open();
  }
  TakePaste();
  TakeTyping();
  FitCanvas();
  const double now = emscripten_get_now();
  const float dt = static_cast<float>((now - host->last) / 1000.0);
  host->last = now;
  Engine::Step(dt);
  FollowFocus();
  host->renderer->Draw(Engine::LastDrawList());
  SDL_RenderPresent(host->sdl);
  if (Application::QuitRequested()) {
    Close();
    return;
  }
  if (!host->started) {
    host->started = true;  // the page takes its cover off
    EM_ASM({
      if (Module.mjStarted) Module.mjStarted();
    });
  }
}

}  // namespace

namespace SdlRun {

int Run(const LaunchOptions& options, const std::function<void(const LaunchOptions&)>& launch) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
  // Touches stay touches (the pointer's first finger); the mouse stays the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("[Engine] No window: ") + SDL_GetError());
    return 1;
  }
  static Host state;
  host = &state;
  state.window = SDL_CreateWindow("Moonlit Jars", 0, 0, 540, 960, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  state.sdl = state.window ? SDL_CreateRenderer(state.window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!state.sdl) {
    Log::Error(std::string("[Engine] Renderer failed: ") + SDL_GetError());
    return 1;
  }
  state.renderer = std::make_unique<SdlRenderer>(state.sdl);
  SDL_StopTextInput();
  state.minInsets[0] = options.insetLeft;
  state.minInsets[1] = options.insetBottom;
  state.minInsets[2] = options.insetRight;
  state.minInsets[3] = options.insetTop;
  ReadSafeArea();
  Paths::SetPersistedHook(FlushData);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  Input::SetClipboardSource([] { return host->pasted; });
  ListenForPastes();
  ListenForTouchTyping();
  KeepKeyboardFocus();
  FitCanvas();
  launch(options);
  state.last = emscripten_get_now();
  // Never returns: main's frame is unwound (its destructors do not run) and the browser calls
  // Frame from now on.
  emscripten_set_main_loop(Frame, 0, 1);
  return 0;
}

}  // namespace SdlRun
