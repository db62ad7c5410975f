/*
 * Translates SDL key codes into the game's keys, folding twins such as Return and keypad Enter
 * into one.
 */
#include "engine/sdl/SdlKeys.h"

namespace SdlKeys {

Key KeyOf(SDL_Keycode k, bool& known) {
  known = true;
  switch (k) {
    case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::Escape;
    case SDLK_F11: return Key::F11;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_SPACE: return Key::Space;
    case SDLK_LCTRL: case SDLK_RCTRL: return Key::Ctrl;
    case SDLK_h: return Key::H;
    case SDLK_v: return Key::V;
    case SDLK_z: return Key::Z;
    // The Escape returned here is only a filler, so callers must check `known` before using the
    // result.
    default: known = false; return Key::Escape;
  }
}

}  // namespace SdlKeys
