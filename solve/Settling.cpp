/*
 * Plays a path on a private clone of the position and ticks it until a step reports zero,
 * DrainsAreOver holds or the ticks run out. The counts are taken at that point; After later
 * resumes the same round, so no tick is played twice.
 */
#include "solve/Settling.h"

#include <algorithm>
#include <cstring>

#include "core/Balance.h"

Settling::Settling(const Round& s, const std::vector<Step>& path, int32_t maxTicks)
    : round(std::make_shared<Round>(s.Clone())), ticksLeft(maxTicks) {
  Round& r = *round;
  for (const Step& step : path) r.Board.Move(r.Board.Get(step.Piece), step.X, step.Y);
  while (ticksLeft > 0) {
    --ticksLeft;
    const int32_t grains = r.Sand.Grains();
    if (r.Step() == 0) {
      settled = true;
      break;
    }
    // A tick that took grains and filled no jar nearly always leaves a hole in a reach: not
    // worth a look.
    if ((r.Sand.Grains() == grains || !r.JustFilled.empty()) && DrainsAreOver(r)) break;
  }
  drained = s.Sand.Grains() - r.Sand.Grains();
  completed = s.Board.AliveCount() - r.Board.AliveCount();
}

std::shared_ptr<const Round> Settling::After() {
  if (!settled) {
    // Only the ticks the constructor left over are spent, which keeps the total within maxTicks.
    round->Settle(ticksLeft);
    settled = true;
  }
  return round;
}

bool Settling::DrainsAreOver(const Round& r) {
  const SandGrid& sand = r.Sand;
  const int32_t depth = std::min(Balance::Suction, sand.H);
  const int32_t spread = depth - 1;
  for (int32_t col = 0; col < r.Board.Cols; ++col) {
    const Piece* p = r.Board.DockedAt(col);
    if (!p || p->Full()) continue;
    const int32_t c = p->Color;
    if (c <= 0 || c > 9) continue;
    if (sand.PerColor[c] == 0) continue;
    if (r.SweepDue(c)) return false;
    const int32_t a = col * r.Strip, b = std::min(sand.W, (col + 1) * r.Strip);
    if (sand.BottomHas(a, b, c, depth)) return false;
    // A hole can shift one column per row climbed, so the margin is depth - 1: at depth 4, a strip
    // over columns 8 to 15 is checked from 5 to 18, clipped to the grid.
    const int32_t lo = std::max(0, a - spread), hi = std::min(sand.W, b + spread);
    for (int32_t y = sand.H - depth; y < sand.H; ++y) {
      const uint8_t* row = sand.C.data() + static_cast<size_t>(y) * sand.W;
      if (std::memchr(row + lo, 0, static_cast<size_t>(hi - lo))) return false;
    }
  }
  return true;
}
