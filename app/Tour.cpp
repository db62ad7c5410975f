/*
 * Photographs the game's screens and dialogs in several window shapes. RunAll starts this program
 * once per shape, one after another, each with a temporary save folder. Inside such a run the
 * component made by Add goes through a list of stops from Build. Update enters a stop, waits until
 * it is ready, lets it settle and has Take write the picture. Failures are counted, not fatal, so
 * one lost picture does not stop the rest, and Result turns the count into the exit code.
 */
#include "app/Tour.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "app/App.h"
#include "app/BootScreen.h"
#include "app/GameScreen.h"
#include "app/HomeScreen.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/Notify.h"
#include "app/RewardScreen.h"
#include "core/Balance.h"
#include "core/LevelData.h"
#include "engine/Application.h"
#include "engine/LaunchOptions.h"
#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/Screen.h"
#include "online/GiftCodePanel.h"
#include "save/Inventory.h"
#include "save/SaveManager.h"
#include "story/Story.h"
#include "story/riddle/RiddlePanel.h"
#include "story/screen/StoryScreen.h"

// Passed on to each child, so it also inherits the video driver that RunAll may set.
extern char** environ;

namespace {

// Pads to two digits as the level files are named: 7 gives "07" and 12 gives "12".
std::string Two(int level) { return (level < 10 ? "0" : "") + std::to_string(level); }

// A missing file and one that fails to parse both give an empty result, so the searches below
// simply pass over that level.
std::optional<LevelData> LevelFile(int level) {
  const auto text = Paths::ReadTextResource("Levels/level_" + Two(level));
  if (!text) return std::nullopt;
  try {
    return LevelData::Parse(*text);
  } catch (...) {
    return std::nullopt;
  }
}

// The first level whose board holds a sealed jar (level 2 when none does).
int SealedLevel() {
  for (int lv = 1; lv <= Balance::Levels; ++lv)
    if (const auto data = LevelFile(lv))
      for (const Piece& p : data->Pieces)
        if (p.Lock > 0) return lv;
  return 2;
}

// The first level whose opening scene asks the player something (level 1 when none does).
int ChoiceLevel() {
  for (const auto& [lv, entry] : Story::Levels())
    for (const auto& line : entry.intro)
      if (line.IsChoice()) return lv;
  return 1;
}

// The first level that lights a clue (level 1 when none does).
int ClueLevel() {
  for (int lv = 1; lv <= Balance::Levels; ++lv) {
    const Story::Riddle* riddle = nullptr;
    if (Story::ClueAt(lv, riddle)) return lv;
  }
  return 1;
}

// A save as it stands after `level` - 1 cleared levels, every door before it opened except
// those listed as still shut.
void Progress(int level, size_t solvedDoors) {
  // Overwrites the live save data in place. Every interlude is marked as seen, and a door counts
  // as solved only if it is among the first `solvedDoors` and its last level lies before `level`.
  // A count of 99 therefore opens all doors behind the player, while 1 leaves the second one shut.
  SaveData& d = SaveManager::Data();
  d.level = level;
  d.seenPrologue = true;
  d.seenInterludes.clear();
  for (const auto& i : Story::Interludes()) d.seenInterludes.push_back(i.before);
  d.riddlesSolved.clear();
  const auto& riddles = Story::Riddles();
  for (size_t i = 0; i < riddles.size() && i < solvedDoors; ++i)
    if (riddles[i].Last() < level) d.riddlesSolved.push_back(riddles[i].id);
}

// A level file with its move budget replaced by `limit`.
std::string WithLimit(const std::string& text, int limit) {
  // Drops every line that starts with "limit " and appends a single new one. "a\nlimit 9" with
  // limit 3 becomes "a\nlimit 3\n", whether or not the text ended in a newline.
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind("limit ", 0) != 0) out += line + "\n";
    at = end + 1;
  }
  return out + "limit " + std::to_string(limit) + "\n";
}

// The pictures' folder, with any folders above it; false (said on stderr) when it cannot be made.
bool MakeFolder(const std::string& dir) {
  // A folder that already exists is no error, so both the parent run and each child can call this
  // for the same path.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec) return true;
  std::fprintf(stderr, "moonlit-jars: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
  return false;
}

GameScreen* Game() { return App::I ? App::I->CurrentAs<GameScreen>() : nullptr; }

// Plays the level's stored solution up to `moves` moves, one per settled frame; true once done.
bool PlayTo(size_t moves) {
  // Meant to be called every frame: with two moves made, PlayTo(3) waits for the sand and then
  // plays solution step 2, counted from 0. It returns true as soon as the move count is reached,
  // even if the sand is still running. A solution shorter than `moves` never gets there, and the
  // stop then times out.
  GameScreen* g = Game();
  if (!g || !g->R) return false;
  if (g->Moves().size() >= moves) return true;
  if (!g->Settled()) return false;
  const auto& s = g->Data.Solution;
  if (g->Moves().size() < s.size()) g->BotMove(s[g->Moves().size()]);
  return false;
}

}  // namespace

const std::vector<Tour::Aspect>& Tour::Aspects() {
  // Built once and never changed, so the pointers that Find returns stay valid.
  static const std::vector<Aspect> aspects = {{"09x16", 1080, 1920},
                                              {"09x19.5", 1080, 2340},
                                              {"03x04", 1440, 1920},
                                              {"09x16_notch60-90", 1080, 1920, 90, 60},
                                              {"09x19.5_notch110", 1080, 2340, 110, 110},
                                              {"16x09", 1920, 1080}};
  return aspects;
}

const Tour::Aspect* Tour::Find(const std::string& name) {
  for (const auto& a : Aspects())
    if (name == a.name) return &a;
  return nullptr;
}

namespace {

std::string Pixels(float v) { return std::to_string(static_cast<int>(std::lround(v))); }

bool AnyInset(const LaunchOptions& o) { return o.insetLeft || o.insetBottom || o.insetRight || o.insetTop; }

}  // namespace

std::vector<std::string> Tour::ShapeArgs(const std::string& exe, const Plan& plan, const LaunchOptions& options,
                                         const Aspect& a) {
  // A shape with a notch of its own cannot also take the inset from the command line. The empty
  // list tells RunAll to leave that shape out.
  const bool own = a.insetBottom || a.insetTop;
  if (own && AnyInset(options)) return {};
  // The order is left, bottom, right, top. A shape without a notch passes on the user's inset,
  // which is "0,0,0,0" when none was given.
  const std::string inset = own ? "0," + Pixels(a.insetBottom) + ",0," + Pixels(a.insetTop)
                                : Pixels(options.insetLeft) + "," + Pixels(options.insetBottom) + "," +
                                      Pixels(options.insetRight) + "," + Pixels(options.insetTop);
  // RunAll reads the window size back from index 3, so that position must stay as it is.
  std::vector<std::string> argv = {exe,          "--headless", "--window", std::to_string(a.width) + "x" + std::to_string(a.height),
                                   "--safe-inset", inset,        "--tour",   plan.dir,
                                   "--tour-aspect", a.name};
  if (plan.half) argv.push_back("--tour-half");
  return argv;
}

// The plain shape name is used only if the screen's real insets match the shape's own. Otherwise
// they are added, so 09x16 with 34 at the bottom becomes "09x16_inset0-34-0-0" and does not
// overwrite the plain pictures.
std::string Tour::Prefix() const {
  const Aspect* a = Find(plan.aspect);
  const bool own = a && Screen::insetLeft == 0 && Screen::insetRight == 0 && Screen::insetBottom == a->insetBottom &&
                   Screen::insetTop == a->insetTop;
  if (own) return plan.aspect;
  return plan.aspect + "_inset" + Pixels(Screen::insetLeft) + "-" + Pixels(Screen::insetBottom) + "-" +
         Pixels(Screen::insetRight) + "-" + Pixels(Screen::insetTop);
}

// Takes the tour's own options out of `args` and leaves the others in their order for the next
// parser. An option without its value fails before `args` is touched.
bool Tour::Parse(std::vector<std::string>& args, Plan& plan, std::string& error) {
  std::vector<std::string> others;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tour-half") {
      plan.half = true;
    } else if (args[i] == "--tour" || args[i] == "--tour-aspect") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = args[i] + (args[i] == "--tour" ? " needs a folder" : " needs a shape");
        return false;
      }
      (args[i] == "--tour" ? plan.dir : plan.aspect) = args[i + 1];
      // Steps over the value that was just used.
      ++i;
    } else {
      others.push_back(args[i]);
    }
  }
  args = std::move(others);
  // Checked after the loop so that --tour and --tour-aspect may come in either order.
  if (!plan.aspect.empty() && (!Find(plan.aspect) || plan.dir.empty())) {
    error = "--tour-aspect needs --tour and one of";
    for (const auto& a : Aspects()) error += std::string(" ") + a.name;
    return false;
  }
  return true;
}

std::string Tour::Usage() {
  std::string names;
  for (const auto& a : Aspects()) names += std::string(names.empty() ? "" : ", ") + a.name;
  return "  --tour DIR           a PNG of every screen and dialog into DIR: phones at 9:16 and 9:19.5, a 3:4\n"
         "                       tablet, notched phones and a landscape window; with --safe-inset, the\n"
         "                       shapes without a notch of their own with that inset\n"
         "  --tour-half          with --tour: the pictures at half size\n"
         "  --tour-aspect NAME   with --tour: one shape only, headless (" +
         names + ")\n";
}

// Averages each 2 x 2 block per channel. Adding 2 before dividing rounds to nearest: 1, 2, 2, 2
// sum to 7 and give 2, not 1. An odd last row or column is dropped, so 5 x 5 becomes 2 x 2.
std::vector<uint8_t> Tour::Halve(const std::vector<uint8_t>& rgba, int& width, int& height) {
  const int w = width / 2, h = height / 2;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int dx, int dy) {
          return rgba[(static_cast<size_t>(2 * y + dy) * width + 2 * x + dx) * 4 + c];
        };
        out[(static_cast<size_t>(y) * w + x) * 4 + c] =
            static_cast<uint8_t>((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
      }
  // The sizes are replaced only now, because the loop needs the old width as its row stride.
  width = w;
  height = h;
  return out;
}

int Tour::RunAll(const std::string& self, const Plan& plan, const LaunchOptions& options) {
  if (!MakeFolder(plan.dir)) return 1;
  std::error_code ec;
  // Pictures without a display: SDL's offscreen driver.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // The last argument 0 keeps a driver the user has already chosen.
  if ((!x || !*x) && (!wayland || !*wayland)) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string exe = self;
  // posix_spawn does not search PATH, so a bare program name would not start; the link gives the
  // full path of the running program.
  if (std::filesystem::exists("/proc/self/exe", ec)) exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (exe.empty()) exe = self;
  int code = 0;
  std::random_device seed;
  for (const Aspect& a : Aspects()) {
    std::vector<std::string> argv = ShapeArgs(exe, plan, options, a);
    if (argv.empty()) continue;
    // Each shape on a fresh save of its own, never the player's.
    const auto data = std::filesystem::temp_directory_path(ec) / ("moonlit-jars-tour-" + std::to_string(seed() % 1000000));
    std::filesystem::create_directories(data, ec);
    argv.insert(argv.end(), {"--data-dir", data.string()});
    const std::string window = argv[3];
    // The raw pointers are taken only once argv is complete, since adding strings could move them.
    // The list must end with a null pointer.
    std::vector<char*> cargv;
    for (auto& s : argv) cargv.push_back(s.data());
    cargv.push_back(nullptr);
    std::printf("Tour: %s (%s)\n", a.name, window.c_str());
    // Flushed before the child starts, so this heading comes ahead of the child's own lines when
    // the output goes to a file.
    std::fflush(stdout);
    pid_t pid = 0;
    int status = 0;
    // Waits for the child, so the shapes run one at a time. A failed start, an end by signal and a
    // non-zero exit code all count as failure, and the remaining shapes still run.
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, cargv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "moonlit-jars: the tour at %s failed\n", a.name);
      code = 1;
    }
    // Removed after a failed run as well.
    std::filesystem::remove_all(data, ec);
  }
  if (code == 0) std::printf("Tour: pictures in %s\n", plan.dir.c_str());
  return code;
}

// Returns null without a host or a shape, so only a single-shape run gets the component. A folder
// that cannot be made adds a failure but does not hold the tour back.
Tour* Tour::Add(Node* host, const Plan& plan) {
  if (!host || plan.aspect.empty()) return nullptr;
  auto* t = host->AddComponent<Tour>();
  t->plan = plan;
  if (!MakeFolder(plan.dir)) ++failures;
  return t;
}

int Tour::Result() { return failures == 0 ? 0 : 1; }

// Writes, for example, "home" as DIR/09x16_home.png. A capture hook that is not set is reported
// like a failed capture, once for each picture.
void Tour::Take(const std::string& name) {
  const std::string path = plan.dir + "/" + Prefix() + "_" + name + ".png";
  std::string error;
  if (!Capture || !Capture(path, error)) {
    std::fprintf(stderr, "moonlit-jars: %s: %s\n", path.c_str(), Capture ? error.c_str() : "no renderer");
    ++failures;
    return;
  }
  std::printf("  %s\n", path.c_str());
  std::fflush(stdout);
}

void Tour::Start() { Build(); }

// Each stop has a name, an action that enters it, an optional test for being ready and a number of
// frames to settle. The actions run long after this method has returned, so they capture its
// locals by value. The boot stop has to stay first, because Update waits for the start-up before
// any later one.
void Tour::Build() {
  // A dialog that is already closing does not count as open.
  auto modal = [] { return Modal::Top() != nullptr && !Modal::Top()->Closing(); };
  // Returns an action and runs nothing yet: the progress is set first so that the home screen is
  // built from it.
  auto home = [](size_t level, size_t doors) {
    return [level, doors] {
      Progress(static_cast<int>(level), doors);
      App::I->ShowHome();
    };
  };
  const int sealed = SealedLevel(), choice = ChoiceLevel(), clue = ClueLevel();
  const auto& riddles = Story::Riddles();
  // Mid-game: the second door waits.
  const int mid = riddles.size() > 1 ? riddles[1].Last() + 1 : 12;

  stops.push_back({"boot", [] { App::I->ShowBoot(); },
                   [] { return App::I->CurrentAs<BootScreen>() != nullptr; }, 30});
  stops.push_back({"home", home(1, 0), nullptr, 60});
  stops.push_back({"map", [mid] {
                     Progress(mid, 1);
                     App::I->ShowMap();
                   },
                   nullptr, 60});
  stops.push_back({"story_choice", [choice] {
                     Progress(choice, 99);
                     App::I->StartLevel(choice, true);
                   },
                   [] {
                     auto* s = App::I->CurrentAs<StoryScreen>();
                     // A negative index means the scene is not yet at a line. After that each
                     // frame skips ahead until the scene asks its question.
                     if (!s || s->index < 0) return false;
                     if (!s->choosing) s->SkipAhead();
                     return s->choosing;
                   },
                   50});
  stops.push_back({"game_hint_sealed", [sealed] {
                     Progress(sealed, 99);
                     Inventory::Grant({{100, 3}}, "tour");
                     App::I->StartLevel(sealed, false);
                   },
                   [] {
                     GameScreen* g = Game();
                     if (!g || !g->R || !g->Settled()) return false;
                     // Asks only when no hint is shown or being worked out, since this test runs
                     // every frame.
                     if (!g->HintMark() && !g->HintRunning()) g->RequestHint();
                     return g->HintMark() != nullptr;
                   },
                   40});
  // Out of moves: the level's budget cut to three, three moves of its solution played; the
  // dialog opens by itself once the sand is still.
  stops.push_back({"out_of_moves", [] {
                     Progress(3, 99);
                     // The hook replaces the level text only during StartLevel and is cleared
                     // right after, so later stops read the real files. It relies on StartLevel
                     // loading the level within the call.
                     GameScreen::LoadText = [](const std::string& path) -> std::optional<std::string> {
                       auto text = Paths::ReadTextResource(path);
                       if (text && path.find("level_") != std::string::npos) *text = WithLimit(*text, 3);
                       return text;
                     };
                     App::I->StartLevel(3, false);
                     GameScreen::LoadText = nullptr;
                   },
                   [modal] {
                     if (!PlayTo(3)) return false;
                     GameScreen::TurboSteps = modal() ? 0 : 8;  // the jars drain for a long while
                     return modal();
                   }, 45});
  stops.push_back({"stuck", [] {
                     Progress(4, 99);
                     App::I->StartLevel(4, false);
                   },
                   [modal] {
                     if (!PlayTo(2)) return false;
                     // The test runs again after settling, so the dialog is opened only if none is
                     // up.
                     if (!modal()) Modals::Stuck(Game());
                     return true;
                   },
                   45});
  stops.push_back({"reward_clue", [clue] {
                     // The save stands one level past the clue's, as it would after that level was
                     // cleared.
                     Progress(clue + 1, 99);
                     App::I->ShowReward(clue, Balance::WinCoins(clue));
                   },
                   [] {
                     // The outro first (a tap a line), then the new clue card.
                     auto* r = App::I->CurrentAs<RewardScreen>();
                     if (!r) return false;
                     if (r->GetNode()->Find("Safe/Clue")) return true;
                     if (r->ready) r->Next();
                     return false;
                   },
                   25});
  // Makes a stop that opens a dialog over the home screen. With no test for being ready it goes
  // straight on to settling.
  auto dialog = [home](const char* name, std::function<void()> open, int level = 12) {
    return Stop{name, [home, open, level] {
                  home(static_cast<size_t>(level), 99)();
                  open();
                },
                nullptr, 45};
  };
  stops.push_back(dialog("shop", [] { Modals::Shop(nullptr); }));
  stops.push_back(dialog("gallery", [] { Modals::Album(); }));
  stops.push_back(dialog("portrait", [] {  // opened from the gallery, as a player does
    Modals::Album();
    Modals::ViewMemory(3);
  }));
  stops.push_back(dialog("settings", [] { Modals::Settings(); }));
  stops.push_back(dialog("quit", [] { Modals::Quit(); }));
  // A door whose planted answer wears its wax mark (late in the game every planted answer does).
  const Story::Riddle* planted = nullptr;
  for (const auto& r : riddles)
    for (const auto& o : r.options)
      if (o.planted && !planted) planted = &r;
  if (planted) {
    // Finds the door's index, so that Progress can solve just the doors ahead of it and leave this
    // one shut.
    size_t before = 0;
    while (before < riddles.size() && &riddles[before] != planted) ++before;
    // The later of two needs: past the door's last level, and late enough for the mark. With 10
    // and 20 this gives max(11, 22) = 22.
    const int level = std::max(planted->Last() + 1, Story::PlantedMarkAfter() + 2);
    stops.push_back({"riddle_planted", [level, before, planted] {
                       Progress(level, before);
                       App::I->ShowHome();
                       RiddlePanel::Open(planted);
                     },
                     nullptr, 60});
  }
  stops.push_back({"journal", [mid] {
                     Progress(mid, 1);
                     App::I->ShowHome();
                     RiddlePanel::Journal();
                   },
                   nullptr, 60});
  stops.push_back(dialog("gift_code", [] { Modals::GiftCode(); }));
  stops.push_back({"toasts", [home] {
                     home(12, 99)();
                     Notify::Toast("+120 coins", "coin");
                     Notify::Toast("Nothing to rewind yet", "undo");
                     Notify::Toast("Sealed! Fill 2 more jars to melt the wax.", "ice");
                   },
                   nullptr, 30});
}

void Tour::Update() {
  if (!App::I) return;
  // The SDK stand-in answers from a thread of its own, in real time.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // All stops are done, so the program is asked to quit.
  if (at >= stops.size()) {
    Application::Quit();
    return;
  }
  Stop& s = stops[at];
  ++frames;
  if (phase == 0) {
    // Start from home once the online start-up is through (the boot stop comes first).
    if (at > 0 && !App::I->CurrentAs<HomeScreen>() && frames < 600 && SaveManager::Data().level == 1 &&
        App::I->CurrentAs<BootScreen>())
      return;
    // Clears what the last stop left behind, so its dialogs and sped-up sand do not leak into the
    // next picture.
    Modal::CloseAll();
    GiftCodePanel::CloseIfOpen();
    GameScreen::TurboSteps = 0;
    s.enter();
    phase = 1;
    frames = 0;
  } else if (phase == 1) {
    // A stop without a test counts as ready on the first frame after it was entered.
    if (!s.ready || s.ready()) {
      phase = 2;
      // The frame count starts again in every phase, so settling is measured from the moment the
      // stop was ready.
      frames = 0;
    } else if (frames > 600 && ++retries < 3) {
      phase = 0;  // the state went away before it was there (the start-up replaced the screen)
      frames = 0;
    } else if (frames > 600) {
      retries = 0;
      std::fprintf(stderr, "moonlit-jars: the tour could not reach \"%s\"\n", s.name.c_str());
      ++failures;
      phase = 0;
      frames = 0;
      ++at;
    }
  } else if (frames >= s.settle) {
    // The state went away while it settled (the start-up replaced the boot screen): again.
    if (s.ready && !s.ready() && ++retries < 3) {
      phase = 0;
      frames = 0;
      return;
    }
    // Cleared so that the next stop begins with its full number of tries.
    retries = 0;
    Take(s.name);
    phase = 0;
    frames = 0;
    ++at;
  }
}
