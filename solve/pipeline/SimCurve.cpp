// The difficulty chart of the shipped levels: target curve, chosen score and each pool's range.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

#include "core/Balance.h"
#include "core/LevelData.h"
#include "core/Numbers.h"
#include "solve/pipeline/Chart.h"
#include "solve/pipeline/Files.h"
#include "solve/pipeline/Sim.h"

namespace {

// Entry for one level. The flags say which numbers hold data: lo and hi count only with pool,
// score only with chosen. Curve gives every level a target, aimed or not.
struct Point {
  bool chosen = false, pool = false, aimed = false;  // aimed: the report names this level's target
  double target = 0, score = 0, lo = 0, hi = 0;
};

// Reads target and pool range per level from the selection report beside the levels.
bool ReadReport(std::vector<Point>& points, double& start, double& end) {
  const std::optional<std::string> text =
      PipeFiles::Read(std::filesystem::path(Sim::LevelDir) / "select_report.txt");
  if (!text) return false;
  std::stringstream in(*text);
  std::string line;
  bool curve = false;
  while (std::getline(in, line)) {
    // The header gives the two ends of the line: "curve 20 -> 80" yields start 20 and end 80. The
    // middle token is read only to step over it.
    if (line.rfind("curve ", 0) == 0) {
      std::stringstream head(line.substr(6));
      std::string arrow;
      curve = static_cast<bool>(head >> start >> arrow >> end);
      continue;
    }
    std::stringstream row(line);
    int32_t level = 0;
    double target = 0;
    // Lines that don't begin with a level and a number, such as headings, are passed over. The
    // range check also keeps points[level] inside the vector.
    if (!(row >> level >> target) || level < 1 || level > Balance::Levels) continue;
    // The pool range is cut from the end of the row, so earlier commas do no harm. In "(12,
    // 30.5..55.1)" the text between the last ", " and the last ".." gives lo 30.5, and stod stops
    // at the bracket to give hi 55.1.
    const size_t open = line.rfind('('), comma = line.rfind(", "), dots = line.rfind("..");
    if (open == std::string::npos || comma == std::string::npos || dots == std::string::npos || dots < comma) continue;
    Point& p = points[level];
    p.target = target;
    p.aimed = true;
    p.lo = std::stod(line.substr(comma + 2, dots - comma - 2));
    p.hi = std::stod(line.substr(dots + 2));
    p.pool = true;
  }
  return curve;
}

}  // namespace

int32_t Sim::Curve(const std::string& pngFile) {
  // One extra entry, so that a level number is its own index; entry 0 stays unused.
  std::vector<Point> points(Balance::Levels + 1);
  double start = 0, end = 0;
  const bool fromReport = ReadReport(points, start, end);
  if (!fromReport) {
    // No report: pools and curve from the candidates, as the selection would see them.
    const std::vector<Picture> pictures = LoadPictures();
    FixCurve(pictures);
    start = CurveStart;
    end = CurveEnd;
    for (int32_t level = 1; level <= Balance::Levels; ++level) {
      const auto pool = LoadPool(level, pictures[level]);
      if (pool.empty()) continue;
      points[level].pool = true;
      // Taking the ends as lowest and highest relies on LoadPool returning the candidates in
      // ascending order of score.
      points[level].lo = pool.front().Score;
      points[level].hi = pool.back().Score;
    }
  }
  int32_t missing = 0;
  for (int32_t level = 1; level <= Balance::Levels; ++level) {
    // The third arc's levels carry their own targets in the report; the rest lie on the line.
    if (!points[level].aimed) points[level].target = start + (end - start) * (level - 1) / 49.0;
    const std::optional<std::string> text =
        PipeFiles::Read(std::filesystem::path(LevelDir) / (LevelName(level) + ".txt"));
    // A level without a file doesn't stop the chart: it gets no dot, but it turns the return value
    // into 1.
    if (!text) {
      ++missing;
      continue;
    }
    points[level].score = ParseScore(LevelData::Parse(*text).Metrics);
    points[level].chosen = true;
  }

  double lo = std::min(start, end), hi = std::max(start, end);
  for (int32_t level = 1; level <= Balance::Levels; ++level) {
    const Point& p = points[level];
    lo = std::min(lo, p.target), hi = std::max(hi, p.target);
    if (p.pool) lo = std::min(lo, p.lo), hi = std::max(hi, p.hi);
    if (p.chosen) lo = std::min(lo, p.score), hi = std::max(hi, p.score);
  }
  // Rounds outwards to tens and adds a margin of ten: 23 and 87 become 10 and 100. The span is
  // therefore at least 20, which keeps the division in Y away from zero.
  lo = std::floor(lo / 10.0) * 10.0 - 10.0;
  hi = std::ceil(hi / 10.0) * 10.0 + 10.0;

  const Chart::Color ink{40, 40, 52}, grid{222, 222, 230}, band{120, 150, 210, 90}, target{60, 90, 200},
      chosen{230, 120, 30}, paper{250, 250, 252};
  Chart chart(1200, 700, paper);
  const int32_t left = 90, right = 1170, top = 70, bottom = 630;
  // Centres each level in its own slot: with 50 levels a slot is 21.6 pixels wide and level 1 sits
  // at 100.8.
  auto X = [&](double level) { return left + (right - left) * (level - 0.5) / Balance::Levels; };
  // Pixel rows grow downwards, so the lowest score maps to bottom and the highest to top.
  auto Y = [&](double score) { return bottom - (bottom - top) * (score - lo) / (hi - lo); };

  // The small tolerance keeps the topmost grid line if the sum drifts past hi by rounding.
  for (double s = lo; s <= hi + 1e-9; s += 10.0) {
    const int32_t y = static_cast<int32_t>(std::lround(Y(s)));
    chart.Box(left, y, right, y, grid);
    const std::string label = LevelData::F(s);
    chart.Text(left - 10 - Chart::TextWidth(label), y - 7, label, ink);
  }
  for (int32_t level = 1; level <= Balance::Levels; ++level) {
    const int32_t x = static_cast<int32_t>(std::lround(X(level)));
    if (level == 1 || level % 5 == 0) {
      const std::string label = std::to_string(level);
      chart.Text(x - Chart::TextWidth(label) / 2, bottom + 12, label, ink);
      chart.Box(x, bottom, x, bottom + 6, ink);
    }
    const Point& p = points[level];
    if (p.pool) {
      // The high score comes first because it has the smaller y. Bands are drawn before the axes,
      // lines and dots, which therefore stay visible on top.
      chart.Box(x - 7, static_cast<int32_t>(std::lround(Y(p.hi))), x + 7, static_cast<int32_t>(std::lround(Y(p.lo))),
                band);
    }
  }
  chart.Box(left, top, left, bottom, ink);
  chart.Box(left, bottom, right, bottom, ink);
  for (int32_t level = 1; level < Balance::Levels; ++level) {
    chart.Line(X(level), Y(points[level].target), X(level + 1), Y(points[level + 1].target), target, 3);
  }
  // Links each chosen level to the previous chosen one, so a gap is bridged: with level 5 missing,
  // 4 is joined to 6.
  const Point* last = nullptr;
  int32_t lastLevel = 0;
  for (int32_t level = 1; level <= Balance::Levels; ++level) {
    const Point& p = points[level];
    if (!p.chosen) continue;
    if (last) chart.Line(X(lastLevel), Y(last->score), X(level), Y(p.score), chosen, 2);
    last = &p;
    lastLevel = level;
  }
  // A pass of its own, so that no line segment is painted over a dot.
  for (int32_t level = 1; level <= Balance::Levels; ++level) {
    if (points[level].chosen) chart.Dot(X(level), Y(points[level].score), 5, chosen);
  }

  const std::string title = "DIFFICULTY CURVE  " + LevelData::F(points[1].target) + " -> " +
                            LevelData::F(points[Balance::Levels].target);
  chart.Text(left, 22, title, ink, 3);
  // The legend starts at 640 or 40 pixels after the title, whichever is further right, so a long
  // title pushes it along instead of running into it.
  int32_t pen = std::max(640, left + Chart::TextWidth(title, 3) + 40);
  chart.Box(pen, 26, pen + 28, 28, target);
  pen += 36 + chart.Text(pen + 36, 22, "TARGET", ink);
  pen += 40;
  chart.Dot(pen + 14, 27, 5, chosen);
  pen += 36 + chart.Text(pen + 36, 22, "CHOSEN", ink);
  pen += 40;
  chart.Box(pen, 20, pen + 28, 34, band);
  chart.Text(pen + 36, 22, "POOL RANGE", ink);
  chart.Text((left + right) / 2 - Chart::TextWidth("LEVEL") / 2, bottom + 40, "LEVEL", ink);
  chart.Text(12, top - 30, "SCORE", ink);

  if (!chart.SavePng(pngFile)) {
    Print("curve: cannot write " + pngFile);
    return 1;
  }
  Print("curve: wrote " + pngFile + " (" + std::to_string(Balance::Levels - missing) + " levels" +
        (fromReport ? ", pools from select_report.txt" : ", pools from the candidates") + ")");
  return missing > 0 ? 1 : 0;
}
