#pragma once
// Which input events activate the page, so the browser lets it start sound: a key going down
// (not Escape), a mouse button going down, a finger lifting. A touch's start does not count,
// nor does a mouse only moving; an audio device opened before any of them starts suspended.

#include <SDL.h>

namespace UserActivation {

bool Activates(const SDL_Event& e);

}  // namespace UserActivation
