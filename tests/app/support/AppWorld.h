#pragma once
// The whole game on the headless engine for tests: a temporary data directory, the desktop SDK
// stand-in, App::Launch and the real flow up to the home screen, frames on a fixed clock,
// touches at board coordinates, and the toasts asked for. Every test starts from a clean
// process state and leaves none behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Step.h"
#include "engine/Math.h"

class GameScreen;
class Node;

namespace AppTest {

class AppWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Launches and pumps until the home screen is up (the stand-in signs in on its own thread).
  void LaunchHome();
  void Frame(float seconds = 1.0f / 60.0f);
  void Frames(int n, float seconds = 1.0f / 60.0f);
  // Frames until done (at most maxFrames); `realTime` also gives other threads a millisecond a
  // frame (the SDK stand-in answers on its own thread).
  bool PumpUntil(const std::function<bool()>& done, int maxFrames = 3000, bool realTime = true);

  // StartLevel(level, false) on the controller; the game screen shown.
  GameScreen* StartGame(int level);
  // Serves level 1 from the fixture file `levelFixture` (with the fixture picture), launches to
  // the home screen and starts it; Pip speaks his own words, not the shipped script's.
  GameScreen* StartFixtureLevel(const std::string& levelFixture);
  // Only serves level 1 from the fixture file (with the fixture picture), story untouched.
  static void ServeFixtureLevel(const std::string& levelFixture);
  GameScreen* Game() const;

  // A point of the board (canvas units, origin bottom-left, y up) in window pixels.
  Vector2 BoardPoint(Vector2 p) const;
  // The centre of board cell (x, y) (row 0 at the top) in window pixels.
  Vector2 CellPoint(int x, int y) const;
  // Touches the jar of step s at its anchor cell and drags it to the step's cell.
  void DragStep(const Step& s);
  // Clicks the button at a node path under "[App]/Canvas/".
  bool Click(const std::string& path);
  // Frames until the sand has settled.
  void Settle();

  // Toasts asked for since SetUp: (text, merge key).
  std::vector<std::pair<std::string, std::string>> toasts;
  std::vector<std::string> ToastTexts(const std::string& key) const;

  std::filesystem::path dataDir;
};

}  // namespace AppTest
