// gameicon OUT.png SIZE            the game's icon, SIZE x SIZE pixels (16 to 1024)
// gameicon --bundle DIR GAME       DIR/moonlit-jars.desktop running the binary GAME, and
//                                  DIR/icons/hicolor/NxN/apps/moonlit-jars.png for 48, 128, 256, 512
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/GameIcon.h"
#include "engine/sdl/SdlRenderer.h"
#include "tools/desktop/DesktopEntry.h"

namespace fs = std::filesystem;

namespace {

// Each size gives one NxN folder in the bundle, and the count is printed at the end.
constexpr int Sizes[] = {48, 128, 256, 512};

int Fail(const std::string& what) {
  std::fprintf(stderr, "gameicon: %s\n", what.c_str());
  return 1;
}

bool WriteIcon(const fs::path& file, int size, std::string& error) {
  return WritePng(file.string(), GameIcon::Paint(size), size, size, error);
}

// Stops at the first failure and leaves what was already written in place.
int Bundle(const fs::path& dir, const std::string& game) {
  // A newline in the path would end the Exec line early. The cast matters where char is signed:
  // UTF-8 bytes from 0x80 up would be negative and be refused.
  for (char ch : game)
    if (static_cast<unsigned char>(ch) < 0x20) return Fail("the game's path holds a control character");
  std::error_code ec;
  // The entry needs a full path, as a menu does not start programs from this folder.
  const fs::path exec = fs::absolute(game, ec);
  if (ec || !fs::is_regular_file(exec)) return Fail("no game binary at " + game);
  for (int size : Sizes) {
    const std::string n = std::to_string(size);
    const fs::path folder = dir / "icons" / "hicolor" / (n + "x" + n) / "apps";
    fs::create_directories(folder, ec);
    std::string error;
    // A failed folder short-circuits the write, so the message takes its reason from ec and
    // otherwise from error.
    if (ec || !WriteIcon(folder / (std::string(DesktopEntry::IconName) + ".png"), size, error))
      return Fail("cannot write the " + n + " px icon under " + folder.string() + ": " + (ec ? ec.message() : error));
  }
  const fs::path entry = dir / DesktopEntry::FileName;
  std::ofstream out(entry, std::ios::binary);
  out << DesktopEntry::Text(exec.string());
  // Flushing brings out write errors before success is reported; a failed open shows up here too.
  if (!out.flush()) return Fail("cannot write " + entry.string());
  std::printf("gameicon: %s and %zu icons in %s\n", DesktopEntry::FileName, std::size(Sizes), dir.string().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested first, because the next check refuses a first argument that starts with a dash.
  if (argc == 4 && std::string(argv[1]) == "--bundle") return Bundle(argv[2], argv[3]);
  if (argc != 3 || argv[1][0] == '-')
    return Fail("usage: gameicon OUT.png SIZE | gameicon --bundle DIR GAME_BINARY");
  const std::string s = argv[2];
  int size = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), size);
  // The end pointer must reach the end of the text: "64px" parses as 64 but stops at the p and is
  // refused.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || size < 16 || size > 1024)
    return Fail("SIZE must be a number from 16 to 1024, got \"" + s + "\"");
  std::string error;
  if (!WriteIcon(argv[1], size, error)) return Fail("cannot write " + std::string(argv[1]) + ": " + error);
  return 0;
}
