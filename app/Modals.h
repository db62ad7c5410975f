#pragma once
// The game's dialogs, built on the Modal frame: pause, stuck, out of moves and buying an item
// (the game screen's), plus the shop, settings and quit confirmation. Slot 0 is the hint item,
// slot 1 the rewind item.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/Math.h"
#include "online/OnlineShell.h"
#include "save/Reward.h"

class GameScreen;
class Label;
class Modal;
class Node;

class Modals {
 public:
  static const std::array<std::string_view, 2> ItemNames;
  static const std::array<std::string_view, 2> ItemIcons;
  static const std::array<std::string_view, 2> ItemText;

  // Raised when the shop opens and when it goes (closed or swept away). The online start-up
  // listens; the events live with it, below the screens, so these name the same two.
  static inline Event<>& ShopOpened = OnlineShell::ShopOpened;
  static inline Event<>& ShopClosed = OnlineShell::ShopClosed;

  static Modal* Pause(GameScreen* game);
  static Modal* Stuck(GameScreen* game);
  static Modal* OutOfMoves(GameScreen* game);
  // Asks before the level starts over and its moves are thrown away.
  static Modal* ConfirmRestart(GameScreen* game);
  static Modal* GetItem(int slot, std::function<void()> got);
  static Modal* Shop(std::function<void()> changed);
  static Modal* Settings();
  static Modal* Quit();
  // The portrait gallery of the 50 levels, and one awakened portrait.
  static Modal* Album();
  static Modal* ViewMemory(int level);
  // The gift-code panel (its own canvas above the dialogs).
  static void GiftCode();

  // Each reward as its amount (coins) or "Name xN", joined with " + ".
  static std::string RewardLabel(const std::vector<Reward>& rewards);
  // The toast "Not enough coins" and the refusal sound.
  static void NotEnoughCoins();
  // Word-wrapped centred text at the body's top centre, y down from it.
  static Label* Body(Node* body, const std::string& text, float y, float size);
  // A solid button anchored at the body's top (top = true) or bottom centre.
  static Node* BodyButton(Node* body, const std::string& name, const std::string& label, Color accent, float font,
                          bool top, Vector2 pos, Vector2 size, std::function<void()> onClick);
};
