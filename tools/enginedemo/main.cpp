// enginedemo [--headless] [--frames N] [--screenshot FILE] [--window WxH] [--safe-inset L,B,R,T]
#include "engine/sdl/Run.h"
#include "tools/enginedemo/DemoScene.h"

int main(int argc, char** argv) {
  return SdlRun::Run(argc, argv, [](const LaunchOptions&) { DemoScene::Build(); });
}
