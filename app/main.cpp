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

struct Texts {
  std::string levelName, pictureName;
  std::optional<std::string> level, picture;
  bool Complete() const { return level && picture; }
};

Texts FromFiles(const std::filesystem::path& level, const std::filesystem::path& picture) {
  return {level.string(), picture.string(), Paths::ReadFile(level), Paths::ReadFile(picture)};
}

// The first shipped level when it is there, else the example level of the core tests.
Texts DefaultTexts() {
  Texts shipped{"Levels/level_01", "Levels/pic_01", Paths::ReadTextResource("Levels/level_01"),
                Paths::ReadTextResource("Levels/pic_01")};
  if (shipped.Complete()) return shipped;
  const auto fixtures = Paths::ProjectRoot() / "tests" / "core";
  return FromFiles(fixtures / "level_fixture.txt", fixtures / "pic_fixture.txt");
}

}  // namespace

int main(int argc, char** argv) {
  Texts texts;
  if (argc == 3) {
    texts = FromFiles(argv[1], argv[2]);
  } else if (argc == 1) {
    texts = DefaultTexts();
  } else {
    std::cerr << "usage: moonlit-jars [LEVEL_FILE PICTURE_FILE]\n";
    return 2;
  }
  if (!texts.Complete()) {
    std::cerr << "cannot read " << (!texts.level ? texts.levelName : texts.pictureName) << "\n";
    return 2;
  }
  try {
    const LevelData level = LevelData::Parse(*texts.level);
    const Picture picture = Picture::Parse(*texts.picture);
    std::cout << "playing " << texts.levelName << " over " << texts.pictureName << "\n";
    return TerminalPlayer::Play(level, picture, std::cout) ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "cannot play this level: " << e.what() << "\n";
    return 2;
  }
}
