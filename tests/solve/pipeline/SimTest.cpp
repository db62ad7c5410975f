/*
 * Drives the level pipeline in a temporary tree: candidates are generated, selected into levels,
 * verified and drawn, and the results are checked in the files written and in the captured console
 * text. Worker counts, seed ranges and curve ends are set on Sim before the call that reads them.
 * Where a test needs known scores or defects, it writes altered copies of a real level as
 * candidates instead of relying on generated ones. The last tests cover Chart by itself and the
 * exit status of the built program.
 */
#include "solve/pipeline/Sim.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "solve/pipeline/Chart.h"
#include "solve/pipeline/Files.h"
#include "tests/solve/SolveTestUtil.h"
#include "tests/solve/pipeline/SimFolders.h"

namespace fs = std::filesystem;

namespace {

class SimTest : public SimFolders {};

TEST_F(SimTest, ParseLevels) {
  EXPECT_EQ(Sim::ParseLevels("3-7,12"), (std::vector<int32_t>{3, 4, 5, 6, 7, 12}));
  // Levels end at 50, so a range running past it is cut: 49-60 leaves 49 and 50.
  EXPECT_EQ(Sim::ParseLevels("49-60"), (std::vector<int32_t>{49, 50}));
  // 0 is raised to level 1, and the repeated 2 counts once.
  EXPECT_EQ(Sim::ParseLevels("0,2,2"), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(Sim::ParseLevels("").empty());
  // Parts that are not numbers are dropped without an exception.
  EXPECT_TRUE(Sim::ParseLevels("x,-").empty());
  EXPECT_EQ(Sim::BakeLevels("nothing", 1, 1, 0), 1);
  EXPECT_NE(out.str().find("bake-levels: no levels in nothing"), std::string::npos);
}

// The files must depend on the job list alone, not on which worker takes a job or in what order
// jobs finish.
TEST_F(SimTest, GenerateWritesTheSameCandidatesWithOneWorkerOrFour) {
  const std::vector<Picture> pictures = Sim::LoadPictures();
  std::map<std::string, std::string> runs[2];
  const int32_t workers[2] = {1, 4};
  for (int i = 0; i < 2; ++i) {
    Sim::Workers = workers[i];
    // A folder per run keeps the second run's files apart from the first's, so the comparison is
    // between two complete results.
    Sim::CandidateDir = (root / ("candidates" + std::to_string(i))).string();
    // Two levels with two seeds each make the four jobs that the progress and summary lines below
    // count.
    Sim::Generate(pictures, {1, 2}, 2, 2, 0);
    runs[i] = Folder(Sim::CandidateDir);
  }
  EXPECT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
  for (const auto& [name, text] : runs[0]) EXPECT_EQ(name.substr(0, 3) == "01_" || name.substr(0, 3) == "02_", true) << name;
  EXPECT_NE(out.str().find("progress 4/4 "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("evaluated 4 candidates in "), std::string::npos);
}

// Of level 1's four seeds only number 1 is inside the range, so one job is evaluated, and a file
// it writes is called 01_1001.txt.
TEST_F(SimTest, SeedRangeShardsTheJobList) {
  const std::vector<Picture> pictures = Sim::LoadPictures();
  Sim::Workers = 2;
  Sim::SeedFirst = 1;
  Sim::SeedLast = 1;
  Sim::Generate(pictures, {1}, 4, 0, 0);
  Sim::SeedFirst = std::numeric_limits<int32_t>::min();
  Sim::SeedLast = std::numeric_limits<int32_t>::max();
  EXPECT_NE(out.str().find("evaluated 1 candidates"), std::string::npos) << out.str();
  for (const auto& [name, text] : Folder(Sim::CandidateDir)) EXPECT_EQ(name, "01_1001.txt");
}

// Takes one pool through select, verify, show and chart, each step working on what the earlier
// ones wrote.
TEST_F(SimTest, SelectCurveWritesLevelsThatVerify) {
  Sim::Workers = 4;
  Sim::Generate(Sim::LoadPictures(), {1, 2}, 2, 2, 0);
  // Emptied so that the text searched below can only come from the calls after it.
  out.str("");
  EXPECT_EQ(Sim::SelectCurve({1, 2}), 0);
  const std::string report = *PipeFiles::Read(Sim::ReportFile);
  // rfind with position 0 matches only at the start, so this tests that the report begins with the
  // curve line.
  EXPECT_EQ(report.rfind("curve ", 0), 0u);
  EXPECT_NE(report.find("level  target  chosen  off  (pool, pool range)\n    1 "), std::string::npos) << report;
  EXPECT_TRUE(fs::exists(fs::path(Sim::LevelDir) / "select_report.txt"));
  EXPECT_NE(out.str().find("L1 ref "), std::string::npos);
  out.str("");
  // The result counts failed levels: 50 in all, less the two just written, leaves 48 missing.
  EXPECT_EQ(Sim::VerifyAll(), 48);
  const std::string text = out.str();
  EXPECT_NE(text.find("level  1: clears  limit="), std::string::npos) << text;
  EXPECT_NE(text.find("level  2: clears  limit="), std::string::npos) << text;
  // Pictures are read from the level folder, which has none here, so synthetic ones take their
  // place and the output has to say so.
  EXPECT_NE(text.find("(synthetic picture)"), std::string::npos);
  EXPECT_NE(text.find("level 3: MISSING"), std::string::npos);
  EXPECT_NE(text.find("VERIFY FAILED 48"), std::string::npos);
  EXPECT_EQ(Sim::ShowLevel(1), 0);
  EXPECT_NE(out.str().find("cleared"), std::string::npos);
  const std::string png = (root / "curve.png").string();
  Sim::Curve(png);
  const std::string bytes = PipeFiles::Read(png).value_or("");
  // A PNG file opens with the byte 0x89 followed by the letters PNG, hence index 1.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

// A candidate whose metrics cannot be read is skipped and named; the rest of the pool (here the
// shipped level 1) is still selected and written.
TEST_F(SimTest, SelectCurveSkipsCandidatesWithBadMetrics) {
  const fs::path shipped = fs::path(MJ_SOURCE_ROOT) / "Assets/Resources/Levels";
  fs::create_directories(Sim::LevelDir);
  fs::create_directories(Sim::CandidateDir);
  fs::copy_file(shipped / "pic_01.txt", fs::path(Sim::LevelDir) / "pic_01.txt");
  fs::copy_file(shipped / "level_01.txt", fs::path(Sim::LevelDir) / "level_01.txt");
  const LevelData level = LevelData::Parse(*PipeFiles::Read(shipped / "level_01.txt"));
  // 1e300 and nan can both be read as floating-point values, so these rows test range and
  // finiteness as well as spelling. The macro message stops at the opening quote because find
  // needs only a prefix, which leaves open how the value is printed.
  const struct {
    const char* metrics;
    const char* error;
  } bad[] = {
      {"score=50 moves=3 macro=3 dead=x pieces=2", "metric dead is not a number: 'x'"},
      {"score=50 moves=3 macro=1e300 dead=0 pieces=2", "metric macro is not a count: '"},
      {"score=50 moves=3 macro=3 dead=nan pieces=2", "metric dead is not a number: 'nan'"},
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    LevelData d = level;
    d.Metrics = bad[i].metrics;
    // The index in the file name ties each bad candidate to its own expected message in the loop
    // below: 01_0.txt goes with the first row.
    PipeFiles::Write(fs::path(Sim::CandidateDir) / ("01_" + std::to_string(i) + ".txt"), d.Serialize());
  }
  Sim::CurveStart = Sim::CurveEnd = 50.0;
  EXPECT_EQ(Sim::SelectCurve({1}), 0) << out.str();
  for (size_t i = 0; i < std::size(bad); ++i) {
    const std::string skipped = "skipping " + (fs::path(Sim::CandidateDir) / ("01_" + std::to_string(i) + ".txt")).string() +
                                ": " + bad[i].error;
    EXPECT_NE(out.str().find(skipped), std::string::npos) << skipped << "\n" << out.str();
  }
  EXPECT_NE(PipeFiles::Read(Sim::ReportFile).value_or("").find("\n    1 "), std::string::npos);
  EXPECT_EQ(LevelData::Parse(*PipeFiles::Read(fs::path(Sim::LevelDir) / "level_01.txt")).Solution.size(),
            level.Solution.size());
}

TEST_F(SimTest, CurveCanEndWhereTheThirdArcStarts) {
  Sim::CurveStart = 50.0;
  Sim::CurveMeetsThird = true;
  // Only the start is given. FixCurve has to work out the end so that the curve arrives at
  // ThirdTermFloor on level ArcTwoEnd.
  Sim::FixCurve(Sim::LoadPictures());
  // Given a level, Curve returns the target score; given a file name, as in the test above, it
  // draws the chart.
  EXPECT_DOUBLE_EQ(Sim::Curve(1), 50.0);
  EXPECT_DOUBLE_EQ(Sim::Curve(Balance::ArcTwoEnd), Balance::ThirdTermFloor);
}

// Levels 34-50 from hand-scored copies of one solvable level-1 candidate: a copy whose jars no
// longer fit the picture must never ship, the picks rise, and the report names them.
TEST_F(SimTest, SelectThirdRisesSkipsStaleCandidatesAndReportsItsLevels) {
  Sim::Workers = 2;
  Sim::Generate(Sim::LoadPictures(), {1}, 2, 2, 0);
  const auto made = Folder(Sim::CandidateDir);
  ASSERT_FALSE(made.empty());
  const LevelData base = LevelData::Parse(made.begin()->second);
  bool synthetic = false;
  const Picture picture = Sim::LoadPicture(1, synthetic);
  const int32_t moves = static_cast<int32_t>(base.Solution.size());
  // With macro >= moves the score is the board's part plus macro / 4.
  const double board = LevelGen::Score(picture.K, static_cast<int32_t>(base.Pieces.size()),
                                       static_cast<int32_t>(base.Stones.size()), base.Rows, 0, 0, 0, 0);
  // Writes a copy of base whose metrics work out to the given score. Solving score = board + macro
  // / 4 gives macro = (score - board) * 4, so 30 points above the board's part takes macro 120.
  // Rounding to a whole macro moves the score by at most 0.125.
  auto copy = [&](int32_t level, double score, bool stale, int32_t seed) {
    LevelData d = base;
    d.Level = level;
    const int32_t macro = static_cast<int32_t>(std::lround((score - board) * 4));
    // The formula holds only from this bound up. An ASSERT in a lambda leaves just the lambda, so
    // on failure this file is not written and the test runs on.
    ASSERT_GE(macro, moves);
    // The stored score is 0, yet the shipped levels must score above ThirdTermFloor, so selection
    // has to work the score out from the other numbers.
    d.Metrics = "score=0 moves=" + std::to_string(moves) + " macro=" + std::to_string(macro) + " dead=0 pieces=" +
                std::to_string(d.Pieces.size());
    // One grain more in a single jar is enough to break the fit with the picture.
    if (stale) ++d.Pieces[0].Cap;
    PipeFiles::Write(fs::path(Sim::CandidateDir) / (std::to_string(level) + "_" + std::to_string(seed) + ".txt"),
                     d.Serialize());
  };
  // The generated files go, so that each level's pool holds nothing but the copies made below.
  for (const auto& e : fs::directory_iterator(Sim::CandidateDir)) fs::remove(e.path());
  fs::create_directories(Sim::LevelDir);
  for (int32_t level = 34; level <= 50; ++level) {
    PipeFiles::Write(fs::path(Sim::LevelDir) / (Sim::PicName(level) + ".txt"), picture.Serialize());
    // The low score climbs by 2 a level, from 180 at level 34 to 212 at level 50. The stale copy
    // sits 1 above it, close enough to be an attractive pick if it were not filtered out.
    const double low = 180.0 + 2.0 * (level - 34);
    copy(level, low, false, 1);
    copy(level, low + 30.0, false, 2);
    copy(level, low + 1.0, true, 3);
  }
  // Stands for the report of an earlier select-curve run; its level 1 row must survive when the
  // third arc's rows are added.
  PipeFiles::Write(fs::path(Sim::LevelDir) / "select_report.txt",
                   "curve 50 -> 200\nlevel  target  chosen  off  (pool, pool range)\n    1      50       50    +0%  (1, 50..50)\n");

  ASSERT_EQ(Sim::SelectThird(), 0) << out.str();
  double previous = Balance::ThirdTermFloor;
  for (int32_t level = 34; level <= 50; ++level) {
    SCOPED_TRACE(level);
    const auto text = PipeFiles::Read(fs::path(Sim::LevelDir) / (Sim::LevelName(level) + ".txt"));
    ASSERT_TRUE(text.has_value());
    const LevelData shipped = LevelData::Parse(*text);
    EXPECT_EQ(shipped.Pieces[0].Cap, base.Pieces[0].Cap) << "a stale candidate shipped";
    EXPECT_EQ(LevelGen::Verify(shipped, picture), "");
    const double score = Sim::ParseScore(shipped.Metrics);
    // Taking the low copy each time is enough to pass: neighbours differ by 2, and rounding can
    // take off no more than 0.25 between them.
    EXPECT_GT(score, previous + 1);
    previous = score;
  }
  EXPECT_FALSE(fs::exists(Sim::ReportFile)) << "the logs keep select-curve's own report";
  const std::string report = *PipeFiles::Read(fs::path(Sim::LevelDir) / "select_report.txt");
  EXPECT_NE(report.find(", third arc 178 -> "), std::string::npos) << report;
  EXPECT_NE(report.find("\n    1      50       50    +0%  (1, 50..50)\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\n   34 "), std::string::npos) << report;
  EXPECT_NE(report.find("\n   50 "), std::string::npos) << report;
  // Level 50 has copies at 212 and 242, plus a stale one at 213 that would make the count 3 if it
  // were let in.
  EXPECT_NE(report.find("(2, 212..242)\n"), std::string::npos) << "two fitting candidates in level 50's pool\n" << report;
}

TEST_F(SimTest, ShowDrawsBoardAndBottomColours) {
  Picture picture = PictureOf({"000000000000", "112200000033"}, 3);
  // The jar covers columns 1 and 2 of the top row, and the stone index 0 + 6 * 1 is column 0 of
  // row 1.
  const Round r = Round::FromLevel(LevelOf(2, {Jar(2, 1, 0, 4, {{0, 0}, {1, 0}})}, {0 + 6 * 1}), picture);
  // Twelve sand columns over six board columns give two each, so the bottom row 112200000033 reads
  // 1, 2, three empty, 3. The first jar is drawn as the letter a followed by its colour.
  EXPECT_EQ(Sim::Show(r), " .  a2 a2 .  .  . \n #  .  .  .  .  . \n[1][2][][][][3]  grains=6\n");
}

TEST(Chart, DrawsAndWritesPng) {
  Chart chart(40, 20, {255, 255, 255});
  chart.Box(0, 0, 9, 9, {255, 0, 0});
  chart.Text(12, 2, "L1", {0, 0, 0}, 1);
  EXPECT_EQ(chart.At(5, 5).r, 255);
  // The white background also has red at 255; only green at 0 shows that the box was drawn.
  EXPECT_EQ(chart.At(5, 5).g, 0);
  EXPECT_EQ(chart.At(12, 2).r, 0) << "top-left pixel of the L";
  const std::string file = (fs::temp_directory_path() / ("mj_chart_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(chart.SavePng(file));
  EXPECT_EQ(PipeFiles::Read(file)->substr(1, 3), "PNG");
  fs::remove(file);
}

// Runs the program through the shell, which splits args at spaces, and discards its output. system
// returns a wait status, whose exit code has meaning only after a normal exit; otherwise -1 comes
// back, which matches no expected status.
int RunPipe(const std::string& args) {
  const int status = std::system((std::string(LEVELPIPE_BIN) + " " + args + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LevelPipeCli, ExitStatus) {
  // The folder is only named, never created, so verify finds no levels there and ends with 1.
  const std::string empty = (fs::temp_directory_path() / ("mj_cli_" + std::to_string(::getpid()))).string();
  struct Case {
    std::string args;
    int status;
  };
  // Status 2 marks a line refused as wrong usage, while 1 marks a command that ran and failed. The
  // move-stats row must give 2 although its folder is missing, since the option is refused first.
  const Case cases[] = {
      {"--help", 0},
      {"", 2},
      {"bogus", 2},
      {"eval 0 1", 2},
      {"eval 3", 2},
      {"--workers x verify", 2},
      {"--frobnicate verify", 2},
      {"curve", 2},
      {"--curve-end x verify", 2},
      {"--curve-end -5 verify", 2},
      {"--level-dir " + empty + " verify", 1},
      {"move-stats --levels 3 --write --level-dir " + empty, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(RunPipe(c.args), c.status) << c.args;
}

}  // namespace
