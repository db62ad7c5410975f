#pragma once
// What a first play-through of the loaded script can reach: every sequence of answers, from
// the prologue through level 50's intro, each scene once in the order the controller plays it,
// with trust applied by the game's own rule and keepsakes earned as the reward screen earns
// them. Trust is followed only up to the largest threshold any rule compares it with, so the
// walk stays small however many choice points the script has; it is exact for what it reports.

#include <cstdint>
#include <vector>

namespace StoryReach {

struct Result {
  bool guest = false;   // the guest's farewell (every keepsake held)
  bool family = false;  // the family's farewell (nobody trusted enough)
  bool named = false;   // a character's own farewell
  std::vector<int32_t> keepsakes;    // keepsake levels some play-through earns, in level order
  std::vector<int32_t> unreachable;  // keepsake levels none earns
};

Result FirstPlaythrough();

}  // namespace StoryReach
