// The game binary's --drill runs, as the resilience checks drive them: the options it refuses,
// and the contract of its "granted" lines — each one is on disk by the time it is printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/support/ShellRun.h"
#include "tests/app/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct Outcome : ShellOutcome {
  std::string err;
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder of this test's own.
struct Folder : TempFolder {
  Folder() : TempFolder("mj-drill-") {}
};

Outcome Game(const std::vector<std::string>& args, const fs::path& dir) {
  const fs::path err = dir / "stderr.txt";
  std::string cmd = "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + ShellQuote(MJ_GAME_BINARY) + " --headless";
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  // A braced list runs left to right: the file is read once the game has ended.
  return {ShellRun(cmd + " 2>" + ShellQuote(err.string())), ReadAll(err)};
}

}  // namespace

TEST(DrillCommandLine, BadOptionsAreRefusedWithTheReason) {
  Folder dir;
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : std::vector<Case>{{{"--drill"}, "--drill needs one of purchase, giftcode, play"},
                                         {{"--drill", "shopping"}, "--drill needs one of"},
                                         {{"--drill", "play", "--drill-count", "-1"}, "--drill-count needs"},
                                         {{"--drill", "play", "--drill-pack", "9"}, "--drill-pack needs"},
                                         {{"--drill", "giftcode", "--drill-codes", ","}, "--drill-codes needs"},
                                         {{"--drill-count", "3"}, "--drill-count needs --drill KIND"}}) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--data-dir", (dir.path / "data").string(), "--frames", "5"});
    const Outcome r = Game(args, dir.path);
    EXPECT_EQ(r.code, 2) << c.args.front();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// One grant of each kind; when the game has ended, the save on disk holds exactly what the
// last "granted" line said, and the key it named.
TEST(DrillRuns, EachGrantIsOnDiskWhenItIsPrinted) {
  struct Case {
    const char* kind;
    const char* what;
  };
  for (const Case& c : std::vector<Case>{{"purchase", "purchase"}, {"giftcode", "gift"}, {"play", "level"}}) {
    Folder dir;
    const Outcome r = Game({"--data-dir", dir.path.string(), "--drill", c.kind, "--drill-count", "1", "--drill-seconds",
                        "120"}, dir.path);
    ASSERT_EQ(r.code, 0) << c.kind << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("DRILL done ") + c.kind + " 1"), std::string::npos) << r.out;
    std::smatch m;
    const std::regex granted(std::string("DRILL granted ") + c.what + " (\\S+) coins=(\\d+) hint=(\\d+) undo=(\\d+)");
    ASSERT_TRUE(std::regex_search(r.out, m, granted)) << r.out;
    const std::string save = ReadAll(dir.path / "moonlitjars_save.json");
    EXPECT_NE(save.find("\"coins\":" + m[2].str() + ","), std::string::npos) << save;
    EXPECT_NE(save.find("\"items\":[" + m[3].str() + "," + m[4].str() + "]"), std::string::npos) << save;
    if (std::string(c.what) != "level") {
      EXPECT_NE(save.find("\"" + m[1].str() + "\""), std::string::npos) << save;
    }
  }
}
