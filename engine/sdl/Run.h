#pragma once
// The game's main loop on this machine. Parses the shared command line (LaunchOptions), then
// either opens a resizable window (--window WxH, else the size and full-screen flag remembered in
// the data directory (WindowMemory), else 9:16 sized to fit the screen; high-DPI aware; F11
// toggles full screen; Escape is the back key; Ctrl, H, V and Z reach Input, Backspace with its key
// repeats; Input's clipboard is SDL's; the wheel scrolls Input::WheelStepsPerNotch steps a notch;
// focus loss and minimising pause, regaining resumes; closing quits; the icon from WindowIcon::Painter) or, with --headless, runs without a window on
// fixed 1/60 s frames and touches no window memory. `launch` runs once before the first frame
// (the game's start-up). Returns the process exit code.

#include <functional>

#include "engine/LaunchOptions.h"

namespace SdlRun {
int Run(int argc, const char* const* argv, const std::function<void(const LaunchOptions&)>& launch);
// The same with options already parsed.
int Run(const LaunchOptions& options, const std::function<void(const LaunchOptions&)>& launch);
}  // namespace SdlRun
