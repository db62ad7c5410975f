#pragma once
// A test world for the online pieces: a temporary data directory, the desktop stand-in as the
// host, the dispatcher set up on the test's thread, and a frame pump. Each test starts from a
// clean process state and leaves none behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace OnlineTest {

class OnlineWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One engine frame of FrameSeconds: components (the dispatcher's driver among them), tweens.
  void Frame();
  static constexpr float FrameSeconds = 1.0f / 60.0f;
  // Frames until the condition holds or the time is up; the condition's final value.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000);
  void PumpFor(int milliseconds);

  // The shipped stand-in configuration with quick payments and cloud, and these switches (a JSON
  // object text) in place of its own.
  static std::string Config(const std::string& switchesJson = "{}",
                            const std::string& extraJson = "{}");

  // Ends the "process": drops the bridge (stopping the component), the scene, the dispatcher's
  // queue and the handlers, as a crash would; the data directory stays.
  void CrashProcess();

  std::filesystem::path dataDir;
};

}  // namespace OnlineTest
