#include "engine/sdl/Offscreen.h"

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/sdl/SdlRenderer.h"

namespace {

struct Context {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlRenderer> draw;
  std::string name;
  bool ownsVideo = false;
  ~Context() {
    draw.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

std::unique_ptr<Context> context;
std::string preferred;

bool Ensure(int w, int h, std::string& error) {
  if (context && context->window) {
    int cw, ch;
    SDL_GetWindowSize(context->window, &cw, &ch);
    if (cw != w || ch != h) SDL_SetWindowSize(context->window, w, h);
    return true;
  }
  context = std::make_unique<Context>();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("video: ") + SDL_GetError();
      context.reset();
      return false;
    }
    context->ownsVideo = true;
  }
  context->window = SDL_CreateWindow("offscreen", 0, 0, w, h, SDL_WINDOW_HIDDEN);
  if (!context->window) {
    error = std::string("window: ") + SDL_GetError();
    context.reset();
    return false;
  }
  std::vector<std::string> drivers{"opengl", "software"};
  if (!preferred.empty()) drivers.insert(drivers.begin(), preferred);
  for (const std::string& driver : drivers) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
    context->renderer = SDL_CreateRenderer(context->window, -1, 0);
    if (context->renderer) break;
  }
  if (!context->renderer) {
    error = std::string("renderer: ") + SDL_GetError();
    context.reset();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(context->renderer, &info) == 0) context->name = info.name;
  context->draw = std::make_unique<SdlRenderer>(context->renderer);
  return true;
}

}  // namespace

namespace Offscreen {

bool Render(const DrawList& list, std::vector<uint8_t>& rgba, std::string& error) {
  if (!Ensure(std::max(list.width, 1), std::max(list.height, 1), error)) return false;
  context->draw->Draw(list);
  int w = 0, h = 0;
  if (!context->draw->ReadPixels(rgba, w, h)) {
    error = std::string("read-back: ") + SDL_GetError();
    return false;
  }
  SDL_RenderPresent(context->renderer);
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
  context.reset();
}

void Shutdown() { context.reset(); }

}  // namespace Offscreen
