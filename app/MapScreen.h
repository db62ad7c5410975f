#pragma once
// The castle map: one card per chapter with its room, its level buttons, the trust candles of
// its characters and the state of its riddle door, in a list that opens at the chapter being
// played. Rebuilt from the save each time it is shown; it keeps no state of its own (each card's
// door buttons hold their riddle, each level button its level number).
#include <vector>

#include "app/AppScreen.h"
#include "story/Story.h"

class Node;

class MapScreen : public AppScreen {
 public:
  // A card is 540 high on a pitch of 564; the list opens at the last card marked "here".
  static constexpr float CardPitch = 564, CardHeight = 540, CardTop = 10;

  void Start() override;
  void OnDestroy() override;

  // Builds the card of chapter `c` at top offset `y` in `content`; `here` marks the chapter
  // the player is at. Returns the card ("Room" + (c + 1)).
  static Node* Card(Node* content, const std::vector<Story::Chapter>& chapters, int c, float y, bool here);
  // The content offset the list opens at, given the top offset of the last card marked here.
  static float OpeningOffset(float here);
};
