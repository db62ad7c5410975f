/*
 * Points Sim's shared settings at a private tree before a test and resets them after it, so that
 * no test sees another's. The three paths are saved and put back, while the other settings return
 * to fixed values written out in TearDown; a test that changes a further setting needs a line
 * there too.
 */
#pragma once
// A test fixture for the level pipeline: its folders in a fresh temporary tree (named by the
// test), its console captured, and the folders, workers, seed range and curve settings put back afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "solve/pipeline/Files.h"
#include "solve/pipeline/Sim.h"

class SimFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running at once out of each other's
    // tree.
    root = std::filesystem::temp_directory_path() /
           ("mj_simtest_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    // Only root is made here; Levels and candidates do not exist until a test or the code it calls
    // makes them.
    std::filesystem::create_directories(root);
    // TearDown reads these back by index, so the order must match there.
    saved = {Sim::LevelDir, Sim::CandidateDir, Sim::ReportFile};
    Sim::LevelDir = (root / "Levels").string();
    Sim::CandidateDir = (root / "candidates").string();
    Sim::ReportFile = (root / "select_report.txt").string();
    Sim::Out = &out;
    Sim::StatsPlayouts = 2;
  }
  void TearDown() override {
    Sim::LevelDir = saved[0];
    Sim::CandidateDir = saved[1];
    Sim::ReportFile = saved[2];
    // The stream in out dies with the fixture, so Sim must not keep pointing at it.
    Sim::Out = &std::cout;
    Sim::Workers = 0;
    Sim::StatsPlayouts = 12;
    Sim::CurveStart = Sim::CurveEnd = std::numeric_limits<double>::quiet_NaN();
    Sim::CurveMeetsThird = false;
    Sim::SeedFirst = std::numeric_limits<int32_t>::min();
    Sim::SeedLast = std::numeric_limits<int32_t>::max();
    std::filesystem::remove_all(root);
  }

  // Maps file name to content, without subfolders, so two folders compare with one == whatever
  // order the directory lists them in.
  static std::map<std::string, std::string> Folder(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.is_regular_file()) files[e.path().filename().string()] = *PipeFiles::Read(e.path());
    }
    return files;
  }

  std::filesystem::path root;
  std::vector<std::string> saved;
  std::ostringstream out;
};
