#pragma once
// The registry's contents, shared by Story and its parser. Internal to story/.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "story/Story.h"

struct Story::State {
  bool loaded = false;
  std::optional<std::string> overrideJson;
  std::vector<Character> characters;
  // Each id and slot to the first character carrying it, for Find.
  std::map<std::string, int32_t, std::less<>> firstByName;
  std::map<int32_t, Level> levels;
  std::vector<Line> prologue;
  std::vector<Line> epilogue;
  std::vector<Interlude> interludes;
  std::map<std::string, std::vector<Line>, std::less<>> farewells;
  std::map<std::string, Card, std::less<>> cards;
  std::vector<Riddle> riddles;
  int32_t trustPerCandle = 2;
  int32_t plantedMarkAfter = 36;
  int32_t trustCandles = 0;
  std::vector<Taunt> plantedTaunts;
  std::map<std::string, std::string, std::less<>> pipUi;
  std::set<std::string, std::less<>> usedArt;
};
