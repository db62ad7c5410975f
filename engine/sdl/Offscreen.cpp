/*
 * Renders draw lists to pixels through a hidden SDL window, using one context that is built on
 * demand and reused. Render has Ensure open or reuse the context and size its target texture,
 * draws through SdlRenderer, then reads the pixels back; Capture passes them on to WritePng. The
 * context is shared without a lock, so calls must not overlap.
 */
#include "engine/sdl/Offscreen.h"

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/sdl/SdlRenderer.h"

namespace {

struct Context {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* target = nullptr;  // frames are drawn here, at the size asked for
  int targetW = 0, targetH = 0;
  std::unique_ptr<SdlRenderer> draw;
  std::string name;
  bool ownsVideo = false;
  // The order matters: draw frees its cached textures while their renderer still exists, then the
  // target, renderer and window go, and video last. Null handles are skipped, so Ensure can drop a
  // half-built context at any step.
  ~Context() {
    draw.reset();
    if (target) SDL_DestroyTexture(target);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

std::unique_ptr<Context> context;
std::string preferred;

// The offscreen driver's GL surface keeps the window's first size whatever the window is resized
// to, so frames go to a target texture of the size asked for, made again when that changes.
bool SizeTarget(int w, int h, std::string& error) {
  if (context->target && context->targetW == w && context->targetH == h) return true;
  // On failure the target becomes null, so the next call tries again even at the same size.
  if (context->target) SDL_DestroyTexture(context->target);
  context->target = SDL_CreateTexture(context->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!context->target) {
    error = std::string("target: ") + SDL_GetError();
    return false;
  }
  context->targetW = w;
  context->targetH = h;
  return true;
}

bool Ensure(int w, int h, std::string& error) {
  if (context && context->renderer) return SizeTarget(w, h, error);
  context = std::make_unique<Context>();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("video: ") + SDL_GetError();
      context.reset();
      return false;
    }
    // Set only when video was started here; video that the windowed host already opened is left
    // running on close.
    context->ownsVideo = true;
  }
  context->window = SDL_CreateWindow("offscreen", 0, 0, w, h, SDL_WINDOW_HIDDEN);
  if (!context->window) {
    error = std::string("window: ") + SDL_GetError();
    context.reset();
    return false;
  }
  std::vector<std::string> drivers{"opengl", "software"};
  // The preferred name goes in front and the usual two stay as fallbacks; a repeated name only
  // means another try.
  if (!preferred.empty()) drivers.insert(drivers.begin(), preferred);
  for (const std::string& driver : drivers) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
    context->renderer = SDL_CreateRenderer(context->window, -1, 0);
    if (context->renderer) break;
  }
  if (!context->renderer || !SDL_RenderTargetSupported(context->renderer)) {
    error = std::string("renderer: ") + (context->renderer ? "no render targets" : SDL_GetError());
    context.reset();
    return false;
  }
  SDL_RendererInfo info;
  // The name comes from the renderer SDL really opened, which may differ from the one asked for.
  if (SDL_GetRendererInfo(context->renderer, &info) == 0) context->name = info.name;
  context->draw = std::make_unique<SdlRenderer>(context->renderer);
  return SizeTarget(w, h, error);
}

}  // namespace

namespace Offscreen {

bool Render(const DrawList& list, std::vector<uint8_t>& rgba, std::string& error) {
  // An empty list still gets a 1x1 target, and the size check below then reports it as a failure.
  if (!Ensure(std::max(list.width, 1), std::max(list.height, 1), error)) return false;
  if (SDL_SetRenderTarget(context->renderer, context->target) != 0) {
    error = std::string("target: ") + SDL_GetError();
    return false;
  }
  context->draw->Draw(list);
  int w = 0, h = 0;
  const bool read = context->draw->ReadPixels(rgba, w, h);
  // The error text is taken before the target is switched back, since that call may replace SDL's
  // last error.
  if (!read) error = std::string("read-back: ") + SDL_GetError();
  SDL_SetRenderTarget(context->renderer, nullptr);  // a texture target is never presented
  if (!read) return false;
  if (w != list.width || h != list.height) {
    error = "surface is " + std::to_string(w) + "x" + std::to_string(h);
    return false;
  }
  return true;
}

bool Capture(const DrawList& list, const std::string& path, std::string& error) {
  std::vector<uint8_t> rgba;
  if (!Render(list, rgba, error)) return false;
  return WritePng(path, rgba, list.width, list.height, error);
}

std::string RendererName() { return context ? context->name : std::string(); }

void UseRenderer(const std::string& name) {
  if (name == preferred) return;
  preferred = name;
  // The next Render builds a new context with the new preference; until then RendererName is
  // empty.
  context.reset();
}

void Shutdown() { context.reset(); }

}  // namespace Offscreen
