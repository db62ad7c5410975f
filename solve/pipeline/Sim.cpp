/*
 * Turns generated candidates into level files in stages that hand work on through files on disk.
 * Generate writes solvable candidates, Pool reads them back, rescores and sorts them, and
 * SelectCurve or SelectThird picks one per level and writes it with move limit 0. MoveStats must
 * then fill in the limit, because VerifyAll counts a level without one as failed. SelectCurve runs
 * MoveStats itself, while SelectThird leaves that to its caller. The curve ends are static: once
 * FixCurve has set them they stay for later calls, and Curve yields NaN before that.
 */
#include "solve/pipeline/Sim.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/Balance.h"
#include "core/Board.h"
#include "core/Errors.h"
#include "core/LevelData.h"
#include "core/Numbers.h"
#include "core/SandGrid.h"
#include "core/SeededRandom.h"
#include "solve/Solver.h"
#include "solve/pipeline/Files.h"
#include "solve/pipeline/WorkQueue.h"

namespace fs = std::filesystem;

// Callers can't take the private console lock, so redirect this only while no worker thread is
// printing.
std::ostream* Sim::Out = &std::cout;
std::mutex Sim::console;

namespace {

std::string F(double v) { return LevelData::F(v); }

// Pads to two digits: 7 gives "07", while 100 keeps its three digits. The candidate file prefix is
// built from this, so writer and reader agree on it.
std::string Two(int32_t level) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", level);
  return buf;
}

// Text wider than the column is kept whole, so the rest of its line shifts instead of losing
// digits.
std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The steady clock is monotonic, so a change of the system time can't distort the elapsed seconds.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A whole percentage with its sign; "-0" reads as "+0".
std::string SignedPercent(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.0f", v);
  std::string s = buf;
  // A small negative such as -0.3 rounds to "-0", which would read as a deviation below the
  // target.
  if (s == "-0") s = "+0";
  return s;
}

fs::path LevelFile(int32_t level) { return fs::path(Sim::LevelDir) / (Sim::LevelName(level) + ".txt"); }
fs::path PicFile(int32_t level) { return fs::path(Sim::LevelDir) / (Sim::PicName(level) + ".txt"); }
// The seed here is the full one that Generate derives, so level 7 with seed number 12 becomes
// "07_7012.txt".
fs::path CandidateFile(int32_t level, int32_t seed) {
  return fs::path(Sim::CandidateDir) / (Two(level) + "_" + std::to_string(seed) + ".txt");
}

// The candidate files of a level, by name, so every run sees them in the same order.
std::vector<fs::path> CandidateFiles(int32_t level) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The overload with an error code returns false for a missing folder instead of throwing, so a
  // level without candidates is just an empty list.
  if (!fs::is_directory(Sim::CandidateDir, ec)) return files;
  const std::string prefix = Two(level) + "_";
  for (const auto& entry : fs::directory_iterator(Sim::CandidateDir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    // The underscore belongs to the prefix, so a level can't match the files of a longer number
    // that starts with the same digits. The suffix test leaves out other files in the folder.
    if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
      files.push_back(entry.path());
    }
  }
  // Directory iteration has no defined order. This one decides which of two duplicates Pool keeps
  // and how equal scores are ranked. It sorts as text, so seeds of different length aren't in
  // numeric order.
  std::sort(files.begin(), files.end());
  return files;
}

int32_t Frozen(const LevelData& d) {
  return static_cast<int32_t>(std::count_if(d.Pieces.begin(), d.Pieces.end(), [](const Piece& p) { return p.Lock > 0; }));
}

std::string ReplaceScore(const std::string& metrics, double score) {
  // Compiled once, on first use. Only the first match is replaced, and metrics without a score
  // entry come back unchanged.
  static const std::regex pattern("score=[0-9.]+");
  return std::regex_replace(metrics, pattern, "score=" + F(score), std::regex_constants::format_first_only);
}

// A metric that counts something, as an integer; a value no count can have is as bad as text.
int32_t CountMetric(const std::string& metrics, const std::string& key) {
  const double value = Sim::Metric(metrics, key);
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
  // The cast below is only defined for values inside the int32_t range.
  if (!(value >= 0 && value <= std::numeric_limits<int32_t>::max())) {
    throw FormatError("metric " + key + " is not a count: '" + F(value) + "'");
  }
  return static_cast<int32_t>(value);
}

// A pool: the level's candidates (and optionally its shipped file), duplicates dropped,
// rescored against the picture, sorted by score ascending.
std::vector<LevelGen::Result> Pool(int32_t level, const Picture& picture, bool withShipped, bool verify) {
  std::vector<fs::path> files = CandidateFiles(level);
  // Added last, so if a candidate has the same body, the candidate is the copy that stays.
  if (withShipped && fs::exists(LevelFile(level))) files.push_back(LevelFile(level));
  std::set<std::string> seen;
  std::vector<LevelGen::Result> pool;
  for (const fs::path& file : files) {
    std::optional<std::string> text = PipeFiles::Read(file);
    if (!text) continue;
    const size_t eol = text->find('\n');
    // Files count as duplicates when everything after their first line is equal; the first line
    // itself is ignored. A file with no line end counts as an empty body.
    if (!seen.insert(eol == std::string::npos ? std::string() : text->substr(eol + 1)).second) continue;
    LevelGen::Result r;
    // A file that can't be parsed or has unusable metrics costs only itself: it is reported and
    // the rest of the pool still loads.
    try {
      r.Data = LevelData::Parse(*text);
      r.Macro = CountMetric(r.Data.Metrics, "macro");
      r.Dead = Sim::Metric(r.Data.Metrics, "dead");
    } catch (const std::exception& e) {
      Sim::Print("skipping " + file.string() + ": " + e.what());
      continue;
    }
    if (verify && !LevelGen::Verify(r.Data, picture).empty()) continue;
    r.Solution = r.Data.Solution;
    // The score saved in the file is ignored, so files written under other scoring rules compare
    // on equal terms here. The metrics text is then updated to agree with the new value.
    r.Score = LevelGen::Score(picture.K, static_cast<int32_t>(r.Data.Pieces.size()),
                              static_cast<int32_t>(r.Data.Stones.size()), r.Data.Rows, r.Dead, r.Macro,
                              static_cast<int32_t>(r.Solution.size()), Frozen(r.Data));
    r.Data.Metrics = ReplaceScore(r.Data.Metrics, r.Score);
    pool.push_back(std::move(r));
  }
  // Stable, so equal scores keep the file order from above and repeated runs over the same files
  // choose the same candidate.
  std::stable_sort(pool.begin(), pool.end(),
                   [](const LevelGen::Result& a, const LevelGen::Result& b) { return a.Score < b.Score; });
  return pool;
}

// One line of the selection report: level, target, chosen score, deviation, marks, pool range.
std::string ReportLine(int32_t level, double target, double chosen, const std::vector<LevelGen::Result>& pool,
                       const std::string& mark = "") {
  // Needs a non-zero target and a non-empty pool. Target 100 and chosen 120 give +20%.
  const double off = (chosen - target) / target * 100.0;
  // MergeReport reads the level number back from the first five characters, so this column width
  // and the one it cuts out must change together.
  std::string line = Right(std::to_string(level), 5) + Right(F(target), 8) + "  " + Right(F(chosen), 7) + "  " +
                     Right(SignedPercent(off), 4) + "%";
  // Beyond 15% either way the line gets a mark. With target 100 and a pool of 120..200, even the
  // easiest candidate is too hard, which gives FLOOR. A pool that starts at or below the target
  // gives OFF CURVE.
  if (std::abs(off) > 15.0) line += pool.front().Score > target ? " FLOOR (whole pool above the curve)" : " OFF CURVE";
  line += mark;
  line += "  (" + std::to_string(pool.size()) + ", " + F(pool.front().Score) + ".." + F(pool.back().Score) + ")";
  return line;
}

// The report beside the levels covers all 50: the header and the given lines replace the old
// ones, the lines of every other level are kept.
void MergeReport(const std::vector<std::string>& header, std::map<int32_t, std::string> lines) {
  const fs::path beside = fs::path(Sim::LevelDir) / "select_report.txt";
  if (std::optional<std::string> old = PipeFiles::Read(beside)) {
    std::stringstream in(*old);
    std::string l;
    while (std::getline(in, l)) {
      // Old header lines are recognised by their first word, so a new kind of header line must
      // start with "level" or "curve" to be replaced.
      if (l.size() < 5 || l.rfind("level", 0) == 0 || l.rfind("curve", 0) == 0) continue;
      try {
        const int32_t level = Numbers::ParseInt(l.substr(0, 5), "level");
        // A line just computed wins over the old one. Old lines whose first five characters aren't
        // a number are dropped.
        if (!lines.count(level)) lines[level] = l;
      } catch (const FormatError&) {
      }
    }
  }
  std::string merged;
  for (const std::string& l : header) merged += l + "\n";
  // The map iterates by level, so the merged report is in ascending order whatever order the
  // levels were selected in.
  for (const auto& [level, l] : lines) merged += l + "\n";
  PipeFiles::Write(beside, merged);
}

// Takes the data by value because it changes it. The limit is reset since it belonged to whatever
// level was measured before; 0 means that MoveStats still has to run.
void WriteLevel(int32_t level, LevelData data) {
  data.Level = level;
  data.PictureName = Sim::PicName(level);
  data.MoveLimit = 0;
  PipeFiles::Write(LevelFile(level), data.Serialize());
}

// Runs `work` on WorkerCount() threads until it returns false; the first exception stops the
// others and is rethrown once all have joined.
template <typename Work>
void RunWorkers(Work work) {
  std::atomic<bool> stop{false};
  std::mutex errorLock;
  std::exception_ptr error;
  std::vector<std::thread> threads;
  const int32_t n = Sim::WorkerCount();
  for (int32_t i = 0; i < n; ++i) {
    threads.emplace_back([&] {
      try {
        // Every thread calls the same `work` object, so it must be fit for concurrent calls. The
        // stop flag is looked at between calls only: a job already running finishes first.
        while (!stop.load() && work()) {
        }
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorLock);
        // The lock makes sure that one exception is kept when several workers fail at the same
        // time.
        if (!error) error = std::current_exception();
        stop = true;
      }
    });
  }
  // The threads use the locals above by reference, so they must all have ended before the rethrow
  // leaves this function.
  for (std::thread& t : threads) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace

void Sim::Print(const std::string& line) {
  // Holds the lock for the text, the line feed and the flush together, so lines from different
  // workers don't mix.
  std::lock_guard<std::mutex> lock(console);
  *Out << line << '\n';
  Out->flush();
}

int32_t Sim::WorkerCount() {
  if (Workers > 0) return Workers;
  // hardware_concurrency may return 0 when the count is unknown; one worker is then still started.
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

std::string Sim::LevelName(int32_t level) { return "level_" + Two(level); }
std::string Sim::PicName(int32_t level) { return "pic_" + Two(level); }

double Sim::Metric(const std::string& metrics, const std::string& key) { return LevelData::Metric(metrics, key); }
double Sim::ParseScore(const std::string& metrics) { return Metric(metrics, "score"); }

Picture Sim::LoadPicture(int32_t level, bool& synthetic) {
  const Balance::LevelSpec& spec = Balance::ForLevel(level);
  Picture stand = Picture::Synthetic(spec.colors, level);
  std::optional<std::string> text = PipeFiles::Read(PicFile(level));
  if (!text) {
    synthetic = true;
    return stand;
  }
  Picture picture = Picture::Parse(*text);
  // A stand-by picture written to disk still counts as generated.
  synthetic = picture.Serialize() == stand.Serialize();
  return picture;
}

std::vector<Picture> Sim::LoadPictures() {
  // One extra slot lets the level number serve as the index.
  std::vector<Picture> pictures(Balance::Levels + 1);
  for (int32_t level = 1; level <= Balance::Levels; ++level) {
    if (!fs::exists(PicFile(level))) {
      Print("level " + std::to_string(level) + ": no " + PicName(level) + ".txt, using a synthetic picture");
    }
    bool synthetic = false;
    pictures[level] = LoadPicture(level, synthetic);
  }
  return pictures;
}

std::vector<LevelGen::Result> Sim::LoadPool(int32_t level, const Picture& picture) {
  return Pool(level, picture, true, true);
}

// There are 49 steps from level 1 to level 50. With ends 55 and 230, level 8 gets 55 + 175 * 7 /
// 49 = 80. FixCurve has to run first unless both ends were set by the caller.
double Sim::Curve(int32_t level) { return CurveStart + (CurveEnd - CurveStart) * (level - 1) / 49.0; }

// Fills in only the ends that are still NaN, so values set by the caller or by an earlier call
// stay. The start must be settled first, because the second step computes the end from it.
void Sim::FixCurve(const std::vector<Picture>& pictures) {
  if (std::isnan(CurveStart)) {
    const auto pool = LoadPool(1, pictures[1]);
    CurveStart = pool.empty() ? 55.0 : pool.front().Score;
  }
  if (std::isnan(CurveEnd) && CurveMeetsThird) {
    // Solves Curve(ArcTwoEnd) = ThirdTermFloor for the end. If the start is 55, the floor 151 and
    // ArcTwoEnd 33, the end is 55 + 96 * 49 / 32 = 202, and Curve(33) is 55 + 147 * 32 / 49 = 151
    // again.
    CurveEnd = CurveStart + (Balance::ThirdTermFloor - CurveStart) * 49.0 / (Balance::ArcTwoEnd - 1);
  }
  if (std::isnan(CurveEnd)) {
    const auto pool = LoadPool(Balance::Levels, pictures[Balance::Levels]);
    // Takes the candidate 80% of the way up the sorted pool, not the hardest: with 10 candidates
    // that is index 8. The index stays below the size for any non-empty pool.
    CurveEnd = pool.empty() ? 230.0 : pool[static_cast<size_t>(std::floor(0.8 * pool.size()))].Score;
  }
}

std::vector<int32_t> Sim::ParseLevels(const std::string& spec) {
  std::vector<int32_t> levels;
  std::set<int32_t> have;
  std::stringstream items(spec);
  std::string item;
  while (std::getline(items, item, ',')) {
    // The search starts after the first non-blank character, so a leading minus stays part of the
    // number: "-3-5" splits into -3 and 5.
    const size_t dash = item.find('-', item.find_first_not_of(' ') == std::string::npos ? 0 : item.find_first_not_of(' ') + 1);
    int32_t a = 0, b = 0;
    try {
      a = Numbers::ParseInt(item.substr(0, dash), "level");
      b = dash == std::string::npos ? a : Numbers::ParseInt(item.substr(dash + 1), "level");
    } catch (const FormatError&) {
      // A bad item is dropped on its own; the other items still count.
      continue;
    }
    // Both ends are clamped separately, so "0-2" gives 1 and 2, and a number above the last level
    // gives the last level. A reversed range such as "7-3" gives nothing.
    for (int32_t level = std::clamp(a, 1, Balance::Levels); level <= std::clamp(b, 1, Balance::Levels); ++level) {
      // Repeats are dropped and the order of first mention is kept: "5,3-6" gives 5, 3, 4, 6.
      if (have.insert(level).second) levels.push_back(level);
    }
  }
  return levels;
}

int32_t Sim::Generate(const std::vector<Picture>& pictures, const std::vector<int32_t>& levels, int32_t candidates,
                      int32_t playouts, int32_t offset) {
  struct Job {
    int32_t level, s;
  };
  std::vector<Job> jobs;
  for (int32_t level : levels) {
    // Later levels get more tries. With 4 candidates, level 10 has n = 4 * (3 + 2) = 20 and so 10
    // jobs, numbered from offset to offset + 9.
    const int32_t n = candidates * (level / 3 + 2);
    if (n < 2) continue;
    for (int32_t i = 0; i < n / 2; ++i) {
      const int32_t s = offset + i;
      // The shard range applies to s, before the level is mixed in, so one range cuts the same
      // slice out of each level.
      if (s >= SeedFirst && s <= SeedLast) jobs.push_back({level, s});
    }
  }
  fs::create_directories(CandidateDir);
  WorkQueue<Job> queue(jobs);
  struct Count {
    std::mutex lock;
    int32_t value = 0;
  };
  // Sized once and never grown, because a mutex can be neither copied nor moved.
  std::vector<Count> solvable(Balance::Levels + 1);
  std::atomic<int32_t> done{0};
  const int32_t total = static_cast<int32_t>(jobs.size());
  const auto start = std::chrono::steady_clock::now();
  // Locks one counter at a time while the workers go on, so the line is a close picture of the
  // progress, not an exact snapshot.
  auto progress = [&] {
    std::string line = "progress " + std::to_string(done.load()) + "/" + std::to_string(total) + " " +
                       std::to_string(static_cast<int64_t>(SecondsSince(start))) + "s  solvable:";
    for (int32_t level = 1; level <= Balance::Levels; ++level) {
      std::lock_guard<std::mutex> lock(solvable[level].lock);
      line += " " + std::to_string(solvable[level].value);
    }
    return line;
  };
  RunWorkers([&] {
    std::optional<Job> job = queue.TryPop();
    if (!job) return false;
    // Each level gets its own block of 1000 seeds: level 7 with s = 12 uses 7012. Levels share no
    // seed as long as s stays within 0..999.
    const int32_t seed = job->s + 1000 * job->level;
    const Picture& picture = pictures.at(job->level);
    SeededRandom random(seed);
    std::optional<LevelData> level = LevelGen::Make(picture, Balance::ForLevel(job->level), random);
    if (level) {
      level->PictureName = PicName(job->level);
      const fs::path file = CandidateFile(job->level, seed);
      if (LevelGen::Evaluate(*level, picture, playouts, seed)) {
        level->Level = job->level;
        PipeFiles::Write(file, level->Serialize());
      }
      // Tests for the file instead of the result, so a candidate saved by an earlier run with this
      // seed is counted as well.
      if (fs::exists(file)) {
        std::lock_guard<std::mutex> lock(solvable[job->level].lock);
        ++solvable[job->level].value;
      }
    }
    // The increment hands each worker a different number, so just one of them prints at each
    // multiple of 25 and at the end.
    const int32_t finished = ++done;
    if (finished % 25 == 0 || finished == total) Print(progress());
    return true;
  });
  Print("evaluated " + std::to_string(total) + " candidates in " +
        std::to_string(static_cast<int64_t>(SecondsSince(start))) + "s");
  return 0;
}

int32_t Sim::Bake(int32_t candidates, int32_t playouts, int32_t from, int32_t to, int32_t offset) {
  // With no candidates requested, this only selects again from the files already there. The range
  // limits generation alone; the selection below covers all levels.
  if (candidates > 0) {
    std::vector<int32_t> levels;
    for (int32_t level = std::max(1, from); level <= std::min(Balance::Levels, to); ++level) levels.push_back(level);
    Generate(LoadPictures(), levels, candidates, playouts, offset);
  }
  return SelectCurve();
}

int32_t Sim::BakeLevels(const std::string& spec, int32_t candidates, int32_t playouts, int32_t offset) {
  const std::vector<int32_t> levels = ParseLevels(spec);
  if (levels.empty()) {
    Print("bake-levels: no levels in " + spec);
    return 1;
  }
  const std::vector<Picture> pictures = LoadPictures();
  const fs::path stale = fs::path(CandidateDir) / "stale";
  int32_t moved = 0;
  // One stamp per run keeps a file moved now from colliding with one of the same name moved by an
  // earlier run.
  const int64_t ticks = std::chrono::system_clock::now().time_since_epoch().count();
  for (int32_t level : levels) {
    for (const fs::path& file : CandidateFiles(level)) {
      std::optional<std::string> text = PipeFiles::Read(file);
      std::string problem;
      try {
        // A file that can't be read gives an empty problem and stays where it is. A parse error
        // lands in the catch below and counts as stale.
        problem = text ? LevelGen::Verify(LevelData::Parse(*text), pictures[level]) : "";
      } catch (const std::exception& e) {
        problem = e.what();
      }
      if (problem.empty()) continue;
      fs::create_directories(stale);
      // The subfolder and the added suffix both keep the file out of CandidateFiles, which doesn't
      // descend into folders and wants names ending in ".txt".
      fs::rename(file, stale / (file.filename().string() + "." + std::to_string(ticks)));
      ++moved;
    }
  }
  if (moved > 0) Print("moved " + std::to_string(moved) + " stale candidates (older picture) to " + stale.string());
  Generate(pictures, levels, candidates, playouts, offset);
  return SelectCurve(levels);
}

int32_t Sim::SelectCurve() {
  std::vector<int32_t> all;
  for (int32_t level = 1; level <= Balance::Levels; ++level) all.push_back(level);
  return SelectCurve(all);
}

int32_t Sim::SelectCurve(const std::vector<int32_t>& levels) {
  const std::vector<Picture> pictures = LoadPictures();
  // Must come before the loop, which asks Curve for each target.
  FixCurve(pictures);
  fs::create_directories(LevelDir);
  std::vector<std::string> report{"curve " + F(CurveStart) + " -> " + F(CurveEnd),
                                  "level  target  chosen  off  (pool, pool range)"};
  std::map<int32_t, std::string> lines;
  int32_t problems = 0;
  std::vector<int32_t> written;
  for (int32_t level : levels) {
    // The pool includes the level file now in place, so a level can keep its current content if
    // that is still the closest. If the pool is empty, that file is left untouched.
    const auto pool = LoadPool(level, pictures[level]);
    std::string line = Right(std::to_string(level), 5);
    if (pool.empty()) {
      line += "  FAILED: no solvable candidate for the current " + PicName(level);
      ++problems;
    } else {
      const double target = Curve(level);
      size_t best = 0;
      for (size_t i = 1; i < pool.size(); ++i) {
        // The strict comparison lets the easier candidate win a tie: for target 100, scores 90 and
        // 110 choose 90.
        if (std::abs(pool[i].Score - target) < std::abs(pool[best].Score - target)) best = i;
      }
      const LevelGen::Result& chosen = pool[best];
      WriteLevel(level, chosen.Data);
      written.push_back(level);
      line = ReportLine(level, target, chosen.Score, pool);
    }
    lines[level] = line;
    report.push_back(line);
  }
  std::string text;
  for (const std::string& l : report) text += l + "\n";
  // Print adds the last line feed itself, so the one in the text is cut off. The header lines
  // guarantee that the text isn't empty.
  Print(text.substr(0, text.size() - 1));
  PipeFiles::Write(ReportFile, text);

  MergeReport({report[0], report[1]}, lines);

  // MoveStats takes a range, so neighbouring levels are joined to share its workers: 3, 4, 5, 9
  // become the calls 3..5 and 9..9. Failed levels aren't in the list and keep their old limit.
  for (size_t i = 0; i < written.size();) {
    size_t j = i;
    while (j + 1 < written.size() && written[j + 1] == written[j] + 1) ++j;
    MoveStats(StatsPlayouts, written[i], written[j], true);
    i = j + 1;
  }
  return problems;
}

// Finds the cheapest chain with one candidate per level by dynamic programming. Each state links
// to its predecessor, and level files are written only once the whole chain is known, so a failed
// search changes none.
int32_t Sim::SelectThird() {
  const std::vector<Picture> pictures = LoadPictures();
  constexpr int32_t First = Balance::ArcTwoEnd + 1, Last = Balance::Levels;
  std::map<int32_t, std::vector<LevelGen::Result>> pools;
  for (int32_t level = First; level <= Last; ++level) {
    // A candidate made for an older picture would ship a level that no longer verifies.
    pools[level] = Pool(level, pictures[level], false, true);
    const auto& pool = pools[level];
    std::string line = "  level " + std::to_string(level) + " pool " + std::to_string(pool.size());
    if (!pool.empty()) line += " scores " + F(pool.front().Score) + ".." + F(pool.back().Score);
    Print(line);
  }
  const auto& hardest = pools[Last];
  const double floor = Balance::ThirdTermFloor;
  // The end of the line is the candidate 85% up the last level's pool: with 20 candidates that is
  // index 17.
  const double top = hardest.empty() ? 218.0 : hardest[static_cast<size_t>(std::floor(0.85 * hardest.size()))].Score;
  std::deque<State> store;  // stable addresses for the Prev links
  std::vector<const State*> previous;
  // The start state carries the floor as its score to beat, and its index of -1 ends the walk back
  // along the links.
  store.push_back(State{-1, floor, 0.0, false, nullptr});
  previous.push_back(&store.back());
  for (int32_t level = First; level <= Last; ++level) {
    // The line reaches `top` at the last level. With floor 150 and top 218 each level adds 68 / 17
    // = 4, so the first one aims at 154.
    const double target = floor + (top - floor) * (level - Balance::ArcTwoEnd) / 17.0;
    std::vector<const State*> current;
    const auto& pool = pools[level];
    for (size_t k = 0; k < pool.size(); ++k) {
      const double s = pool[k].Score;
      const double c = s - target;
      std::optional<State> plain, spike;
      for (const State* p : previous) {
        // Each candidate must beat the reference score by more than 1, so apart from spikes the
        // chosen scores strictly rise.
        if (!(s > p->Ref + 1)) continue;
        const double plainCost = c * c + p->Cost;
        // Plain states of one candidate all end with the same reference score, so only the
        // cheapest way to reach it can matter.
        if (!plain || plainCost < plain->Cost) plain = State{static_cast<int32_t>(k), s, plainCost, false, p};
        // Spikes are confined to levels 35 to 49 and can't follow each other, so the first and
        // last levels of the arc are plain.
        if (level >= 35 && level <= 49 && !p->Spike) {
          // A spike aims 10 above the line, pays a milder rate and adds a fixed penalty. With the
          // default penalty of 250, a candidate 40 above the target costs 0.2 * 900 + 250 = 430
          // instead of 1600; at 10 above, plain is cheaper with 100 against 250.
          const double spikeCost = 0.2 * (c - 10) * (c - 10) + p->Cost + SpikePenalty;
          // Keeps the predecessor's reference score, so the next level has to beat the score
          // before the spike, not the spike itself.
          if (!spike || spikeCost < spike->Cost) spike = State{static_cast<int32_t>(k), p->Ref, spikeCost, true, p};
        }
      }
      if (plain) {
        store.push_back(*plain);
        current.push_back(&store.back());
      }
      if (spike) {
        store.push_back(*spike);
        current.push_back(&store.back());
      }
    }
    if (current.empty()) {
      Print("FAILED: no curve reaches level " + std::to_string(level));
      return 1;
    }
    previous = std::move(current);
  }
  const State* best = previous.front();
  for (const State* s : previous) {
    if (s->Cost < best->Cost) best = s;
  }
  std::vector<const State*> chain;
  // Every level added one link, so after the reversal entry i belongs to level First + i.
  for (const State* s = best; s && s->Index >= 0; s = s->Prev) chain.push_back(s);
  std::reverse(chain.begin(), chain.end());
  // The report beside the levels names what ships: these lines replace the straight curve's for
  // levels 34 to 50. The selection's own report in the logs stays as select-curve wrote it.
  std::map<int32_t, std::string> lines;
  for (size_t i = 0; i < chain.size(); ++i) {
    const int32_t level = First + static_cast<int32_t>(i);
    const LevelGen::Result& r = pools[level][chain[i]->Index];
    // This resets the move limit to 0, so MoveStats has to run for these levels afterwards.
    WriteLevel(level, r.Data);
    Print("level " + std::to_string(level) + ": " + r.Data.Metrics + (chain[i]->Spike ? "  SPIKE" : ""));
    const double target = floor + (top - floor) * (level - Balance::ArcTwoEnd) / 17.0;
    lines[level] = ReportLine(level, target, r.Score, pools[level], chain[i]->Spike ? " SPIKE" : "");
  }
  // The search above doesn't use the straight curve; its ends are needed only for the header.
  FixCurve(pictures);
  const std::vector<std::string> header{"curve " + F(CurveStart) + " -> " + F(CurveEnd) + ", third arc " + F(floor) +
                                            " -> " + F(top),
                                        "level  target  chosen  off  (pool, pool range)"};
  MergeReport(header, lines);
  return 0;
}

int32_t Sim::MoveStats(int32_t playouts, int32_t from, int32_t to, bool write) {
  std::vector<int32_t> levels;
  for (int32_t level = std::max(1, from); level <= std::min(Balance::Levels, to); ++level) levels.push_back(level);
  WorkQueue<int32_t> queue(levels);
  RunWorkers([&] {
    std::optional<int32_t> next = queue.TryPop();
    if (!next) return false;
    const int32_t level = *next;
    std::optional<std::string> text = PipeFiles::Read(LevelFile(level));
    // A missing level file is passed over; returning true lets the worker take the next level.
    if (!text) return true;
    LevelData data = LevelData::Parse(*text);
    bool synthetic = false;
    const Picture picture = LoadPicture(level, synthetic);
    const Round start = Round::FromLevel(data, picture);
    // Seeded by the level alone, so the random sequence doesn't depend on which worker takes it.
    // The playouts of a level share the generator and must stay in order.
    SeededRandom random(77 * level);
    std::vector<int32_t> wins;
    for (int32_t i = 0; i < playouts; ++i) {
      // A new solver for each playout gives each its own deadline, and the small depth and state
      // limits stand for a casual player.
      Solver player;
      player.MaxDepth = 3;
      player.MaxStates = 800;
      player.Deadline = Solver::DeadlineIn(60.0);
      int32_t macro = 0;
      // Only won playouts give a drag count; the losses show up as the gap in the printed
      // "wins/playouts".
      if (player.Playout(start, random, macro)) wins.push_back(player.LastPlayoutDrags);
    }
    std::sort(wins.begin(), wins.end());
    const int32_t solution = static_cast<int32_t>(data.Solution.size());
    const int32_t limit = Balance::MoveLimit(level, solution, wins);
    if (write) {
      data.MoveLimit = limit;
      PipeFiles::Write(LevelFile(level), data.Serialize());
    }
    std::string drags;
    for (size_t i = 0; i < wins.size(); ++i) drags += (i ? "," : "") + std::to_string(wins[i]);
    Print("L" + std::to_string(level) + " ref " + std::to_string(solution) + " limit " + std::to_string(limit) +
          " casualWins " + std::to_string(wins.size()) + "/" + std::to_string(playouts) + " drags [" + drags + "]");
    return true;
  });
  return 0;
}

int32_t Sim::VerifyAll() {
  int32_t failures = 0;
  int32_t dips = 0;
  double previous = 0;  // the previous level's score; 0 when there is none
  for (int32_t level = 1; level <= Balance::Levels; ++level) {
    std::optional<std::string> text = PipeFiles::Read(LevelFile(level));
    if (!text) {
      Print("level " + std::to_string(level) + ": MISSING");
      ++failures;
      // Clears the score so the next level isn't compared across the gap.
      previous = 0;
      continue;
    }
    bool synthetic = false;
    std::string problem;
    LevelData data;
    double score = 0;
    try {
      data = LevelData::Parse(*text);
      const Picture picture = LoadPicture(level, synthetic);
      problem = LevelGen::Verify(data, picture);
      score = ParseScore(data.Metrics);
    } catch (const std::exception& e) {
      problem = e.what();
    }
    std::string notes;
    // With the default of 0.15, a fall from 100 to 80 is noted as it is below 85, and one to 90
    // isn't. The test for a positive previous score also guards the division below. Dips don't
    // count as failures.
    if (previous > 0 && score < (1.0 - DipWarn) * previous) {
      notes += "  (dip " + SignedPercent((score - previous) / previous * 100.0) + "% vs level " +
               std::to_string(level - 1) + ")";
      ++dips;
    }
    bool failed = !problem.empty();
    if (data.MoveLimit <= 0) {
      notes += "  NO MOVE LIMIT (run.sh limits)";
      failed = true;
    } else if (data.MoveLimit < static_cast<int32_t>(data.Solution.size())) {
      notes += "  LIMIT BELOW SOLUTION";
      failed = true;
    }
    // A level adds one failure however many problems it has.
    if (failed) ++failures;
    Print("level " + Right(std::to_string(level), 2) + ": " + (problem.empty() ? "clears" : "BROKEN " + problem) +
          "  limit=" + std::to_string(data.MoveLimit) + "  " + data.Metrics + notes +
          (synthetic ? "  (synthetic picture)" : ""));
    previous = score;
  }
  // Adding a half rounds to the nearest whole number; a bare cast could turn a product like
  // 28.999... into 28.
  const std::string pct = std::to_string(static_cast<int32_t>(DipWarn * 100 + 0.5));
  Print(dips > 0 ? "score dips above " + pct + "% (note only): " + std::to_string(dips)
                 : "no score dips above " + pct + "%");
  Print(failures == 0 ? "VERIFY OK" : "VERIFY FAILED " + std::to_string(failures));
  return failures;
}
