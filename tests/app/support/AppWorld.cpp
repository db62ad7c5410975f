/*
 * Runs the real game inside a test, with global services reset before and after it. SetUp points
 * the data directory at a fresh folder before it starts the engine and the host SDK. The launch
 * helpers then step frames until the wanted screen shows, and the input helpers turn board cells
 * or node paths into window points, touch there and step a frame.
 */
#include "tests/app/support/AppWorld.h"

#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "app/App.h"
#include "app/GameScreen.h"
#include "app/Modal.h"
#include "app/Notify.h"
#include "app/BootScreen.h"
#include "app/HomeScreen.h"
#include "app/MapScreen.h"
#include "app/RewardScreen.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "engine/headless/Headless.h"
#include "engine/tween/Tweens.h"
#include "hostsdk/HostSdk.h"
#include "look/Sfx.h"
#include "online/SdkBootstrap.h"
#include "online/sdk/EngineMainThreadDispatcher.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "save/CoinToast.h"
#include "save/Inventory.h"
#include "save/SaveManager.h"
#include "story/Story.h"
#include "tests/online/support/ServicesWorld.h"

namespace AppTest {

namespace {

// A file that can't be opened gives an empty string, not an error.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(MJ_APP_FIXTURES) + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The dispatcher goes first and again last, which covers anything the resets in between did to it.
void ResetServices() {
  KestrelSDK::EngineMainThreadDispatcher::Reset();
  KestrelSDK::KestrelSdkEngine::Reset();
  OnlineTest::ResetOnlineServices();
  CoinToast::Reset();
  Inventory::Reset();
  SaveManager::Reset();
  Story::Reset();
  App::Reset();
  Engine::Reset();
  Tweens::Reset();
  Sfx::Reset();
  KestrelSDK::EngineMainThreadDispatcher::Reset();
}

}  // namespace

void AppWorld::SetUp() {
  std::random_device seed;
  dataDir = std::filesystem::temp_directory_path() / ("mj-app-" + std::to_string(seed()) + "-" + std::to_string(seed()));
  std::filesystem::create_directories(dataDir);
  Paths::SetDataDirOverride(dataDir);
  ResetServices();
  Headless::Start(1080, 1920);
  HostSdk::Install();
  KestrelSDK::EngineMainThreadDispatcher::EnsureExists();
  Notify::Shown.Subscribe([this](const std::string& text, const std::string& key) { toasts.emplace_back(text, key); });
}

void AppWorld::TearDown() {
  GameScreen::TurboSteps = 0;
  ResetServices();
  HostSdk::Uninstall();
  Paths::SetDataDirOverride({});
  // With an error code, a folder that can't be removed doesn't throw out of the teardown.
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}

void AppWorld::LaunchHome() {
  App::Launch();
  ASSERT_NE(App::I, nullptr);
  // A failed ASSERT returns from this helper only; the calling test runs on.
  ASSERT_TRUE(PumpUntil([] { return App::I->CurrentAs<HomeScreen>() != nullptr; })) << SdkBootstrap::StatusText;
}

void AppWorld::Frame(float seconds) { Headless::Step(1, seconds); }

void AppWorld::Frames(int n, float seconds) { Headless::Step(n, seconds); }

// Steps before it first checks, so a condition that already holds still costs one frame. The
// default 3000 frames are 50 s of game time.
bool AppWorld::PumpUntil(const std::function<bool()>& done, int maxFrames, bool realTime) {
  for (int i = 0; i < maxFrames; ++i) {
    Frame();
    if (done()) return true;
    if (realTime) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

GameScreen* AppWorld::StartGame(int level) {
  App::I->StartLevel(level, false);
  Frame();
  return Game();
}

void AppWorld::ServeFixtureLevel(const std::string& levelFixture) {
  const std::string level = Fixture(levelFixture), pic = Fixture("pic_fixture.txt");
  // The texts are captured by copy because the loader outlives this call.
  GameScreen::LoadText = [level, pic](const std::string& path) -> std::optional<std::string> {
    if (path == "Levels/level_01") return level;
    if (path == "Levels/pic_01") return pic;
    return std::nullopt;
  };
}

GameScreen* AppWorld::StartFixtureLevel(const std::string& levelFixture) {
  // Story and loader are replaced before the launch, so level 1 starts with both in place.
  Story::UseJson("{}");
  ServeFixtureLevel(levelFixture);
  LaunchHome();
  return StartGame(1);
}

GameScreen* AppWorld::Game() const { return App::I ? App::I->CurrentAs<GameScreen>() : nullptr; }

Vector2 AppWorld::BoardPoint(Vector2 p) const {
  Node* board = Game()->BoardNode();
  const Vector2 size = board->Size();
  // Moves the origin from the bottom-left corner to the centre: on a board 900 wide, x = 0 becomes
  // -450.
  return board->LocalToWorld().Apply(p - size / 2);
}

Vector2 AppWorld::CellPoint(int x, int y) const {
  const GameScreen* g = Game();
  const float cell = g->Cell();
  // Rows count down while y goes up: with 5 rows and cells of 100, cell (1, 0) gives (150, 450).
  return BoardPoint({(x + 0.5f) * cell, (g->R->Board.Rows - y - 0.5f) * cell});
}

void AppWorld::DragStep(const Step& s) {
  // The drag starts where the piece is now, so steps must be replayed in order.
  const Piece& jar = Game()->R->Board.Get(s.Piece);
  Headless::Drag(CellPoint(jar.X, jar.Y), CellPoint(s.X, s.Y), 8);
  Frame();
}

bool AppWorld::Click(const std::string& path) {
  Node* n = Engine::Find("[App]/Canvas/" + path);
  if (!n || !n->ActiveInHierarchy()) return false;
  Vector2 corners[4];
  n->GetWorldCorners(corners);
  // Opposite corners average to the centre. The tap goes by position, so true means it was sent,
  // not that the button reacted.
  Headless::Tap((corners[0] + corners[2]) / 2);
  Frame();
  return true;
}

void AppWorld::Settle() {
  Frames(2);  // a move is only seen by the sand on the next tick
  // No game screen counts as settled, and running out of frames goes unreported.
  PumpUntil([this] { return !Game() || Game()->Settled(); }, 20000, false);
}

std::vector<std::string> AppWorld::ToastTexts(const std::string& key) const {
  std::vector<std::string> out;
  for (const auto& [text, k] : toasts)
    if (k == key) out.push_back(text);
  return out;
}

}  // namespace AppTest
