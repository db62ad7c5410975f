#pragma once
// The size the window system really gives a window, in window points. SDL keeps a record of its
// own, which goes stale where nothing carries out a full-screen request (an X server without a
// window manager): SDL then believes the window covers the display while it kept its size, and
// draws a frame of the wrong size into it.

#include <functional>

struct SDL_Window;

namespace WindowSize {

// False when the window system cannot be asked (then SDL's record is all there is). Tests may
// replace it to play a window system that ignores a request.
extern std::function<bool(SDL_Window* window, int& width, int& height)> Real;

}  // namespace WindowSize
