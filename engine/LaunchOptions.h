#pragma once
// The command line every game binary shares:
//   --headless          no window, no audio device, fixed 1/60 s frames
//   --frames N          quit after N frames
//   --screenshot FILE   write a PNG of the last frame (with --frames, else after 60 frames)
//   --data-dir DIR      persistent data directory (Paths::SetDataDirOverride)
//   --window WxH        window (or headless surface) size in pixels
//   --safe-inset L,B,R,T  pixels kept out of the safe area, to mimic a phone
// Unknown arguments are kept in `rest` for the program's own flags.

#include <string>
#include <vector>

struct LaunchOptions {
  bool headless = false;
  int frames = -1;  // -1: until quit
  std::string screenshot;
  std::string dataDir;
  int width = 0, height = 0;  // 0: choose
  float insetLeft = 0, insetBottom = 0, insetRight = 0, insetTop = 0;
  std::vector<std::string> rest;

  // False with an error text on a malformed value; applies --data-dir on success.
  static bool Parse(int argc, const char* const* argv, LaunchOptions& out, std::string& error);
};
