// The command-line form of every host's Run: the options parsed, then the host's loop.
#include "engine/Log.h"
#include "engine/sdl/Run.h"

namespace SdlRun {

int Run(int argc, const char* const* argv, const std::function<void(const LaunchOptions&)>& launch) {
  LaunchOptions options;
  std::string error;
  if (!LaunchOptions::Parse(argc, argv, options, error)) {
    Log::Error("[Engine] " + error);
    return 2;
  }
  return Run(options, launch);
}

}  // namespace SdlRun
