// The game binary as a player or a script meets it: its command line, the automatic play of a
// fresh save through the real screens, and what it does without a display. Each test runs the
// built binary as a child process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Tour.h"
#include "engine/LaunchOptions.h"
#include "engine/Paths.h"
#include "engine/Screen.h"
#include "story/Story.h"
#include "tests/app/support/ShellRun.h"
#include "tests/app/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Runs the game with `args`, its standard error merged into `out`; `env` is a prefix of shell
// assignments and unsets ("env -u X").
ShellOutcome Game(const std::vector<std::string>& args, const std::string& env = "", const fs::path& cwd = {}) {
  std::string cmd;
  if (!cwd.empty()) cmd += "cd " + ShellQuote(cwd.string()) + " && ";
  cmd += "env " + env + " " + ShellQuote(MJ_GAME_BINARY);
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  return ShellRun(cmd + " 2>&1");
}

// A fresh folder of this test's own.
struct Folder : TempFolder {
  Folder() : TempFolder("mj-autoplay-") {}
};

std::string SaveText(const fs::path& dir) {
  std::ifstream in(dir / "moonlitjars_save.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines "Level  7 won:  12 moves,   0.31 s (...)".
int WonLines(const std::string& out) {
  std::istringstream in(out);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    int level = 0, moves = 0;
    double seconds = 0;
    if (std::sscanf(line.c_str(), "Level %d won: %d moves, %lf s", &level, &moves, &seconds) == 3) ++n;
  }
  return n;
}

// The text after `label` up to the next white space ("" when `label` is missing).
std::string Word(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  if (at == std::string::npos) return {};
  const size_t from = at + label.size();
  return out.substr(from, out.find_first_of(" \n", from) - from);
}

// A save field's integer value, or its first entry for a list ("riddlesSolved":[1,2]).
long SaveNumber(const std::string& save, const std::string& key) {
  const size_t at = save.find("\"" + key + "\":");
  if (at == std::string::npos) return -1;
  size_t from = at + key.size() + 3;
  while (from < save.size() && (save[from] == ' ' || save[from] == '[')) ++from;
  return std::strtol(save.c_str() + from, nullptr, 10);
}

// The level after the first riddle door's chapter: a short road that opens one door.
int FirstDoorRoad() {
  const auto& riddles = Story::Riddles();
  return riddles.empty() ? 3 : riddles.front().Last() + 1;
}

}  // namespace

TEST(GameCommandLine, HelpListsEveryOptionAndTouchesNoData) {
  Folder dir;
  const fs::path data = dir.path / "data";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"--data-dir", data.string(), "--help"}, {"--help", "--data-dir", data.string()}}) {
    const auto r = Game(args);
    EXPECT_EQ(r.code, 0) << r.out;
    for (const char* flag : {"--help", "--version", "--headless", "--frames", "--screenshot", "--data-dir", "--window",
                             "--safe-inset", "--play", "--bot", "--autoplay", "--tour", "--drill"})
      EXPECT_NE(r.out.find(std::string("\n  ") + flag + " "), std::string::npos) << flag << " missing from\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(data / "moonlitjars_save.json"));
}

TEST(GameCommandLine, VersionNamesTheGame) {
  Folder dir;
  for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"--data-dir", dir.path.string(), "--version"}}) {
    const auto r = Game(args);
    EXPECT_EQ(r.code, 0);
    const std::string version = Word(r.out, "moonlit-jars ");
    EXPECT_EQ(r.out, "moonlit-jars " + version + "\n");
    EXPECT_NE(version.find_first_of("0123456789"), std::string::npos) << r.out;
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << r.out;
  }
}

TEST(GameCommandLine, BadOptionsAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : std::vector<Case>{{{"--headless", "--frobnicate"}, "unknown option --frobnicate"},
                                         {{"--play", "0"}, "--play needs a level from 1 to 50"},
                                         {{"--autoplay-until", "51"}, "--autoplay-until needs a level"},
                                         {{"--turbo", "fast"}, "--turbo needs"},
                                         {{"--stall"}, "--stall needs"},
                                         {{"--autoplay", "--play", "3"}, "takes no --play"},
                                         {{"--tour-aspect", "16x9"}, "--tour-aspect needs"}}) {
    const auto r = Game(c.args);
    EXPECT_EQ(r.code, 2) << c.args.front();
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

// A short road in every build: from a fresh save through the prologue, the first chapter's
// levels and its riddle door, to the next level won.
TEST(AutoPlayRoad, ThroughTheFirstDoor) {
  Folder data;
  const int last = FirstDoorRoad();
  const auto r = Game({"--autoplay", "--autoplay-until", std::to_string(last), "--data-dir", data.path.string()});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(WonLines(r.out), last) << r.out;
  const std::string save = SaveText(data.path);
  EXPECT_EQ(SaveNumber(save, "level"), last + 1) << save;
  if (!Story::Riddles().empty()) {
    EXPECT_EQ(SaveNumber(save, "riddlesSolved"), Story::Riddles().front().id) << save;
  }
}

// Without --data-dir the road plays a save of its own and says where; the player's is untouched.
TEST(AutoPlayRoad, NeverTouchesThePlayersSave) {
  Folder player;
  const auto r = Game({"--autoplay", "--autoplay-until", "1"}, "MOONLIT_JARS_DATA_DIR=" + ShellQuote(player.path.string()));
  ASSERT_EQ(r.code, 0) << r.out;
  const fs::path fresh = Word(r.out, "a fresh save in ");
  ASSERT_FALSE(fresh.empty()) << r.out;
  EXPECT_NE(fresh, player.path);
  EXPECT_TRUE(fs::exists(fresh / "moonlitjars_save.json"));
  EXPECT_TRUE(fs::is_empty(player.path));
  std::error_code ec;
  fs::remove_all(fresh, ec);
}

TEST(AutoPlayRoad, AStallEndsWithItsReason) {
  Folder data;
  // The prologue's chapter card holds still for longer than a second.
  const auto r = Game({"--autoplay", "--stall", "1", "--data-dir", data.path.string()});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("failed: stalled on the Story screen, line 0 of"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("no progress for 1 s of game time"), std::string::npos) << r.out;
}

TEST(NoDisplay, PlaysItselfAndLeavesPictures) {
  Folder data, cwd;
  const auto r = Game({"--autoplay-until", "2", "--data-dir", data.path.string()}, "-u DISPLAY -u WAYLAND_DISPLAY",
                      cwd.path);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("There is no display here"), std::string::npos) << r.out;
  EXPECT_EQ(WonLines(r.out), 2) << r.out;
  const fs::path shots = Word(r.out, "screenshots go to ");
  ASSERT_FALSE(shots.empty()) << r.out;
  for (const char* name : {"home.png", "level_1.png", "reward_1.png"})
    EXPECT_GT(fs::exists(shots / name) ? fs::file_size(shots / name) : 0u, 1000u) << name;
  std::error_code ec;
  fs::remove_all(shots, ec);
}

// The whole road: every level, every door, the finale and the epilogue.
TEST(AutoPlayRoad, FromTheBootScreenToTheEpilogue) {
  Folder data;
  const auto r = Game({"--autoplay", "--data-dir", data.path.string()});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(WonLines(r.out), 50);
  EXPECT_NE(r.out.find("the story's end is reached with every level cleared"), std::string::npos) << r.out;
  const std::string save = SaveText(data.path);
  EXPECT_EQ(SaveNumber(save, "level"), 51) << save;
}

// A single level asked for without a display: the bot plays it and the run ends with the win.
TEST(NoDisplay, OneLevelIsPlayedAndTheRunEnds) {
  Folder data;
  const auto r = Game({"--play", "1", "--data-dir", data.path.string()}, "-u DISPLAY -u WAYLAND_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("There is no display here, so Moonlit Jars runs headless"), std::string::npos) << r.out;
  EXPECT_EQ(WonLines(r.out), 1) << r.out;
}

// One shape of the screenshot tour, into a folder not made yet: every state is reached and
// pictured.
TEST(Tour, PicturesEveryScreenAndDialog) {
  Folder shots, data;
  const fs::path dir = shots.path / "new" / "pictures";
  const auto r = Game({"--headless", "--window", "1080x1920", "--data-dir", data.path.string(), "--tour",
                       dir.string(), "--tour-aspect", "09x16", "--tour-half"});
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* name : {"boot", "home", "map", "story_choice", "game_hint_sealed", "out_of_moves", "stuck",
                           "reward_clue", "shop", "gallery", "portrait", "settings", "quit", "riddle_planted", "journal",
                           "gift_code", "toasts"}) {
    const fs::path png = dir / ("09x16_" + std::string(name) + ".png");
    EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0u, 1000u) << png;
  }
}

TEST(Tour, HalvingAveragesEachSquareOfFour) {
  // 4 x 2 pixels: two squares, the second with a rounding case.
  const std::vector<uint8_t> rgba = {
      0,   0,   0,   255, 4,  8,  12, 255, 10, 20, 30, 255, 1, 1, 1, 255,  //
      100, 100, 100, 255, 0,  0,  0,  255, 10, 20, 30, 255, 2, 2, 2, 255};
  int w = 4, h = 2;
  const std::vector<uint8_t> half = Tour::Halve(rgba, w, h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(half, (std::vector<uint8_t>{26, 27, 28, 255, 6, 11, 16, 255}));
}

// The whole tour's --safe-inset reaches every shape's run; the notched shapes bring their own.
TEST(Tour, EveryShapeRunsWithItsSafeInset) {
  Tour::Plan plan;
  plan.dir = "shots";
  LaunchOptions plain, notched;
  notched.insetBottom = 90;
  notched.insetTop = 60;
  auto inset = [](const std::vector<std::string>& argv) {
    for (size_t i = 0; i + 1 < argv.size(); ++i)
      if (argv[i] == "--safe-inset") return argv[i + 1];
    return std::string("none");
  };
  const Tour::Aspect* phone = Tour::Find("09x16");
  const Tour::Aspect* notch = Tour::Find("09x19.5_notch110");
  const Tour::Aspect* landscape = Tour::Find("16x09");
  ASSERT_TRUE(phone && notch && landscape);
  EXPECT_EQ(inset(Tour::ShapeArgs("game", plan, plain, *phone)), "0,0,0,0");
  EXPECT_EQ(inset(Tour::ShapeArgs("game", plan, plain, *notch)), "0,110,0,110");
  EXPECT_EQ(inset(Tour::ShapeArgs("game", plan, notched, *phone)), "0,90,0,60");
  EXPECT_EQ(inset(Tour::ShapeArgs("game", plan, notched, *landscape)), "0,90,0,60");
  EXPECT_TRUE(Tour::ShapeArgs("game", plan, notched, *notch).empty()) << "its own notch is not the one asked for";
  EXPECT_EQ(Tour::ShapeArgs("game", plan, plain, *landscape)[3], "1920x1080");
  // The pictures say which inset they show when it is not the shape's own.
  Tour run;
  run.plan.aspect = "09x16";
  EXPECT_EQ(run.Prefix(), "09x16");
  Screen::insetBottom = 90;
  Screen::insetTop = 60;
  EXPECT_EQ(run.Prefix(), "09x16_inset0-90-0-60");
  run.plan.aspect = "09x16_notch60-90";
  EXPECT_EQ(run.Prefix(), "09x16_notch60-90");
  Screen::Reset();
}
