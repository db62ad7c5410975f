/*
 * Turns two key presses into clicks on the game screen's own item buttons, so the rules for using
 * an item stay with the buttons.
 */
#include "app/Shortcuts.h"

#include <string_view>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/Modal.h"
#include "engine/Button.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "online/GiftCodePanel.h"

namespace {

// The item button under the game screen, clicked as the pointer would.
void Press(GameScreen& game, std::string_view name) {
  // A missing node or a disabled button makes the key do nothing.
  Node* node = game.GetNode()->Find(std::string("Safe/") + std::string(name));
  ::Button* button = node ? node->GetComponent<::Button>() : nullptr;
  if (button && button->IsInteractable()) button->onClick.Raise();
}

}  // namespace

void Shortcuts::Poll(App& app) {
  const bool ctrl = Input::GetKey(Key::Ctrl);
  // Ctrl tells the two apart, so one poll can never ask for both, and Ctrl+H does nothing.
  const bool rewind = ctrl && Input::GetKeyDown(Key::Z);
  const bool hint = !ctrl && Input::GetKeyDown(Key::H);
  if (!rewind && !hint) return;
  GameScreen* game = app.CurrentAs<GameScreen>();
  if (!game || Modal::Top() || GiftCodePanel::open || EventSystem::Pressed()) return;
  Press(*game, rewind ? "Undo" : "Hint");
}
