// The progression rules over the save record: door and clue progress, trust from choices,
// keepsakes.
#include <algorithm>
#include <limits>

#include "core/Balance.h"
#include "save/SaveManager.h"
#include "story/Story.h"

// --- Rules over the save record --------------------------------------------------------------

bool Story::RiddleSolved(const Riddle* riddle) {
  // A null riddle counts as unsolved. The record holds riddle ids, so progress survives a reload
  // of the script as long as the ids stay the same.
  if (!riddle) return false;
  const auto& solved = SaveManager::Data().riddlesSolved;
  return std::find(solved.begin(), solved.end(), riddle->id) != solved.end();
}

// A clue lights once its level is behind the player: a clue at level 7 is dark while the save
// stands at 7 and lit at 8. A level of 0 or below is lit from the start.
bool Story::ClueLit(const Clue& clue) { return clue.level <= 0 || clue.level < SaveManager::Data().level; }

const Story::Riddle* Story::PendingRiddle() {
  for (const auto& r : Riddles())
    if (!RiddleSolved(&r) && r.Last() < SaveManager::Data().level) return &r;
  return nullptr;
}

std::vector<int32_t> Story::ApplyChoiceTrust(const Option& option, int32_t level) {
  std::vector<int32_t> gained;
  if (option.trust <= 0) return gained;
  SaveData& save = SaveManager::Data();
  for (int32_t who : Receivers(option, CastOf(level))) {
    if (static_cast<size_t>(who) >= save.trust.size()) continue;  // beyond the record: dropped
    int32_t& trust = save.trust[static_cast<size_t>(who)];
    // Replays give trust again; hold it at the top of the range instead of wrapping.
    const int32_t next = trust > std::numeric_limits<int32_t>::max() - option.trust
                             ? std::numeric_limits<int32_t>::max()
                             : trust + option.trust;
    // A receiver already at the ceiling gains nothing, so it is left out of the returned list and
    // causes no save.
    if (next == trust) continue;
    trust = next;
    gained.push_back(who);
  }
  if (!gained.empty()) SaveManager::Save("trust");
  return gained;
}

std::vector<Story::Line> Story::RewardOutro(int32_t level) {
  const Level* l = For(level);
  if (!l) return {};
  SaveData& save = SaveManager::Data();
  const int32_t owner = KeepsakeOwner(level);
  const int32_t trust = owner < 0 ? 0 : save.TrustOf(owner);
  const std::vector<Line>& outro = l->OutroFor(trust);
  // OutroFor returns a reference, and its address tells which ending was picked. Copying the outro
  // before this test would stop keepsakes from being recorded.
  if (l->trustNeed > 0 && &outro == &l->outroTrust) {
    auto& earned = save.trustEndings;
    // Replays must not add the level twice, because FinaleFor counts entries.
    if (std::find(earned.begin(), earned.end(), level) == earned.end()) {
      earned.push_back(level);
      SaveManager::Save("trust");
    }
  }
  return outro;
}

Story::Finale Story::FinaleFor(const SaveData& save) {
  const Character* best = nullptr;
  int64_t bestScore = -1;
  for (const auto& c : Characters()) {
    if (!c.trust) continue;
    int k = 0;
    for (int32_t lv : save.trustEndings)
      if (KeepsakeOwner(lv) == c.index) k = 1;
    // Trust decides and a keepsake only breaks ties: trust 4 with one scores 41, beating 40 but
    // losing to trust 5 at 50. The 64-bit score leaves room for trust held at the 32-bit maximum.
    const int64_t score = int64_t{save.TrustOf(c.index)} * 10 + k;
    if (score > bestScore) {
      bestScore = score;
      best = &c;
    }
  }
  int32_t held = 0;
  for (int32_t lv : save.trustEndings)
    if (const Level* e = For(lv); e && e->trustNeed > 0) ++held;
  // Without the count test, a script that has no keepsakes would satisfy 0 >= 0 and give the
  // guest's farewell.
  if (KeepsakeCount() > 0 && held >= KeepsakeCount()) return {std::string(GuestFarewell), "finale_guest"};
  if (!best || save.TrustOf(best->index) < Balance::FarewellTrustNeed)
    return {std::string(AllFarewell), "finale_all"};
  return {best->id, "finale", best->index};
}
