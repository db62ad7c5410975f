// `levelpipe verify` on levels whose scores are known: a level that scores more than 15 %
// below its predecessor is noted, not failed, and the count of such dips ends the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "solve/pipeline/Files.h"
#include "solve/pipeline/Sim.h"
#include "tests/solve/fixedoutputs/ScoredCopies.h"

namespace {

class VerifyReport : public ScoredCopies {};

TEST_F(VerifyReport, NotesDipsOfMoreThanFifteenPercent) {
  const double scores[] = {50, 40, 36, 30.5};  // -20 %, -10 %, -15.3 %
  for (int32_t level = 1; level <= 4; ++level) {
    WritePicture(level);
    LevelData d = Copy(level, scores[level - 1], true);
    d.MoveLimit = 5;
    PipeFiles::Write(std::filesystem::path(Sim::LevelDir) / (Sim::LevelName(level) + ".txt"), d.Serialize());
  }
  EXPECT_EQ(Sim::VerifyAll(), 46);
  const std::string text = out.str();
  const std::string lines[] = {
      "level  1: clears  limit=5  score=50 moves=1 macro=118 dead=0 pieces=1\n",
      "level  2: clears  limit=5  score=40 moves=1 macro=78 dead=0 pieces=1  (dip -20% vs level 1)\n",
      "level  3: clears  limit=5  score=36 moves=1 macro=62 dead=0 pieces=1\n",
      "level  4: clears  limit=5  score=30.5 moves=1 macro=40 dead=0 pieces=1  (dip -15% vs level 3)\n",
      "level 5: MISSING\n",
      "score dips above 15% (note only): 2\nVERIFY FAILED 46\n",
  };
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
}

}  // namespace
