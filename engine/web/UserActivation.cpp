#include "engine/web/UserActivation.h"

namespace UserActivation {

bool Activates(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: return e.key.keysym.sym != SDLK_ESCAPE;
    case SDL_MOUSEBUTTONDOWN: return e.button.which != SDL_TOUCH_MOUSEID;
    case SDL_FINGERUP: return true;
    default: return false;
  }
}

}  // namespace UserActivation
