#pragma once
// Real frames without a display: an SDL window on the offscreen video driver (chosen when no
// driver is set) with the opengl renderer when it exists, else software. One context is kept
// for the process; each frame is drawn into a target texture of the list's size.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/DrawList.h"

namespace Offscreen {
// Renders `list` at its size and returns RGBA rows, top row first. False with an error text.
bool Render(const DrawList& list, std::vector<uint8_t>& rgba, std::string& error);
// Renders and writes a PNG.
bool Capture(const DrawList& list, const std::string& path, std::string& error);
// Name of the SDL renderer in use ("opengl", "software"), empty before the first Render.
std::string RendererName();
// Prefers another renderer ("software", "opengl"; empty: opengl, else software) from the
// next Render on.
void UseRenderer(const std::string& name);
// Closes the context (tests; also at exit).
void Shutdown();
}  // namespace Offscreen
