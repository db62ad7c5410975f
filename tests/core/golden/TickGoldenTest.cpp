// Plays each shipped level's stored solution the way the solver settles it (the start, then each
// move, ticked until a tick does nothing) and hashes the sand and the board after every tick.
// ticks.txt holds "level ticks hash" per level as the tick code gave them when it was written.
// A level whose content changes needs its line written anew:
//   MJ_TICK_GOLDEN_WRITE=/tmp/ticks.txt tests_core_golden && sort -n /tmp/ticks.txt > ticks.txt
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/Balance.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/Round.h"
#include "engine/Paths.h"

namespace {

struct Played {
  int64_t ticks = 0;
  uint64_t hash = 0;
};

std::string TwoDigits(int level) { return (level < 10 ? "0" : "") + std::to_string(level); }

// A fast mix of 8 bytes at a time: the whole grid every tick must stay cheap.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h *= 0xff51afd7ed558ccdULL;
  return h ^ (h >> 33);
}

uint64_t StateHash(const Round& r) {
  uint64_t h = 0;
  const std::vector<uint8_t>& c = r.Sand.C;
  size_t i = 0;
  for (; i + 8 <= c.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, c.data() + i, 8);
    h = Mix(h, word);
  }
  for (; i < c.size(); ++i) h = Mix(h, c[i]);
  for (const Piece& p : r.Board.Pieces) {
    h = Mix(h, static_cast<uint64_t>(p.X) | static_cast<uint64_t>(p.Y) << 16 | static_cast<uint64_t>(p.Alive) << 32);
    h = Mix(h, static_cast<uint64_t>(p.Fill) | static_cast<uint64_t>(p.Lock) << 32);
  }
  return h;
}

Played Play(int level) {
  const LevelData data = LevelData::Parse(*Paths::ReadTextResource("Levels/level_" + TwoDigits(level)));
  const Picture picture = Picture::Parse(*Paths::ReadTextResource("Levels/pic_" + TwoDigits(level)));
  Round r = Round::FromLevel(data, picture);
  Played out;
  const auto settle = [&] {
    for (int guard = 0; guard < 1'000'000; ++guard) {
      const int32_t changed = r.Step();
      ++out.ticks;
      out.hash = Mix(out.hash, StateHash(r) ^ static_cast<uint64_t>(changed));
      if (changed == 0) return;
    }
  };
  settle();
  for (const Step& step : data.Solution) {
    r.Board.Move(r.Board.Get(step.Piece), step.X, step.Y);
    settle();
  }
  EXPECT_TRUE(r.Won()) << "the stored solution clears the level";
  return out;
}

std::map<int, Played> Golden() {
  std::map<int, Played> golden;
  std::ifstream in(std::string(MJ_TEST_DATA) + "/ticks.txt");
  int level;
  Played p;
  while (in >> level >> p.ticks >> std::hex >> p.hash >> std::dec) golden[level] = p;
  return golden;
}

class TickGolden : public ::testing::TestWithParam<int> {};

TEST_P(TickGolden, EveryTickOfTheStoredSolutionIsAsWritten) {
  const int level = GetParam();
  const Played now = Play(level);
  if (const char* out = std::getenv("MJ_TICK_GOLDEN_WRITE")) {
    std::ofstream(out, std::ios::app) << level << ' ' << now.ticks << ' ' << std::hex << now.hash << '\n';
    return;
  }
  const auto golden = Golden();
  const auto it = golden.find(level);
  ASSERT_NE(it, golden.end()) << "ticks.txt has no line for level " << level;
  EXPECT_EQ(now.ticks, it->second.ticks);
  EXPECT_EQ(now.hash, it->second.hash) << "a tick of level " << level << " no longer gives the same sand and board";
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, TickGolden, ::testing::Range(1, Balance::Levels + 1));

}  // namespace
