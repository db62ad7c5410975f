#pragma once
// The game's icon, painted from its own art: a night tile with the crescent moon and a jar of
// coloured sand under it, in the theme's colours, bold enough to read at 48 pixels. For the
// window icon and the desktop entry's icon files (tools/desktop). No engine needed.

#include <cstdint>
#include <vector>

namespace GameIcon {
// size x size RGBA pixels, top row first, transparent outside the rounded tile. Sizes below 16
// are painted at 16.
std::vector<uint8_t> Paint(int size);
}  // namespace GameIcon
