// The same seed writes byte-identical candidate files: twice in one run, and as when
// candidates.txt was written (a 64-bit FNV-1a digest per file, on synthetic pictures). A change
// meant to keep every level the same must keep these; one that changes the generator or the
// solver on purpose writes them anew with the lines this test prints. The move limit that
// random play gives one of them is fixed alongside.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "solve/pipeline/Files.h"
#include "solve/pipeline/Sim.h"
#include "tests/solve/pipeline/SimFolders.h"

namespace {

std::string Digest(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

class CandidateFiles : public SimFolders {};

// Seed number 7 of levels 1 and 17: two solvable layouts, one with seals, four playouts each.
TEST_F(CandidateFiles, OneSeedWritesTheSameBytesAsWritten) {
  const std::vector<Picture> pictures = Sim::LoadPictures();
  Sim::Workers = 2;
  Sim::SeedFirst = Sim::SeedLast = 7;
  std::map<std::string, std::string> runs[2];
  for (int i = 0; i < 2; ++i) {
    Sim::CandidateDir = (root / ("run" + std::to_string(i))).string();
    Sim::Generate(pictures, {1, 17}, 8, 4, 0);
    runs[i] = Folder(Sim::CandidateDir);
  }
  EXPECT_EQ(runs[0], runs[1]);
  std::string digests;
  for (const auto& [name, bytes] : runs[0]) digests += name + " " + Digest(bytes) + "\n";
  std::ifstream in(std::string(MJ_TEST_DATA) + "/candidates.txt");
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(digests, written.str()) << "candidates.txt, if the change is meant:\n" << digests;
}

// The move limit of that level 1 from random play, with the playouts' single moves.
TEST_F(CandidateFiles, MoveStatsOfOneCandidateAreAsWritten) {
  Sim::Workers = 1;
  Sim::SeedFirst = Sim::SeedLast = 7;
  Sim::Generate(Sim::LoadPictures(), {1}, 8, 4, 0);
  const std::optional<std::string> made = PipeFiles::Read(std::filesystem::path(Sim::CandidateDir) / "01_1007.txt");
  ASSERT_TRUE(made.has_value());
  PipeFiles::Write(std::filesystem::path(Sim::LevelDir) / "level_01.txt", *made);
  out.str("");
  Sim::MoveStats(6, 1, 1, false);
  EXPECT_EQ(out.str(), "L1 ref 24 limit 45 casualWins 6/6 drags [32,33,34,36,45,50]\n");
}

}  // namespace
