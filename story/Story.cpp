/*
 * Keeps the story script in one shared State, filled from JSON on first use, and answers the
 * game's questions about levels, characters, riddles and endings. The accessors run Load before
 * they return a reference into that State, and most queries go through them, so whichever comes
 * first triggers the parse. Characters are passed around as indexes into the character list, with
 * -1 for nobody. A missing or broken script is logged rather than thrown, and many queries then
 * fall back to built-in text or empty results. UseJson swaps the whole State, which ends the life
 * of references and pointers handed out before.
 */
#include "story/Story.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "look/Theme.h"
#include "save/MiniJson.h"
#include "story/StoryParser.h"
#include "story/StoryState.h"

namespace {

// The one place the script's text is fetched from the application's resources.
std::optional<std::string> ReadScript() {
  return Paths::ReadTextResource(std::string(Story::ResourcePath), StoryParser::MaxScriptBytes);
}

// Levels the scans walk: the game's levels 1 to 50.
constexpr int32_t FirstLevel = 1;
constexpr int32_t LastLevel = 50;

}  // namespace

// A local static is built on the first call, so code that runs during static initialisation
// elsewhere can use it too.
Story::State& Story::S() {
  static State state;
  return state;
}

const std::vector<std::string>& Story::PipUiKeys() {
  static const std::vector<std::string> keys = {"tutorial",      "seal_tip",  "sealed",
                                                "hint_thinking", "hint_none", "rewind_empty",
                                                "stuck",         "out_of_moves"};
  return keys;
}

// The trust ending needs a positive trustNeed, enough trust and a text of its own. With trustNeed
// 3, trust 3 selects outroTrust and trust 2 the normal outro.
const std::vector<Story::Line>& Story::Level::OutroFor(int32_t trust) const {
  if (trustNeed > 0 && trust >= trustNeed && !outroTrust.empty()) return outroTrust;
  return outro;
}

// --- Loading ---------------------------------------------------------------------------------

void Story::Load() {
  State& s = S();
  if (s.loaded) return;
  s.loaded = true;  // a failed load is not retried
  // Text set through UseJson takes precedence, and the resource is then not read.
  const std::optional<std::string> text = s.overrideJson ? s.overrideJson : ReadScript();
  MiniJson::Value root;
  if (!text || !MiniJson::TryParse(*text, root) || !root.IsObject()) {
    Log::Error("[Story] story json missing or broken");
    return;
  }
  try {
    StoryParser(s).Parse(root.AsObject());
  } catch (const std::exception& e) {
    Log::Error(std::string("[Story] story json: ") + e.what());
  }
}

// Clears everything, the loaded flag included, so the next accessor parses the new text. Passing
// nullopt returns to the script in the resources.
void Story::UseJson(std::optional<std::string> json) {
  State& s = S();
  s = State{};
  s.overrideJson = std::move(json);
}

// --- Accessors -------------------------------------------------------------------------------

const std::vector<Story::Character>& Story::Characters() { return Load(), S().characters; }
// In these accessors the comma operator completes Load before the member is read.
const std::vector<Story::Line>& Story::Prologue() { return Load(), S().prologue; }
const std::vector<Story::Line>& Story::Epilogue() { return Load(), S().epilogue; }
const std::vector<Story::Interlude>& Story::Interludes() { return Load(), S().interludes; }
const std::vector<Story::Riddle>& Story::Riddles() { return Load(), S().riddles; }
const std::map<int32_t, Story::Level>& Story::Levels() { return Load(), S().levels; }
const std::map<std::string, std::vector<Story::Line>, std::less<>>& Story::Farewells() {
  return Load(), S().farewells;
}
const std::map<std::string, Story::Card, std::less<>>& Story::Cards() { return Load(), S().cards; }
const std::vector<Story::Taunt>& Story::PlantedTaunts() { return Load(), S().plantedTaunts; }
const std::map<std::string, std::string, std::less<>>& Story::PipUiTexts() {
  return Load(), S().pipUi;
}
int32_t Story::TrustPerCandle() { return Load(), S().trustPerCandle; }
int32_t Story::PlantedMarkAfter() { return Load(), S().plantedMarkAfter; }
int32_t Story::TrustCandles() { return Load(), S().trustCandles; }
// Does not start a load itself, so it shows only what has been gathered so far.
const std::set<std::string, std::less<>>& Story::UsedArt() { return S().usedArt; }

// An entry with empty text counts as absent and yields the fallback.
std::string Story::PipUi(std::string_view key, std::string_view fallback) {
  Load();
  const auto& texts = S().pipUi;
  const auto it = texts.find(key);
  if (it != texts.end() && !it->second.empty()) return it->second;
  return std::string(fallback);
}

// --- Characters ------------------------------------------------------------------------------

const Story::Character* Story::Find(std::string_view id) {
  const auto& list = Characters();
  const auto& names = S().firstByName;
  const auto it = names.find(id);
  return it == names.end() ? nullptr : &list[static_cast<size_t>(it->second)];
}

int32_t Story::IndexOf(std::string_view id) {
  const Character* c = Find(id);
  return c ? c->index : -1;
}

// The bounds are tested before the list is read, so -1 and other stray indexes simply count as
// having no trust.
bool Story::HasTrust(int32_t index) {
  const auto& list = Characters();
  return index >= 0 && static_cast<size_t>(index) < list.size() &&
         list[static_cast<size_t>(index)].trust;
}

// "both" and "all" address the whole cast, a missing or empty target the first cast member with
// trust, and anything else the named character, who need not be in the cast. With cast {4, 1, 2},
// where only 4 lacks trust, no target gives {1} and "all" gives {1, 2}.
std::vector<int32_t> Story::Receivers(const Option& option, const std::vector<int32_t>& cast) {
  std::vector<int32_t> to;
  if (option.to && (*option.to == "both" || *option.to == "all")) {
    to = cast;
  } else if (!option.to || option.to->empty()) {
    const auto first = std::find_if(cast.begin(), cast.end(), HasTrust);
    if (first != cast.end()) to.push_back(*first);
  } else if (const int32_t index = IndexOf(*option.to); index >= 0) {
    to.push_back(index);
  }
  // The whole-cast and named branches may have added characters without trust; dropping them here
  // can leave the result empty.
  std::erase_if(to, [](int32_t index) { return !HasTrust(index); });
  return to;
}

// --- Queries ---------------------------------------------------------------------------------

const Story::Level* Story::For(int32_t level) {
  const auto& levels = Levels();
  const auto it = levels.find(level);
  return it == levels.end() ? nullptr : &it->second;
}

std::optional<std::string> Story::PortraitOf(int32_t level) {
  const Level* l = For(level);
  return l ? l->portrait : std::nullopt;
}

std::vector<int32_t> Story::CastOf(int32_t level) {
  const Level* l = For(level);
  return l ? l->cast : std::vector<int32_t>{};
}

bool Story::Features(int32_t level, int32_t character) {
  const Level* l = For(level);
  return l && std::find(l->cast.begin(), l->cast.end(), character) != l->cast.end();
}

Story::Character Story::CharacterOf(int32_t level) {
  const auto& list = Characters();
  const Level* l = For(level);
  if (l && !l->cast.empty()) return list[static_cast<size_t>(l->Main())];
  if (!list.empty()) return list.front();
  Character standIn;
  standIn.name = "?";
  standIn.full = "?";
  standIn.color = Theme::Violet;
  standIn.trust = true;
  return standIn;
}

std::string Story::NameOf(int32_t level) {
  const std::vector<int32_t> cast = CastOf(level);
  if (cast.empty()) return CharacterOf(level).name;
  std::string names;
  for (int32_t index : cast) {
    if (!names.empty()) names += " & ";
    names += Characters()[static_cast<size_t>(index)].name;
  }
  return names;
}

// Prefers the character's last solo level up to the given one, then their first solo level even if
// it lies ahead, then the last shared level reached, and otherwise 0. With solo levels 5 and 20,
// level 12 gives 5, level 3 also gives 5, and level 25 gives 20.
int32_t Story::LatestPortraitOf(int32_t character, int32_t level) {
  int32_t lastSolo = 0, firstSolo = 0, lastFeatured = 0;
  for (int32_t n = FirstLevel; n <= LastLevel; ++n) {
    const Level* l = For(n);
    if (!l || std::find(l->cast.begin(), l->cast.end(), character) == l->cast.end()) continue;
    const bool solo = l->cast.size() == 1;
    // Recorded outside the check against level, which is why the scan runs on to the last level.
    if (solo && firstSolo == 0) firstSolo = n;
    if (n <= level) {
      lastFeatured = n;
      if (solo) lastSolo = n;
    }
  }
  if (lastSolo) return lastSolo;
  if (firstSolo) return firstSolo;
  return lastFeatured;
}

// An owner named by the level wins; otherwise it is the first cast member with trust, or -1.
int32_t Story::KeepsakeOwner(int32_t level) {
  const Level* l = For(level);
  if (!l) return -1;
  if (l->keepsakeOf >= 0) return l->keepsakeOf;
  const auto first = std::find_if(l->cast.begin(), l->cast.end(), HasTrust);
  return first == l->cast.end() ? -1 : *first;
}

int32_t Story::KeepsakeCount() {
  const auto& levels = Levels();
  return static_cast<int32_t>(
      std::count_if(levels.begin(), levels.end(), [](auto& e) { return e.second.trustNeed > 0; }));
}

int32_t Story::FarewellCount() {
  const auto& list = Characters();
  return 2 + static_cast<int32_t>(
                 std::count_if(list.begin(), list.end(), [](auto& c) { return c.trust; }));
}

// A positive trustCandles fixes the number for every character with trust. Otherwise the maximum
// is divided and rounded up: 17 at 5 per candle gives 4. The clamp to 1..10 comes before the cast,
// so a huge quotient cannot overflow the integer.
int32_t Story::CandlesOf(int32_t character) {
  if (!HasTrust(character)) return 0;
  const State& s = S();
  if (s.trustCandles > 0) return s.trustCandles;
  const double most = Characters()[static_cast<size_t>(character)].MaxTrust;
  const double candles = std::ceil(most / static_cast<double>(s.trustPerCandle));
  return static_cast<int32_t>(std::clamp(candles, 1.0, 10.0));
}

// Cards from the script override the built-in ones. The {name} mark is returned unfilled, and an
// unknown key gives an empty card.
Story::Card Story::CardFor(std::string_view key) {
  const auto& cards = Cards();
  if (const auto it = cards.find(key); it != cards.end()) return it->second;
  if (key == "prologue") return {"Prologue", "Castle Greymoor, a stormy night"};
  if (key == "finale") return {"Finale: {name}", "The great gate, at dawn"};
  if (key == "finale_guest") return {"Finale: Stay as Our Guest", "The great gate, at moonrise"};
  if (key == "finale_all") return {"Finale: The Whole Family", "The great gate, at dawn"};
  if (key == "epilogue") return {"Epilogue", "Castle Greymoor"};
  return {};
}

std::vector<Story::Line> Story::Farewell(std::string_view id) {
  const auto& farewells = Farewells();
  if (const auto it = farewells.find(id); it != farewells.end()) return it->second;
  if (id == AllFarewell) {
    // "friends" is the older name of the whole family's farewell.
    if (const auto it = farewells.find("friends"); it != farewells.end()) return it->second;
  }
  return {};
}

// Returns the first match in riddle order. riddle is set on both outcomes, so the caller's earlier
// value does not survive a miss.
const Story::Clue* Story::ClueAt(int32_t level, const Riddle*& riddle) {
  for (const Riddle& r : Riddles()) {
    for (const Clue& clue : r.clues) {
      if (clue.level == level) {
        riddle = &r;
        return &clue;
      }
    }
  }
  riddle = nullptr;
  return nullptr;
}

std::vector<Story::Chapter> Story::Chapters() {
  std::vector<Chapter> chapters;
  const auto& riddles = Riddles();
  if (!riddles.empty()) {
    for (size_t i = 0; i < riddles.size(); ++i)
      chapters.push_back(Chapter{static_cast<int32_t>(i), &riddles[i], riddles[i].levels});
    return chapters;
  }
  // Without riddles: three levels a chapter, the last one holding 49 and 50.
  for (int32_t first = FirstLevel; first <= LastLevel; first += 3) {
    Chapter chapter{static_cast<int32_t>(chapters.size()), nullptr, {}};
    // Chapters start at 1, 4, 7 and so on up to 49, where first + 2 would be 51, past the last
    // level. The result is 16 chapters of three levels and one of two.
    const int32_t last = first == 49 ? LastLevel : first + 2;
    for (int32_t n = first; n <= last; ++n) chapter.levels.push_back(n);
    chapters.push_back(std::move(chapter));
    if (last == LastLevel) break;
  }
  return chapters;
}

// The riddle's own taunt comes first, then the one with the highest threshold already reached:
// with thresholds 0, 5 and 10, cleared 7 picks 5. On equal thresholds the earlier entry stays. If
// none fits, Pip speaks a fixed line.
Story::Line Story::PlantedTaunt(const Riddle* riddle, int32_t cleared) {
  Load();
  if (riddle && riddle->taunt) return *riddle->taunt;
  const Taunt* best = nullptr;
  for (const Taunt& taunt : PlantedTaunts())
    if (taunt.after <= cleared && (!best || taunt.after > best->after)) best = &taunt;
  if (best) return best->line;
  Line pip;
  pip.who = std::string(Pip);
  pip.text = "That one was planted! Eep!";
  return pip;
}

// Without a riddle there is no mark. The riddle's own flag shows it at once; otherwise cleared
// must exceed the threshold, so 10 shows it from 11 on.
bool Story::ShowPlantedMark(const Riddle* riddle, int32_t cleared) {
  Load();
  return riddle && (riddle->plantedMark || cleared > S().plantedMarkAfter);
}
