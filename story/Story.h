#pragma once
// The story registry: the one in-memory model of the story script ("Story/story_en"), loaded
// lazily by the first accessor and at most once until the next UseJson, plus the queries and
// progression rules the screens and the controller ask of it.
// The script is read leniently: wrong kinds of scalar values take their defaults silently,
// bad entries are skipped with a "[Story] " warning, and a structural fault ends the load with
// a "[Story] story json: " error, keeping whatever was read before it. Nothing here throws.
// Main thread only. Pointers and references handed out stay valid until the next UseJson.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

struct SaveData;

class Story {
 public:
  struct Option;

  // One line of dialogue, or a choice point when `choice` is set (then `who` and `text` are
  // empty and `face` is "base").
  struct Line {
    std::string who;
    std::string face = "base";
    std::string text;
    std::optional<std::string> art;
    std::optional<std::vector<Option>> choice;

    bool IsChoice() const { return choice.has_value(); }
  };

  // One answer of a choice point. The reply is shared between copies; the model never changes
  // after loading.
  struct Option {
    std::string text;
    int32_t trust = 0;
    std::optional<std::string> to;
    std::shared_ptr<const Line> reply;
  };

  struct Character {
    int32_t index = 0;
    std::string id;
    std::string slot;
    std::string name;
    std::string full;
    std::string title;
    Color color;
    bool trust = true;
    bool villain = false;
    // The most trust the script's level intros can give; derived while loading.
    int32_t MaxTrust = 0;
  };

  struct Card {
    std::string title;
    std::string scene;
  };

  struct Level {
    int32_t level = 0;
    std::optional<std::string> portrait;
    std::vector<int32_t> cast;
    std::string chapter;
    std::string scene;
    std::vector<Line> intro;
    std::vector<Line> outro;
    std::vector<Line> outroTrust;
    int32_t trustNeed = 0;
    std::optional<std::string> keepsake;
    int32_t keepsakeOf = -1;

    // The first cast member, or -1.
    int32_t Main() const { return cast.empty() ? -1 : cast.front(); }
    // `outroTrust` once `trust` reaches a positive `trustNeed` and there is such a list.
    const std::vector<Line>& OutroFor(int32_t trust) const;
  };

  struct Interlude {
    int32_t before = 0;
    Card card;
    std::vector<Line> lines;
  };

  struct Clue {
    int32_t level = 0;  // 0 or less: lit from the start
    std::string text;
  };

  struct RiddleOption {
    std::string text;
    bool planted = false;
  };

  struct Riddle {
    int32_t id = 0;
    std::string roomId;
    std::string roomName;
    std::vector<int32_t> levels;
    std::string text;
    std::vector<Clue> clues;
    std::vector<RiddleOption> options;
    std::string answer;
    std::vector<Line> solved;
    std::optional<std::string> title;
    std::optional<Line> taunt;
    bool plantedMark = false;

    int32_t First() const { return levels.empty() ? 0 : levels.front(); }
    int32_t Last() const { return levels.empty() ? 0 : levels.back(); }
  };

  struct Taunt {
    int32_t after = 0;
    Line line;
  };

  // Built on request by Chapters(); `riddle` points into the registry (null without riddles).
  struct Chapter {
    int32_t index = 0;
    const Riddle* riddle = nullptr;
    std::vector<int32_t> levels;
  };

  static constexpr std::string_view Player = "you";
  static constexpr std::string_view Pip = "pip";
  static constexpr std::string_view GuestFarewell = "guest";
  static constexpr std::string_view AllFarewell = "family";
  static constexpr std::string_view ResourcePath = "Story/story_en";
  static const std::vector<std::string>& PipUiKeys();

  // --- Loading -------------------------------------------------------------------------------

  // Loads the script unless it is loaded; a failed load is not retried.
  static void Load();
  // Makes `json` the script text instead of the resource (nullopt: the resource again) and
  // empties the registry; the next accessor loads it.
  static void UseJson(std::optional<std::string> json);
  // Back to the start state, reading the resource on next use.
  static void Reset() { UseJson(std::nullopt); }

  // --- Model accessors (each loads first, except UsedArt) -------------------------------------

  static const std::vector<Character>& Characters();
  static const std::vector<Line>& Prologue();
  static const std::vector<Line>& Epilogue();
  static const std::vector<Interlude>& Interludes();
  static const std::vector<Riddle>& Riddles();
  static const std::map<int32_t, Level>& Levels();
  static const std::map<std::string, std::vector<Line>, std::less<>>& Farewells();
  static const std::map<std::string, Card, std::less<>>& Cards();
  static const std::vector<Taunt>& PlantedTaunts();
  static const std::map<std::string, std::string, std::less<>>& PipUiTexts();
  static int32_t TrustPerCandle();
  static int32_t PlantedMarkAfter();
  static int32_t TrustCandles();
  // Every non-empty `art` name met in plain lines while loading.
  static const std::set<std::string, std::less<>>& UsedArt();

  // The script's text for a Pip key when it has a non-empty one, else `fallback`.
  static std::string PipUi(std::string_view key, std::string_view fallback);

  // --- Characters ----------------------------------------------------------------------------

  // The first character whose id or slot equals `id`; null when none.
  static const Character* Find(std::string_view id);
  static int32_t IndexOf(std::string_view id);
  static bool HasTrust(int32_t index);
  // The character indexes an answer's trust goes to, given the scene's cast.
  static std::vector<int32_t> Receivers(const Option& option, const std::vector<int32_t>& cast);

  // --- Queries -------------------------------------------------------------------------------

  static const Level* For(int32_t level);
  static std::optional<std::string> PortraitOf(int32_t level);
  static std::vector<int32_t> CastOf(int32_t level);
  static bool Features(int32_t level, int32_t character);
  static Character CharacterOf(int32_t level);
  static std::string NameOf(int32_t level);
  static int32_t LatestPortraitOf(int32_t character, int32_t level);
  static int32_t KeepsakeOwner(int32_t level);
  static int32_t KeepsakeCount();
  static int32_t FarewellCount();
  static int32_t CandlesOf(int32_t character);
  static Card CardFor(std::string_view key);
  static std::vector<Line> Farewell(std::string_view id);
  // The first clue lit by clearing `level`, with its riddle; null and null when none.
  static const Clue* ClueAt(int32_t level, const Riddle*& riddle);
  static std::vector<Chapter> Chapters();
  static Line PlantedTaunt(const Riddle* riddle, int32_t cleared);
  static bool ShowPlantedMark(const Riddle* riddle, int32_t cleared);

  // --- Rules over the save record ------------------------------------------------------------

  // Progress, read from the save afresh on every call (the controller and the riddle panels
  // share these): a door is solved once its id is in riddlesSolved; a clue is lit once its
  // level is cleared (or it has none); the pending door is the first unsolved one whose levels
  // are all cleared, else null.
  static bool RiddleSolved(const Riddle* riddle);
  static bool ClueLit(const Clue& clue);
  static const Riddle* PendingRiddle();

  // The player picked `option` in a scene of `level`: a positive trust goes to every receiver
  // the save's trust array holds, the save is written with "trust" when something changed, and
  // the receivers that gained are returned (empty when nothing changed).
  static std::vector<int32_t> ApplyChoiceTrust(const Option& option, int32_t level);
  // The reward screen of `level` starts: the outro to play for the keepsake owner's trust; when
  // that is the trusted outro the keepsake is earned once (saved with "trust"). Empty for a
  // level without story entry.
  static std::vector<Line> RewardOutro(int32_t level);

  // Whose farewell closes the story for `save`: every keepsake held gives the guest's, else a
  // best-trusted character below Balance::FarewellTrustNeed (or none) gives the family's, else
  // that character's own. Ties go to the earlier character; a keepsake breaks a trust tie.
  struct Finale {
    std::string farewell;   // the farewell id
    std::string card;       // "finale_guest", "finale_all" or "finale"
    int32_t character = -1; // the named character of "finale", else -1
  };
  static Finale FinaleFor(const SaveData& save);

 private:
  struct State;
  static State& S();
  friend struct StoryParser;
};
