#pragma once
// The keys the game reads (Input's Key), from SDL's key codes: shared by every SDL host.

#include <SDL.h>

#include "engine/Input.h"

namespace SdlKeys {
// The game's key for `k`; `known` is false for every key the game does not read.
Key KeyOf(SDL_Keycode k, bool& known);
}  // namespace SdlKeys
