// lookbook --out DIR: writes the look book's contact sheets and sound files into DIR.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/Paths.h"
#include "engine/sdl/Offscreen.h"
#include "tools/lookbook/LookBook.h"

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg.rfind("--out=", 0) == 0) {
      out = arg.substr(6);
    } else {
      std::fprintf(stderr, "lookbook: unknown argument \"%s\"\nusage: lookbook --out DIR\n", arg.c_str());
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: lookbook --out DIR\n");
    return 2;
  }
  // The sound switches are read from a save record; never the player's own.
  const auto data = std::filesystem::temp_directory_path() / ("lookbook-data-" + std::to_string(::getpid()));
  Paths::SetDataDirOverride(data);
  std::string error;
  const bool ok = LookBook::Write(out, error);
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
  if (!ok) {
    std::fprintf(stderr, "lookbook: %s\n", error.c_str());
    return 1;
  }
  std::printf("lookbook: wrote the sheets and sounds to %s (renderer: %s)\n", out.c_str(),
              Offscreen::RendererName().c_str());
  return 0;
}
