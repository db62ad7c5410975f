// portraitpainter [--out DIR] [--sheet FILE] [--sheets DIR]: paints the 50 level portraits as
// DIR/pic_NN.txt (default Assets/Resources/Levels) with the colour count of each level's
// Balance row, checks what the level generator needs of each, and writes a contact sheet.
// Exit 1 when a portrait fails a check (nothing is written then), 2 for bad usage.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "core/Balance.h"
#include "tools/portraitpainter/Portrait.h"

namespace fs = std::filesystem;
using namespace Portrait;

namespace {

// Fewest grains a colour may have: below this a colour is swept up almost at once and the
// generator may not find a jar for every share.
constexpr int MinGrains = 140;

// Returns the failed checks joined into one text; an empty result means the portrait passed, and
// main counts on that. `seen` must not yet hold this portrait's own text, or the portrait would be
// reported as a copy of itself.
std::string Problems(const Picture& p, int level, const std::set<std::string>& seen) {
  std::string out;
  // Indexed by cell value: 0 counts empty cells, 1 to K the colours.
  const auto counts = p.ColorCounts();
  for (int c = 1; c <= p.K; ++c)
    if (counts[c] < MinGrains) out += " colour " + std::to_string(c) + " has only " + std::to_string(counts[c]) + " grains;";
  if (counts[0] > 0) out += " " + std::to_string(counts[0]) + " empty cells;";
  std::set<int> bottom;
  // Rows count downwards, so these are the last `Suction` rows of the picture. The set keeps
  // distinct cell values, and an empty cell's 0 would count as one of them.
  for (int y = N - Balance::Suction; y < N; ++y)
    for (int x = 0; x < N; ++x) bottom.insert(p.Cells[x + y * N]);
  if (bottom.size() < 2) out += " only " + std::to_string(bottom.size()) + " colours in the lowest rows;";
  if (Picture::Parse(p.Serialize()).Serialize() != p.Serialize()) out += " does not survive a round trip;";
  // Portraits are compared by their serialized text, the same text main writes to the file.
  if (seen.count(p.Serialize())) out += " same as an earlier portrait;";
  (void)level;
  return out;
}

// Enlarges by repeating cells: the integer division at scale 3 maps pixels 0 to 2 to cell 0 and 3
// to 5 to cell 1. Nothing is clipped, so the caller must pass an offset at which the whole
// enlarged picture fits the sheet.
void Blit(std::vector<uint8_t>& sheet, int sheetW, const std::vector<uint8_t>& rgb, int ox, int oy, int scale) {
  for (int y = 0; y < N * scale; ++y)
    for (int x = 0; x < N * scale; ++x) {
      const uint8_t* s = &rgb[((y / scale) * N + x / scale) * 3];
      uint8_t* d = &sheet[((oy + y) * sheetW + ox + x) * 3];
      d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
    }
}

bool Sheet(const std::string& path, int first, int last, int cols, int scale) {
  // `cell` includes the gap after a portrait, and the rows are rounded up: 50 portraits in 10
  // columns give (50 + 9) / 10 = 5 rows, 11 would give 2.
  const int gap = 6, cell = N * scale + gap, count = last - first + 1, rows = (count + cols - 1) / cols;
  // The extra gap is the margin at the left and top edges.
  const int w = cols * cell + gap, h = rows * cell + gap;
  // Every channel starts at 24, a dark grey that stays visible in the gaps and in unfilled places.
  std::vector<uint8_t> px(size_t(w) * h * 3, 24);
  const auto& all = Residents();
  for (int l = first; l <= last && l <= int(all.size()); ++l) {
    const int i = l - first;
    // Places fill row by row. On a sheet starting at level 11 with 5 columns, level 17 has i = 6
    // and lands in column 1 of row 1, both counted from 0.
    Blit(px, w, PaintRgb(all[l - 1], Balance::ForLevel(l).colors), gap + (i % cols) * cell, gap + (i / cols) * cell, scale);
  }
  return WritePng(path, w, h, 3, px);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = std::string(MJ_SOURCE_ROOT) + "/Assets/Resources/Levels";
  std::string sheet = std::string(MJ_SOURCE_ROOT) + "/docs/content/portraits.png";
  std::string sheets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last without a value fails this test and ends in the usage message.
    if ((a == "--out" || a == "--sheet" || a == "--sheets") && i + 1 < argc) {
      (a == "--out" ? out : a == "--sheet" ? sheet : sheets) = argv[++i];
    } else {
      std::cerr << "usage: portraitpainter [--out DIR] [--sheet FILE] [--sheets DIR]\n";
      return 2;
    }
  }
  const auto& all = Residents();
  std::vector<Picture> pictures;
  std::set<std::string> seen;
  int bad = 0;
  for (int level = 1; level <= int(all.size()); ++level) {
    const int k = Balance::ForLevel(level).colors;
    // A portrait that cannot be painted is counted and the loop goes on, so one run reports on all
    // levels.
    try {
      Picture p = Paint(all[level - 1], k);
      const std::string problems = Problems(p, level, seen);
      const auto counts = p.ColorCounts();
      std::cout << "level " << level << " " << all[level - 1].key << " k=" << k << " grains";
      for (int c = 1; c <= k; ++c) std::cout << " " << counts[c];
      std::cout << (problems.empty() ? "" : "  PROBLEM:" + problems) << "\n";
      if (!problems.empty()) ++bad;
      // Added only after Problems has compared the portrait with the earlier ones.
      seen.insert(p.Serialize());
      pictures.push_back(std::move(p));
    } catch (const std::exception& e) {
      std::cout << "level " << level << " " << all[level - 1].key << ": " << e.what() << "\n";
      ++bad;
    }
  }
  // The sheets are drawn before the `bad` test below, so they can show a portrait that failed a
  // check.
  if (!sheets.empty()) {
    fs::create_directories(sheets);
    for (int first = 1; first <= int(all.size()); first += 10)
      Sheet(sheets + "/portraits_" + std::to_string(first) + ".png", first, std::min(first + 9, int(all.size())), 5, 4);
  }
  // An empty --sheet value skips the contact sheet. Failing to write it prints a message but
  // leaves the exit code alone.
  if (!sheet.empty() && !Sheet(sheet, 1, int(all.size()), 10, 3)) std::cerr << "could not write " << sheet << "\n";
  // Must stay ahead of the writing loop: a portrait that threw was never added to `pictures`, so
  // later entries would have moved up and been written under the wrong level number.
  if (bad) {
    std::cout << bad << " portrait(s) with problems; no picture written\n";
    return 1;
  }
  if (int(all.size()) != Balance::Levels) {
    std::cout << "the table has " << all.size() << " residents, the game has " << Balance::Levels << " levels; no picture written\n";
    return 1;
  }
  fs::create_directories(out);
  for (int level = 1; level <= int(pictures.size()); ++level) {
    // Two digits, as in pic_07.txt; portraitsprites builds the same name to read the picture back.
    const std::string name = out + "/pic_" + (level < 10 ? "0" : "") + std::to_string(level) + ".txt";
    // Binary mode keeps the line ends as serialized on every platform.
    std::ofstream f(name, std::ios::binary);
    f << pictures[level - 1].Serialize();
    if (!f) { std::cerr << "could not write " << name << "\n"; return 1; }
  }
  std::cout << "wrote " << pictures.size() << " pictures to " << out << "\n";
  return 0;
}
