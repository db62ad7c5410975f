// The hint's latency in the browser: the game screen's hint search on the same positions as the
// native benchmark (BM_HintAll), timed one by one. The program's main runs on a Web Worker, as
// the game's hint worker does, and prints one line that tools/web-bench.sh reads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/solve/HintPositions.h"

int main() {
  std::vector<double> ms;
  for (const HintPositions::Position& p : HintPositions::All()) {
    const auto t0 = std::chrono::steady_clock::now();
    Solver solver = HintPositions::GameHintSolver();
    const auto hint = solver.Hint(p.round.Clone());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!hint) std::printf("no hint at level %d%s\n", p.level, p.thirdIn ? " (a third in)" : "");
  }
  if (ms.empty()) {
    std::printf("hint bench: no shipped levels found\n");
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("hint bench: positions=%zu median_ms=%.3f worst_ms=%.3f\n", ms.size(), ms[ms.size() / 2], ms.back());
  return 0;
}
