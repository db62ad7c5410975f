/*
 * Asks the X server for a window's actual size through the native handle SDL exposes, and reports
 * false in builds without X11 or under another video driver.
 */
#include "engine/sdl/WindowSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace WindowSize {

namespace {

bool AskWindowSystem(SDL_Window* window, int& width, int& height) {
#if defined(MJ_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks this version, so it must be filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return width > 0 && height > 0;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

}  // namespace

std::function<bool(SDL_Window*, int&, int&)> Real = AskWindowSystem;

}  // namespace WindowSize
