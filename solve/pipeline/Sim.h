#pragma once
// The level pipeline: turns pictures into the 50 shipped levels. It generates candidate levels
// on all cores, keeps the solvable ones as candidate files, picks one per level along a rising
// difficulty curve, computes move limits from random play and verifies the result. Every path is
// relative to the working directory (run.sh starts the tool from solve/pipeline/). Console output
// goes to Out under one lock. Probe and Probe2 change shared sand settings: run them alone.

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "core/Picture.h"
#include "core/Round.h"
#include "solve/LevelGen.h"

class Sim {
 public:
  struct State {
    int32_t Index = -1;  // chosen candidate in its level's pool, -1 for the start
    double Ref = 0;      // the score later levels must exceed
    double Cost = 0;
    bool Spike = false;
    const State* Prev = nullptr;
  };

  static inline std::string LevelDir = "../../Assets/Resources/Levels";
  static inline std::string CandidateDir = "../../Logs/candidates";
  static inline std::string ReportFile = "../../Logs/select_report.txt";
  static inline double CurveStart = std::numeric_limits<double>::quiet_NaN();
  static inline double CurveEnd = std::numeric_limits<double>::quiet_NaN();
  // When set and CurveEnd is unset, FixCurve ends the straight line of the first two arcs where
  // the third arc starts: Curve(Balance::ArcTwoEnd) = Balance::ThirdTermFloor. The middle levels'
  // seals, stones and eight colours keep their scores far above a line that ends at level 50's
  // pool, so that line only ever meets them at its floor.
  static inline bool CurveMeetsThird = false;
  static inline double SpikePenalty = 250.0;
  static inline double DipWarn = 0.15;

  // Worker threads of Generate and MoveStats; 0 means one per processor core.
  static inline int32_t Workers = 0;
  // Generate runs only jobs whose seed number s lies in [SeedFirst, SeedLast] (for sharding).
  static inline int32_t SeedFirst = std::numeric_limits<int32_t>::min();
  static inline int32_t SeedLast = std::numeric_limits<int32_t>::max();
  // Playouts per level of the move statistics that SelectCurve runs.
  static inline int32_t StatsPlayouts = 12;
  static std::ostream* Out;  // std::cout unless a caller redirects it

  // Entry points; the return value is the count of problems.
  static int32_t Generate(const std::vector<Picture>& pictures, const std::vector<int32_t>& levels, int32_t candidates,
                          int32_t playouts, int32_t offset);
  static int32_t Bake(int32_t candidates, int32_t playouts, int32_t from, int32_t to, int32_t offset);
  static int32_t BakeLevels(const std::string& spec, int32_t candidates, int32_t playouts, int32_t offset);
  static int32_t SelectCurve(const std::vector<int32_t>& levels);
  static int32_t SelectCurve();
  static int32_t SelectThird();
  static int32_t MoveStats(int32_t playouts, int32_t from, int32_t to, bool write);
  static int32_t VerifyAll();
  static std::string SelfTest();
  static void Eval(int32_t level, int32_t seed);
  static void Debug(int32_t level, int32_t seed);
  static void Probe();
  static void Probe2(const std::string& levels, int32_t n);
  // Beyond the batch: one shipped level replayed move by move, and the difficulty curve chart.
  static int32_t ShowLevel(int32_t level);
  static int32_t Curve(const std::string& pngFile);
  // Writes Picture::Synthetic for every level without a picture file; returns how many.
  static int32_t WriteMissingPictures();

  // Helpers.
  static std::string LevelName(int32_t level);  // "level_07"
  static std::string PicName(int32_t level);    // "pic_07"
  static Picture LoadPicture(int32_t level, bool& synthetic);
  // Index 1..50 (index 0 unused).
  static std::vector<Picture> LoadPictures();
  static std::vector<LevelGen::Result> LoadPool(int32_t level, const Picture& picture);
  static double Curve(int32_t level);
  static void FixCurve(const std::vector<Picture>& pictures);
  static double Metric(const std::string& metrics, const std::string& key);
  static double ParseScore(const std::string& metrics);
  static std::string Show(const Round& r);
  // "3-7,12" -> 3 4 5 6 7 12, clamped to 1..50; empty when nothing parses.
  static std::vector<int32_t> ParseLevels(const std::string& spec);
  static int32_t WorkerCount();

  // Writes one line (a line feed is added) under the console lock and flushes.
  static void Print(const std::string& line);

 private:
  static std::mutex console;
};
