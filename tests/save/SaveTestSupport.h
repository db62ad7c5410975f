/*
 * Gives a test its own directory under the system's temporary folder and points Paths at it, so
 * the services work on real files there. A derived fixture that overrides SetUp must call this one
 * before it touches a service. No save is loaded here, so a test can first place files with
 * WriteText.
 */
#pragma once
// Shared fixture of the save tests: a fresh data directory per test and every static service of
// the save folder back at its start state.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/Paths.h"
#include "save/CoinToast.h"
#include "save/Inventory.h"
#include "save/SaveManager.h"

class SaveDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep test programs that run at once out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() /
          ("mj-save-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Paths::SetDataDirOverride(dir);
    ResetServices();
  }
  void TearDown() override {
    ResetServices();
    Paths::SetDataDirOverride({});
    std::filesystem::remove_all(dir);
  }

  static void ResetServices() {
    CoinToast::Reset();
    Inventory::Reset();
    SaveManager::Reset();
  }

  static void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  static std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir;
};
