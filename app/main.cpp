// moonlit-jars: the game. `moonlit-jars --help` lists every option.
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY) a window would be invisible and run forever:
// the game says so and plays itself headless instead, printing each level it wins and leaving
// pictures of the home screen, a level and its reward. With a display named, it opens a window
// there or exits with an error saying why.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "app/App.h"
#include "app/AutoPlay.h"
#include "app/Drill.h"
#include "app/Tour.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/LaunchOptions.h"
#include "engine/Paths.h"
#include "engine/sdl/Offscreen.h"
#include "engine/sdl/Run.h"
#include "engine/sdl/SdlRenderer.h"
#include "hostsdk/HostSdk.h"
#include "online/CloudSave.h"
#include "online/GiftCodeService.h"
#include "online/PurchaseService.h"
#include "online/SdkBootstrap.h"
#include "online/sdk/EngineMainThreadDispatcher.h"
#include "online/sdk/KestrelSdkEngine.h"

namespace {

constexpr const char* Usage =
    "Usage: moonlit-jars [options]\n"
    "  --help               this list\n"
    "  --version            the game's version\n"
    "  --headless           no window and no sound device; frames on a fixed 1/60 s clock\n"
    "  --frames N           quit after N frames\n"
    "  --screenshot FILE    write a PNG of the last frame (after 60 frames without --frames)\n"
    "  --data-dir DIR       keep the save and caches in DIR instead of the player's own folder\n"
    "  --window WxH         window (or headless surface) size in pixels\n"
    "  --safe-inset L,B,R,T pixels kept out of the safe area, to mimic a phone's notch\n";

constexpr const char* DrillUsage =
    "  --drill KIND         a scripted stress run for the resilience checks: purchase, giftcode, play,\n"
    "                       settle or idle\n"
    "  --drill-count N      with --drill: stop after N grants (0: until killed)\n"
    "  --drill-pack I       with --drill purchase: the shop's pack to buy, from 0\n"
    "  --drill-codes A,B    with --drill giftcode: the codes to type, in turn\n"
    "  --drill-seconds S    with --drill: quit after S seconds of real time\n";

bool Has(const std::vector<std::string>& args, std::string_view flag) {
  for (const auto& a : args)
    if (a == flag) return true;
  return false;
}

// A new folder under the system's temporary folder.
std::filesystem::path FreshFolder(const std::string& stem) {
  std::random_device seed;
  std::error_code ec;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto dir = std::filesystem::temp_directory_path(ec) / (stem + "-" + std::to_string(seed() % 1000000));
    if (std::filesystem::create_directories(dir, ec)) return dir;
  }
  return {};
}

// Whether a display is named to show a window on. Opening it is the window loop's job: a real
// window there, or a clear error; never SDL's invisible stand-in.
bool DisplayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  LaunchOptions options;
  std::string error;
  if (!LaunchOptions::Parse(argc, argv, options, error)) {
    std::fprintf(stderr, "moonlit-jars: %s\n", error.c_str());
    return 2;
  }
  std::vector<std::string> args = options.rest;
  if (Has(args, "--help")) {
    std::printf("%s%s%s%s", Usage, AutoPlay::Usage().c_str(), Tour::Usage().c_str(), DrillUsage);
    return 0;
  }
  if (Has(args, "--version")) {
    std::printf("moonlit-jars %s\n", AutoPlay::Version().c_str());
    return 0;
  }

  AutoPlay::Plan plan;
  Tour::Plan tour;
  if (!AutoPlay::Parse(args, plan, error) || !Tour::Parse(args, tour, error)) {
    std::fprintf(stderr, "moonlit-jars: %s\n", error.c_str());
    return 2;
  }
  if (!tour.dir.empty() && tour.aspect.empty()) return Tour::RunAll(argv[0], tour, options);

  if (!options.headless && !plan.road && tour.dir.empty() && !DisplayNamed()) {
    options.headless = true;
    if (!args.empty() || plan.level != 0) {
      // Another run was asked for (a drill, one level): the same run, without a window; a level
      // is played by the bot, which quits once it is won.
      if (plan.level != 0) plan.bot = plan.quitWhenWon = true;
      std::printf("There is no display here, so Moonlit Jars runs headless instead of opening a window.\n");
    } else {
      std::printf("There is no display here, so Moonlit Jars plays itself headless instead of opening a window.\n");
      plan.road = true;
      if (plan.shots.empty()) plan.shots = FreshFolder("moonlit-jars-shots").string();
    }
  }
  if (plan.road) {
    options.headless = true;
    if (options.dataDir.empty()) {
      // Never the player's own save: a new one in a folder of its own.
      const auto dir = FreshFolder("moonlit-jars-autoplay");
      if (dir.empty()) {
        std::fprintf(stderr, "moonlit-jars: no temporary folder for a fresh save\n");
        return 1;
      }
      Paths::SetDataDirOverride(dir);
      std::printf("Autoplay: a fresh save in %s\n", dir.string().c_str());
    }
    if (!plan.shots.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(plan.shots, ec);
      std::printf("Autoplay: screenshots go to %s\n", plan.shots.c_str());
    }
    std::fflush(stdout);
  }
  if (!tour.dir.empty()) options.headless = true;

  // The renderer lives below the app: hand the screenshot over to the components that take one.
  AutoPlay::Capture = [](const std::string& path, std::string& err) {
    Engine::BuildDrawList();
    return Offscreen::Capture(Engine::LastDrawList(), path, err);
  };
  Tour::Capture = [half = tour.half](const std::string& path, std::string& err) {
    Engine::BuildDrawList();
    std::vector<uint8_t> rgba;
    const DrawList& list = Engine::LastDrawList();
    if (!Offscreen::Render(list, rgba, err)) return false;
    int w = list.width, h = list.height;
    if (half) rgba = Tour::Halve(rgba, w, h);
    return WritePng(path, rgba, w, h, err);
  };

  bool ok = true;
  const int code = SdlRun::Run(options, [&](const LaunchOptions&) {
    HostSdk::Install();
    App::Launch();
    // Each installer takes its own options out of the list; anything left over is unknown.
    Node* host = App::I ? App::I->GetNode() : nullptr;
    AutoPlay::Add(host, plan);
    Tour::Add(host, tour);
    ok = Drill::Install(host, args, error);
    if (ok && !args.empty()) {
      error = "unknown option " + args.front() + " (see --help)";
      ok = false;
    }
    if (!ok) Application::Quit();
  });
  // The SDK stand-in calls back on threads of its own: release any that waits on the main
  // thread, drop the bridge and join them before the process tears its statics down.
  KestrelSDK::EngineMainThreadDispatcher::Reset();
  KestrelSDK::KestrelSdkEngine::Reset();
  HostSdk::Uninstall();
  // The online services hold subscriptions to each other's static events: drop them while
  // every static still exists, not in whatever order the process tears them down.
  GiftCodeService::Reset();
  PurchaseService::Reset();
  CloudSave::ResetAll();
  SdkBootstrap::ResetAll();
  if (!ok) {
    std::fprintf(stderr, "moonlit-jars: %s\n", error.c_str());
    return 2;
  }
  if (plan.road && !AutoPlay::Result) {
    std::printf("Autoplay: the run ended before the road did\n");
    return 1;
  }
  if (AutoPlay::Result) {
    std::printf("Autoplay: %s %s\n", AutoPlay::Result->code == 0 ? "done," : "failed:", AutoPlay::Result->reason.c_str());
    return AutoPlay::Result->code;
  }
  if (!tour.dir.empty()) return Tour::Result();
  return code;
}
