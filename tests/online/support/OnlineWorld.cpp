/*
 * Gives each online test its own data directory and a reset process state, then drives the engine
 * by hand. SetUp points Paths at the directory, resets the engine, dispatcher and SDK bridge, and
 * installs the host. Tests then advance through Frame, usually by way of the two pump methods.
 * CrashProcess repeats the resets but keeps the host and the directory, so saved files survive.
 */
#include "tests/online/support/OnlineWorld.h"

#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Paths.h"
#include "hostsdk/HostSdk.h"
#include "online/sdk/EngineMainThreadDispatcher.h"
#include "online/sdk/KestrelSdkEngine.h"

namespace OnlineTest {

using KestrelSDK::EngineMainThreadDispatcher;
using KestrelSDK::KestrelSdkEngine;

void OnlineWorld::SetUp() {
  std::random_device seed;
  dataDir = std::filesystem::temp_directory_path() /
            ("mj-online-" + std::to_string(seed()) + "-" + std::to_string(seed()));
  std::filesystem::create_directories(dataDir);
  Paths::SetDataDirOverride(dataDir);
  Engine::Reset();
  EngineMainThreadDispatcher::Reset();
  KestrelSdkEngine::Reset();
  HostSdk::Install();
  HostSdk::ClearJournal();
  EngineMainThreadDispatcher::EnsureExists();
}

void OnlineWorld::TearDown() {
  // The dispatcher first: it releases a component thread waiting on the main thread.
  EngineMainThreadDispatcher::Reset();
  KestrelSdkEngine::Reset();
  Engine::Reset();
  EngineMainThreadDispatcher::Reset();
  HostSdk::Uninstall();
  Paths::SetDataDirOverride({});
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  std::filesystem::remove_all(dataDir, ec);
}

void OnlineWorld::Frame() { Engine::Step(FrameSeconds); }

bool OnlineWorld::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    Frame();
    if (done()) return true;
    // The condition gets a last look after the deadline. At least one frame runs even with a
    // timeout of 0.
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void OnlineWorld::PumpFor(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The limit is wall time, but each frame advances the engine by 1/60 s. With a sleep of at least
  // 1 ms per turn, PumpFor(60) runs at most 60 frames, or one engine second.
  while (std::chrono::steady_clock::now() < end) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string OnlineWorld::Config(const std::string& switchesJson, const std::string& extraJson) {
  using Tree = nlohmann::ordered_json;
  const auto text = Paths::ReadFile(Paths::StreamingAssetsRoot() / "config/kessdk_direct_config.json");
  Tree config = Tree::parse(text.value_or("{}"));
  config["payments"]["paymentDelayMs"] = 5;
  config["cloud"]["dirtyDelayMs"] = 20;
  config["switches"] = Tree::parse(switchesJson);
  // Merged last, so extraJson can override the delays and switches set above; a null in it removes
  // the key.
  config.merge_patch(Tree::parse(extraJson));
  return config.dump();
}

void OnlineWorld::CrashProcess() {
  EngineMainThreadDispatcher::Reset();
  KestrelSdkEngine::Reset();
  Engine::Reset();
  EngineMainThreadDispatcher::Reset();
  EngineMainThreadDispatcher::EnsureExists();
}

}  // namespace OnlineTest
