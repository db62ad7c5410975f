// The browser starts a page's sound only after the player activates the page; the web host
// opens the audio device on the first event that does, so it never opens suspended.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/web/UserActivation.h"

namespace {

SDL_Event Key(Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event Button(Uint32 type, Uint32 which) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  return e;
}

SDL_Event Of(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

TEST(UserActivation, OnlyTheEventsABrowserCountsStartTheSound) {
  struct Case {
    const char* what;
    SDL_Event event;
    bool activates;
  };
  const Case cases[] = {
      {"a key going down", Key(SDL_KEYDOWN, SDLK_SPACE), true},
      {"Escape, which the browser keeps for itself", Key(SDL_KEYDOWN, SDLK_ESCAPE), false},
      {"a key coming up", Key(SDL_KEYUP, SDLK_SPACE), false},
      {"a mouse button going down", Button(SDL_MOUSEBUTTONDOWN, 0), true},
      {"SDL's mouse copy of a touch", Button(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID), false},
      {"a mouse button coming up", Button(SDL_MOUSEBUTTONUP, 0), false},
      {"the mouse only moving", Of(SDL_MOUSEMOTION), false},
      {"a finger touching down", Of(SDL_FINGERDOWN), false},
      {"a finger moving", Of(SDL_FINGERMOTION), false},
      {"a finger lifting, the end of a tap", Of(SDL_FINGERUP), true},
      {"typed text", Of(SDL_TEXTINPUT), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UserActivation::Activates(c.event), c.activates);
  }
}

}  // namespace
