#pragma once
// The window icon: a painter the game fills before the window loop asks for it (right after the
// game's start-up). It returns size x size RGBA pixels, top row first; empty keeps the system's
// default icon. Header only, so the game can set it without linking the back-end.

#include <cstdint>
#include <functional>
#include <vector>

namespace WindowIcon {
inline std::function<std::vector<uint8_t>(int size)> Painter;
// The size the window loop paints (window managers scale it for title bars and task lists).
inline constexpr int Size = 128;
}  // namespace WindowIcon
