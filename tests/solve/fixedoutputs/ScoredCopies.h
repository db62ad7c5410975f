#pragma once
// Copies of one tiny level with hand-set scores, as candidate and level files of the pipeline,
// so a test of a selection or a report knows every score and pick in advance.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/LevelData.h"
#include "solve/pipeline/Files.h"
#include "solve/pipeline/Sim.h"
#include "tests/solve/SolveTestUtil.h"
#include "tests/solve/pipeline/SimFolders.h"

// 12 grains of one colour and one wide jar that takes them all in one move: a level that
// verifies, whose score is 20.5 (colour, jar, rows) plus a quarter per point of "macro".
class ScoredCopies : public SimFolders {
 protected:
  static constexpr double BoardScore = 20.5;

  void SetUp() override {
    SimFolders::SetUp();
    std::filesystem::create_directories(Sim::LevelDir);
    std::filesystem::create_directories(Sim::CandidateDir);
    Sim::StatsPlayouts = 1;
  }

  // The picture of `level`, so its candidates verify.
  void WritePicture(int32_t level) {
    PipeFiles::Write(std::filesystem::path(Sim::LevelDir) / (Sim::PicName(level) + ".txt"),
                     PictureOf({"111111", "111111"}, 1).Serialize());
  }

  // The level with that score; metrics that state it, when asked.
  static LevelData Copy(int32_t level, double score, bool stated = false) {
    LevelData d = LevelOf(3, {Jar(1, 0, 1, 12, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}})});
    d.Level = level;
    d.PictureName = Sim::PicName(level);
    d.Solution = {Step{0, 0, 0}};
    const long macro = std::lround((score - BoardScore) * 4);
    EXPECT_EQ(BoardScore + macro / 4.0, score) << "a score on the quarter grid";
    d.Metrics = "score=" + (stated ? LevelData::F(score) : "0") + " moves=1 macro=" + std::to_string(macro) +
                " dead=0 pieces=1";
    return d;
  }

  // Candidate file LL_seed.txt of that score.
  void WriteCandidate(int32_t level, int32_t seed, double score) {
    char name[32];
    std::snprintf(name, sizeof name, "%02d_%d.txt", level, seed);
    PipeFiles::Write(std::filesystem::path(Sim::CandidateDir) / name, Copy(level, score).Serialize());
  }

  double ShippedScore(int32_t level) {
    const auto text = PipeFiles::Read(std::filesystem::path(Sim::LevelDir) / (Sim::LevelName(level) + ".txt"));
    return Sim::ParseScore(LevelData::Parse(text.value_or("")).Metrics);
  }
};
