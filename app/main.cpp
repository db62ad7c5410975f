// moonlit-jars, for now: plays a level's stored solution in the terminal.
//   moonlit-jars [LEVEL_FILE PICTURE_FILE]
// Without arguments it plays Assets/Resources/Levels/level_01 with pic_01 when both exist, else
// the hand-written example level of the core tests. Exits 0 when the solution clears the level.

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/TerminalPlayer.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "engine/Paths.h"

namespace {

struct Files {
  std::filesystem::path level, picture;
};

std::optional<Files> DefaultFiles() {
  const auto levels = Paths::ResourcesRoot() / "Levels";
  const Files shipped{levels / "level_01.txt", levels / "pic_01.txt"};
  if (std::filesystem::exists(shipped.level) && std::filesystem::exists(shipped.picture)) return shipped;
  const auto fixtures = Paths::ProjectRoot() / "tests" / "core";
  const Files example{fixtures / "level_fixture.txt", fixtures / "pic_fixture.txt"};
  if (std::filesystem::exists(example.level) && std::filesystem::exists(example.picture)) return example;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Files> files;
  if (argc == 3) {
    files = Files{argv[1], argv[2]};
  } else if (argc == 1) {
    files = DefaultFiles();
    if (!files) {
      std::cerr << "no level to play: neither Assets/Resources/Levels/level_01 nor the example level was found\n";
      return 2;
    }
  } else {
    std::cerr << "usage: moonlit-jars [LEVEL_FILE PICTURE_FILE]\n";
    return 2;
  }

  const auto levelText = Paths::ReadFile(files->level);
  const auto pictureText = Paths::ReadFile(files->picture);
  if (!levelText || !pictureText) {
    std::cerr << "cannot read " << (!levelText ? files->level : files->picture).string() << "\n";
    return 2;
  }
  try {
    const LevelData level = LevelData::Parse(*levelText);
    const Picture picture = Picture::Parse(*pictureText);
    std::cout << "playing " << files->level.string() << " over " << files->picture.string() << "\n";
    return TerminalPlayer::Play(level, picture, std::cout) ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "cannot play this level: " << e.what() << "\n";
    return 2;
  }
}
