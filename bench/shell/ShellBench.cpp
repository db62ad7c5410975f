// Start-up, frame time and memory of the whole game.
//   BM_LaunchToHome       the binary, headless, from exec to "[Boot] ready" (the home screen
//                         shows in that frame); target under 1 s
//   BM_GameFrameInWindow  one frame of a level being played (ticks, views, layout, draw list,
//                         opengl draw and present) in a 540 x 960 window; median and 99th
//                         percentile as counters, with the moves made and the frames that
//                         found the board quiet (level 1's jars hold up to 2528 grains, so
//                         its frames drain and fall between few moves). Needs a display
//                         (Xvfb :77 & DISPLAY=:77)
//   BM_AutoplayPeakMemory `moonlit-jars --autoplay --autoplay-until N --headless` from boot until
//                         level N is won (50: to the epilogue), its peak resident memory, for N
//                         10, 25 and 50: it stays flat once the first levels are played
// The game binary is the one built beside this program, or $MJ_GAME.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/HomeScreen.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Screen.h"
#include "engine/sdl/SdlRenderer.h"
#include "hostsdk/HostSdk.h"
#include "online/sdk/EngineMainThreadDispatcher.h"
#include "online/sdk/KestrelSdkEngine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The game's path; empty (and the benchmark skipped) when there is none.
std::string GameBinary(benchmark::State& state) {
  const char* env = std::getenv("MJ_GAME");
  const std::string game = env && *env ? env : MJ_GAME_BINARY;
  if (::access(game.c_str(), X_OK) == 0) return game;
  state.SkipWithError(("no game binary at " + game).c_str());
  return {};
}

// A fresh folder for one run's save, removed with the object.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "mj-bench-shell-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// A child process of the game with its stdout and stderr (the log) on one pipe.
struct Child {
  pid_t pid = -1;
  int log = -1;

  bool Start(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    log = fds[0];
    if (rc != 0) pid = -1;
    return rc == 0;
  }
  // Reads the log until `marker` appears (true) or the log ends (false).
  bool WaitFor(const std::string& marker, std::string& seen) {
    char buffer[4096];
    while (seen.find(marker) == std::string::npos) {
      const ssize_t n = ::read(log, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  // Drains the log and reaps the child; its exit status and resource use.
  int Finish(rusage& usage, std::string& seen, bool kill) {
    if (kill) ::kill(pid, SIGKILL);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(log, buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<size_t>(n));
    ::close(log);
    int status = 0;
    ::wait4(pid, &status, 0, &usage);
    return status;
  }
};

void BM_LaunchToHome(benchmark::State& state) {
  const std::string game = GameBinary(state);
  if (game.empty()) return;
  for (auto _ : state) {
    state.PauseTiming();
    TempDir data;
    Child child;
    state.ResumeTiming();
    if (!child.Start({game, "--headless", "--data-dir", data.path.string()})) {
      state.SkipWithError("cannot start the game");
      return;
    }
    std::string log;
    const bool home = child.WaitFor("[Boot] ready", log);
    state.PauseTiming();
    rusage usage{};
    child.Finish(usage, log, true);
    if (!home) {
      state.SkipWithError(("the game ended before the home screen: " + log.substr(0, 300)).c_str());
      return;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LaunchToHome)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Plays the stored solution of `level` as a quick player does: the next move once the sand rests
// or a third of a second after the last move, whichever comes first (a move not legal yet waits),
// restarting the level at its end, so the timed frames are frames of play with moves throughout.
class Player {
 public:
  explicit Player(int level) : level(level) {}
  void Next() {
    GameScreen* g = App::I ? App::I->CurrentAs<GameScreen>() : nullptr;
    if (!g || g->Finished || move >= g->Data.Solution.size()) {
      App::I->StartLevel(level, false);
      move = 0;
      since = 0;
      return;
    }
    const bool quiet = g->IdleFor() > QuietFor;
    quietFrames += quiet;
    if ((quiet || ++since >= MovePace) && g->BotMove(g->Data.Solution[move])) {
      ++move;
      ++made;
      since = 0;
    }
  }
  int Made() const { return made; }
  // Frames that found the sand still and no jar gliding: the ones that time no play.
  int QuietFrames() const { return quietFrames; }

 private:
  static constexpr int MovePace = 20;  // frames
  // A tick comes every 1.2 frames at 60 frames a second, so a shorter stillness is no pause.
  static constexpr float QuietFor = 0.05f;
  int level;
  size_t move = 0;
  int made = 0;
  int quietFrames = 0;
  int since = 0;
};

void BM_GameFrameInWindow(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no display: start Xvfb :77 & and run with DISPLAY=:77");
    return;
  }
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || std::string(SDL_GetCurrentVideoDriver()) != "x11") {
    state.SkipWithError((std::string("no X display at ") + display + ": " + SDL_GetError()).c_str());
    SDL_Quit();
    return;
  }
  SDL_Window* window = SDL_CreateWindow("Moonlit Jars", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
  SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  SDL_RendererInfo info{};
  if (!sdl || SDL_GetRendererInfo(sdl, &info) != 0 || std::string(info.name) != "opengl") {
    state.SkipWithError("no opengl renderer on this display");
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return;
  }
  TempDir data;
  Paths::SetDataDirOverride(data.path);
  const Log::Sink previous = Log::SetSink([](Log::Level, std::string_view) {});
  {
    auto renderer = std::make_unique<SdlRenderer>(sdl);
    int pw, ph;
    SDL_GetRendererOutputSize(sdl, &pw, &ph);
    Screen::SetSize(pw, ph);
    auto frame = [&] {
      Engine::Step(1.0f / 60.0f);
      renderer->Draw(Engine::LastDrawList());
      SDL_RenderPresent(sdl);
    };
    HostSdk::Install();
    App::Launch();
    for (int i = 0; i < 5000 && !(App::I && App::I->CurrentAs<HomeScreen>()); ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the stand-in signs in on its own thread
    }
    Player player(static_cast<int>(state.range(0)));
    std::vector<double> ms;
    for (auto _ : state) {
      const auto t0 = Clock::now();
      frame();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      player.Next();
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
      state.counters["median_ms"] = ms[ms.size() / 2];
      state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    state.counters["moves"] = player.Made();
    state.counters["quiet_frames"] = player.QuietFrames();
    state.SetLabel(std::string(info.name) + " " + std::to_string(pw) + "x" + std::to_string(ph));
    Engine::NotifyQuit();
    Engine::Reset();
  }
  KestrelSDK::EngineMainThreadDispatcher::Reset();
  KestrelSDK::KestrelSdkEngine::Reset();
  HostSdk::Uninstall();
  Log::SetSink(previous);
  Paths::SetDataDirOverride({});
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(window);
  SDL_Quit();
}
BENCHMARK(BM_GameFrameInWindow)->Arg(1)->Arg(30)->Iterations(1200)->Unit(benchmark::kMillisecond);

void BM_AutoplayPeakMemory(benchmark::State& state) {
  const std::string game = GameBinary(state);
  if (game.empty()) return;
  const std::string until = std::to_string(state.range(0));
  for (auto _ : state) {
    TempDir data;
    Child child;
    if (!child.Start({game, "--autoplay", "--autoplay-until", until, "--headless", "--data-dir", data.path.string()})) {
      state.SkipWithError("cannot start the game");
      return;
    }
    std::string log;
    rusage usage{};
    const int status = child.Finish(usage, log, false);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 2 && log.find("--autoplay") != std::string::npos) {
      state.SkipWithError("this game binary has no --autoplay yet");
      return;
    }
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    state.counters["exit_code"] = code;
    if (code != 0) state.SetLabel("autoplay failed: " + log.substr(log.size() > 300 ? log.size() - 300 : 0));
  }
}
BENCHMARK(BM_AutoplayPeakMemory)->Arg(10)->Arg(25)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
