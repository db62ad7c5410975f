// The pipeline's self-test and its diagnostics: printed reports for people tuning the generator.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "core/Balance.h"
#include "core/Board.h"
#include "core/LevelData.h"
#include "core/SandGrid.h"
#include "core/SeededRandom.h"
#include "solve/Solver.h"
#include "solve/pipeline/Files.h"
#include "solve/pipeline/Sim.h"

namespace {

std::string F(double v) { return LevelData::F(v); }

// Ids 0 to 25 give a to z and 26 to 51 give A to Z. Any higher id shares "#", so such jars can't
// be told apart in the output.
std::string Letter(int32_t id) {
  if (id < 26) return std::string(1, static_cast<char>('a' + id));
  if (id < 52) return std::string(1, static_cast<char>('A' + id - 26));
  return "#";
}

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// dx and dy are read in pairs as cell offsets from (x, y): {0, 1} with {0, 0} is a jar two cells
// wide.
Piece Jar(int32_t color, int32_t x, int32_t y, int32_t cap, std::vector<int32_t> dx, std::vector<int32_t> dy) {
  return Piece::Make(color, x, y, cap, std::move(dx), std::move(dy), 0);
}

bool Has(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

}  // namespace

// Collects one line for each failed check and goes on, so a single run shows all problems. An
// empty result means success.
std::string Sim::SelfTest() {
  std::string failed;
  auto fail = [&](const std::string& line) { failed += line + "\n"; };

  // 1. Sand.
  {
    const Picture picture = Picture::Synthetic(5, 1);
    SandGrid a = SandGrid::FromPicture(picture);
    SandGrid b = SandGrid::FromPicture(picture);
    const int32_t start = a.Grains();
    // Both grids get exactly the same treatment, so any difference in their hashes must come from
    // the falling itself.
    for (SandGrid* g : {&a, &b}) {
      // Takes one grain from the bottom row of each of the first 30 columns, naming the colour
      // found there. That is where the 30 in the count below comes from.
      for (int32_t x = 0; x < 30; ++x) g->TakeBottom(x, g->At(x, g->H - 1), 1);
      for (int i = 0; i < 200; ++i) g->Fall();
    }
    if (a.Hash() != b.Hash()) fail("sand is not deterministic");
    if (a.Grains() != start - 30) {
      fail("sand lost grains while falling: " + std::to_string(a.Grains()) + " vs " + std::to_string(start - 30));
    }
  }
  // 2. Sliding.
  {
    // Cells are numbered x + y * 6 and row 0 is the top. The wide jar covers (0,1) and (1,1) with
    // a stone below it, and the small jar at (2,1) blocks the direct way right, so the only way
    // past is along the top row.
    Board board(6, 3);
    board.Occ[0 + 2 * 6] = Board::Stone;
    board.Add(Jar(1, 0, 1, 10, {0, 1}, {0, 0}));
    board.Add(Jar(2, 2, 1, 10, {0}, {0}));
    const std::vector<int32_t> reach = board.Reachable(board.Get(0));
    // Reachable lists positions of the jar's own (x, y) cell. At (1,1) the wide jar would also
    // cover (2,1), where the other jar stands.
    if (Has(reach, 1 + 6 * 1)) fail("piece overlapped another piece");
    if (!Has(reach, 3 + 6 * 1)) fail("piece could not slide around another over the top row");
    // At column 4 the jar covers columns 4 and 5, the last place where it still fits on the board.
    if (!Has(reach, 4 + 6 * 0)) fail("piece could not slide over the top row");
  }
  // 3. Seals.
  {
    Board board(6, 3);
    Piece sealed = Jar(1, 0, 2, 10, {0, 1}, {0, 0});
    sealed.Lock = 1;
    board.Add(sealed);
    board.Add(Jar(2, 2, 2, 10, {0}, {0}));
    // A reach of one cell is the jar's own place, so anything more means that it moved while
    // locked.
    if (board.Reachable(board.Get(0)).size() > 1) fail("frozen piece could move");
    // The two jars touch at columns 1 and 2 of the bottom row, so this removal has to take the
    // lock from 1 to 0 and free the other jar.
    board.Remove(board.Get(1));
    if (board.Get(0).Lock > 0 || board.Reachable(board.Get(0)).size() == 1) {
      fail("ice did not break when the neighbour was removed");
    }
  }
  // 4. Seals in the level file.
  {
    LevelData level;
    level.Level = 1;
    level.PictureName = PicName(1);
    level.Rows = 4;
    Piece p = Jar(1, 0, 1, 10, {0}, {0});
    // A lock of 2 shows that the number itself survives the file, not just the fact that the jar
    // is locked.
    p.Lock = 2;
    level.Pieces.push_back(p);
    const LevelData back = LevelData::Parse(level.Serialize());
    if (back.Pieces.size() != 1 || back.Pieces[0].Lock != 2) fail("ice lock lost in save/load");
  }
  // 5. Whole levels from three specs.
  const std::pair<int32_t, int32_t> specs[] = {{5, 1}, {10, 2}, {15, 3}};
  for (const auto& [levelNo, pictureSeed] : specs) {
    const Balance::LevelSpec& spec = Balance::ForLevel(levelNo);
    const Picture picture = Picture::Synthetic(spec.colors, pictureSeed);
    if (Picture::Parse(picture.Serialize()).Serialize() != picture.Serialize()) fail("picture save/load mismatch");
    std::optional<LevelGen::Result> result;
    // Stops at the first solvable candidate. The attempt number seeds both the generator and the
    // evaluation, so a failing try can be repeated by its number.
    for (int32_t attempt = 1; attempt <= 20 && !result; ++attempt) {
      SeededRandom random(attempt);
      std::optional<LevelData> data = LevelGen::Make(picture, spec, random);
      if (!data) continue;
      data->PictureName = PicName(levelNo);
      result = LevelGen::Evaluate(*data, picture, 4, attempt);
    }
    Print("spec " + std::to_string(levelNo) + ": " + (result ? result->ToString() : "none"));
    const std::string name = "level spec " + std::to_string(levelNo);
    if (!result) {
      fail(name + ": no solvable candidate in 20 tries");
      continue;
    }
    const std::string problem = LevelGen::Verify(result->Data, picture);
    if (!problem.empty()) fail(name + ": " + problem);
    // Verifies again after a trip through the file format, so a field that Verify depends on but
    // the text loses shows up here.
    const std::string again = LevelGen::Verify(LevelData::Parse(result->Data.Serialize()), picture);
    if (!again.empty()) fail(name + " after save/load: " + again);
  }
  return failed;
}

// Draws the board row by row, then one bracket per board column with the colours lying in the
// bottom row of sand above it. A jar cell shows the jar's letter and colour, such as " b3".
std::string Sim::Show(const Round& r) {
  const Board& board = r.Board;
  std::string text;
  for (int32_t y = 0; y < board.Rows; ++y) {
    for (int32_t x = 0; x < board.Cols; ++x) {
      const int32_t v = board.Occ[x + y * board.Cols];
      if (v == Board::Stone) {
        text += " # ";
      } else if (v == Board::Empty) {
        text += " . ";
      } else {
        text += " " + Letter(v) + std::to_string(board.Get(v).Color);
      }
    }
    text += "\n";
  }
  const SandGrid& sand = r.Sand;
  for (int32_t col = 0; col < board.Cols; ++col) {
    std::set<int32_t> colors;
    // Each board column spans Strip sand columns: with a strip of 10, column 2 looks at x 20 to
    // 29. The second bound stops the scan if the sand ends earlier.
    for (int32_t x = col * r.Strip; x < (col + 1) * r.Strip && x < sand.W; ++x) {
      const int32_t c = sand.At(x, sand.H - 1);
      if (c != 0) colors.insert(c);
    }
    text += "[";
    // The set drops repeats and sorts, so a strip with colours 3, 1, 3 prints "[13]", and a strip
    // with no sand at the bottom prints "[]".
    for (int32_t c : colors) text += std::to_string(c);
    text += "]";
  }
  text += "  grains=" + std::to_string(sand.Grains()) + "\n";
  return text;
}

// The seed goes straight into Make, so pass the full number from a candidate's file name to
// rebuild it, not the shorter job number that Generate counts with.
void Sim::Eval(int32_t level, int32_t seed) {
  bool synthetic = false;
  const Picture picture = LoadPicture(level, synthetic);
  SeededRandom random(seed);
  std::optional<LevelData> data = LevelGen::Make(picture, Balance::ForLevel(level), random);
  if (!data) {
    Print("Make null");
    return;
  }
  data->PictureName = PicName(level);
  const Round start = Round::FromLevel(*data, picture);
  Solver solver;
  solver.Deadline = Solver::DeadlineIn(LevelGen::TimeLimitSeconds);
  const auto t0 = std::chrono::steady_clock::now();
  const std::optional<std::vector<Step>> solution = solver.Solve(start);
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.1f", Since(t0));
  Print("solve: " + (solution ? std::to_string(solution->size()) + " moves" : std::string("none")) +
        " nodes=" + std::to_string(solver.Nodes) + " " + secs + "s");
  // A separate solver, so the greedy run doesn't inherit the search's deadline or node count.
  Solver greedy;
  int32_t singles = 0, trickles = 0;
  const int32_t macro = greedy.Greedy(start, singles, trickles);
  Print("greedy: " + std::to_string(macro) + " macro, " + std::to_string(singles) + " moves, " +
        std::to_string(trickles) + " trickles");
  const std::optional<LevelGen::Result> result = LevelGen::Evaluate(*data, picture, 8, seed);
  Print("evaluate: " + (result ? result->ToString() : std::string("null")));
}

// Shows where the greedy player ends up on one candidate: its jars, the final board, the fill of
// the jars still standing and the sand left over. The seed works as in Eval.
void Sim::Debug(int32_t level, int32_t seed) {
  bool synthetic = false;
  const Picture picture = LoadPicture(level, synthetic);
  SeededRandom random(seed);
  std::optional<LevelData> data = LevelGen::Make(picture, Balance::ForLevel(level), random);
  if (!data) {
    Print("Make returned null at " + LevelGen::LastFail);
    return;
  }
  for (size_t i = 0; i < data->Pieces.size(); ++i) {
    const Piece& p = data->Pieces[i];
    Print(Letter(static_cast<int32_t>(i)) + ":c" + std::to_string(p.Color) + " cap" + std::to_string(p.Cap));
  }
  const Round start = Round::FromLevel(*data, picture);
  Solver solver;
  int32_t singles = 0, trickles = 0;
  const int32_t macro = solver.Greedy(start, singles, trickles);
  Print("greedy: " + std::to_string(macro) + " macro, final state:");
  // Without a stored final round there is nothing more to show.
  if (!solver.LastGreedy) return;
  const Round& end = *solver.LastGreedy;
  std::string text = Show(end);
  // Show ends with a line feed and Print adds another, so one is removed.
  text.pop_back();
  Print(text);
  for (const Piece& p : end.Board.Pieces) {
    if (p.Alive) {
      Print(Letter(p.Id) + ":c" + std::to_string(p.Color) + " " + std::to_string(p.Fill) + "/" + std::to_string(p.Cap));
    }
  }
  std::string left = "sand left by colour:";
  for (int32_t c = 1; c <= 9; ++c) {
    if (end.Sand.PerColor[c] > 0) left += " " + std::to_string(c) + ":" + std::to_string(end.Sand.PerColor[c]);
  }
  Print(left);
}

void Sim::Probe() {
  // The loops below overwrite these two shared settings, so the old values are kept here and put
  // back after the last report.
  const int32_t savedRepose = SandGrid::Repose;
  const int32_t savedSuction = Balance::Suction;
  for (int32_t repose : {0, 1, 2}) {
    for (int32_t suction : {6, 10}) {
      SandGrid::Repose = repose;
      Balance::Suction = suction;
      Print("repose=" + std::to_string(repose) + " suction=" + std::to_string(suction));
      for (int32_t level : {1, 8, 15}) {
        bool synthetic = false;
        const Picture picture = LoadPicture(level, synthetic);
        int32_t wins = 0, macroSum = 0, trickleSum = 0, played = 0;
        for (int32_t seed = 1; seed <= 6; ++seed) {
          SeededRandom random(seed);
          std::optional<LevelData> data = LevelGen::Make(picture, Balance::ForLevel(level), random);
          // A seed that yields no level is left out of the averages but still counts in the
          // printed "/6".
          if (!data) continue;
          Solver solver;
          int32_t singles = 0, trickles = 0;
          const int32_t macro = solver.Greedy(Round::FromLevel(*data, picture), singles, trickles);
          ++played;
          trickleSum += trickles;
          // A negative count means that the greedy run didn't clear the board, so it must not
          // enter the sum.
          if (macro >= 0) {
            ++wins;
            macroSum += macro;
          }
        }
        Print("L" + std::to_string(level) + " won " + std::to_string(wins) + "/6 macro~" +
              F(wins ? static_cast<double>(macroSum) / wins : 0.0) + " trickle~" +
              F(played ? static_cast<double>(trickleSum) / played : 0.0));
      }
    }
  }
  SandGrid::Repose = savedRepose;
  Balance::Suction = savedSuction;
}

void Sim::Probe2(const std::string& levels, int32_t n) {
  auto env = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset, so it doesn't override the spec.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
  };
  for (int32_t level : ParseLevels(levels)) {
    // A copy, so the overrides below last for this level's probe and leave the shared table alone.
    Balance::LevelSpec spec = Balance::ForLevel(level);
    // atoi yields 0 for text that isn't a number, so a mistyped value asks for no frozen jars
    // instead of keeping the default. The stones below behave alike.
    if (auto v = env("PROBE_FROZEN")) spec.frozen = std::atoi(v->c_str());
    if (auto v = env("PROBE_STONES")) spec.stones = std::atoi(v->c_str());
    if (auto v = env("PROBE_INVERT")) {
      // from_chars leaves its target unchanged on failure, so starting from the spec's own value
      // keeps the default when the text can't be read.
      float invert = spec.invert;
      std::from_chars(v->data(), v->data() + v->size(), invert);
      spec.invert = invert;
    }
    bool synthetic = false;
    const Picture picture = LoadPicture(level, synthetic);
    int32_t solved = 0, made = 0;
    double seconds = 0;
    std::string entries;
    for (int32_t seed = 1; seed <= n; ++seed) {
      SeededRandom random(seed);
      std::optional<LevelData> data = LevelGen::Make(picture, spec, random);
      if (!data) continue;
      ++made;
      const auto t0 = std::chrono::steady_clock::now();
      const std::optional<LevelGen::Result> r = LevelGen::Evaluate(*data, picture, 8, seed);
      // Failed evaluations are timed too, so the average is the cost per generated level, not per
      // solved one.
      seconds += Since(t0);
      if (!r) continue;
      ++solved;
      entries += (entries.empty() ? "" : " ") + F(r->Score) + "(d" + F(r->Dead) + ",m" +
                 std::to_string(r->Solution.size()) + ")";
    }
    Print("L" + std::to_string(level) + ": solved " + std::to_string(solved) + "/" + std::to_string(made) + "  avg " +
          F(made ? seconds / made : 0.0) + "s  " + entries);
  }
}

int32_t Sim::WriteMissingPictures() {
  int32_t written = 0;
  for (int32_t level = 1; level <= Balance::Levels; ++level) {
    const std::filesystem::path file = std::filesystem::path(LevelDir) / (PicName(level) + ".txt");
    if (std::filesystem::exists(file)) continue;
    const int32_t colors = Balance::ForLevel(level).colors;
    // Uses the same colour count and seed as LoadPicture, which therefore still recognises the
    // written file as synthetic.
    PipeFiles::Write(file, Picture::Synthetic(colors, level).Serialize());
    Print("wrote " + file.string() + " (synthetic, " + std::to_string(colors) + " colours)");
    ++written;
  }
  return written;
}

int32_t Sim::ShowLevel(int32_t level) {
  const std::filesystem::path file = std::filesystem::path(LevelDir) / (LevelName(level) + ".txt");
  const std::optional<std::string> text = PipeFiles::Read(file);
  if (!text) {
    Print("level " + std::to_string(level) + ": MISSING " + file.string());
    return 1;
  }
  const LevelData data = LevelData::Parse(*text);
  bool synthetic = false;
  const Picture picture = LoadPicture(level, synthetic);
  // Checked before the replay, so a level that no longer fits its picture is reported here and its
  // steps aren't played.
  const std::string problem = LevelGen::Verify(data, picture);
  if (!problem.empty()) {
    Print("level " + std::to_string(level) + ": BROKEN " + problem);
    return 1;
  }
  Round r = Round::FromLevel(data, picture);
  // Lets the sand come to rest first, so grains that run out before any move aren't credited to
  // move 1.
  r.Settle(Solver::SettleTicks);
  Print("level " + std::to_string(level) + "  rows=" + std::to_string(data.Rows) + "  jars=" +
        std::to_string(data.Pieces.size()) + "  limit=" + std::to_string(data.Limit()) + "  " + data.Metrics +
        (synthetic ? "  (synthetic picture)" : ""));
  std::string start = "jars:";
  for (const Piece& p : r.Board.Pieces) {
    start += " " + Letter(p.Id) + ":c" + std::to_string(p.Color) + " cap" + std::to_string(p.Cap) +
             (p.Lock > 0 ? " F" + std::to_string(p.Lock) : "");
  }
  Print(start);
  Print(Show(r));
  for (size_t i = 0; i < data.Solution.size(); ++i) {
    const Step& step = data.Solution[i];
    Piece& p = r.Board.Get(step.Piece);
    // Has to be asked before the jar moves, since it judges the target position from the current
    // state.
    const bool drains = r.WouldDrain(p, step.X, step.Y);
    // Counted before the move and compared after settling: 500 grains before and 460 after print
    // "drained 40".
    const int32_t before = r.Sand.Grains();
    r.Board.Move(p, step.X, step.Y);
    r.Settle(Solver::SettleTicks);
    Print("move " + std::to_string(i + 1) + "/" + std::to_string(data.Solution.size()) + ": " + step.ToString() +
          " (jar " + Letter(step.Piece) + ", colour " + std::to_string(p.Color) + ")" +
          (drains ? "  drained " + std::to_string(before - r.Sand.Grains()) : "  prepares"));
    Print(Show(r));
  }
  Print(r.Won() ? "cleared" : "not cleared: " + std::to_string(r.Sand.Grains()) + " grains left");
  // The replay has the last word: a solution that runs to its end but leaves sand still returns 1.
  return r.Won() ? 0 : 1;
}
