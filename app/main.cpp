// moonlit-jars: the game. Shared options: --headless, --frames N, --screenshot FILE,
// --data-dir DIR, --window WxH, --safe-inset L,B,R,T; its own: --play N (open level N once
// home is up), --bot (and play its stored solution).
#include <cstdio>

#include "app/App.h"
#include "app/AutoPlay.h"
#include "app/Drill.h"
#include "engine/Application.h"
#include "engine/LaunchOptions.h"
#include "engine/sdl/Run.h"
#include "hostsdk/HostSdk.h"
#include "online/sdk/EngineMainThreadDispatcher.h"
#include "online/sdk/KestrelSdkEngine.h"

int main(int argc, char** argv) {
  LaunchOptions options;
  std::string error;
  if (!LaunchOptions::Parse(argc, argv, options, error)) {
    std::fprintf(stderr, "moonlit-jars: %s\n", error.c_str());
    return 2;
  }
  bool ok = true;
  const int code = SdlRun::Run(options, [&](const LaunchOptions& o) {
    HostSdk::Install();
    App::Launch();
    // Each installer takes its own options out of the list; anything left over is unknown.
    Node* host = App::I ? App::I->GetNode() : nullptr;
    std::vector<std::string> args = o.rest;
    ok = AutoPlay::Install(host, args, error) && Drill::Install(host, args, error);
    if (ok && !args.empty()) {
      error = "unknown option " + args.front();
      ok = false;
    }
    if (!ok) Application::Quit();
  });
  // The SDK stand-in calls back on threads of its own: release any that waits on the main
  // thread, drop the bridge and join them before the process tears its statics down.
  KestrelSDK::EngineMainThreadDispatcher::Reset();
  KestrelSDK::KestrelSdkEngine::Reset();
  HostSdk::Uninstall();
  if (!ok) {
    std::fprintf(stderr, "moonlit-jars: %s\n", error.c_str());
    return 2;
  }
  return code;
}
