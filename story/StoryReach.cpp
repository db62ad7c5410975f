#include "story/StoryReach.h"

#include <algorithm>

#include "core/Balance.h"
#include "save/SaveData.h"
#include "story/Story.h"

namespace StoryReach {
namespace {

// One play-through so far: the trust of each tracked character, each held at the cap, then 1
// while every keepsake so far was earned (a missed one stays missed on a first play-through).
using State = std::vector<int32_t>;
using States = std::vector<State>;

class Walker {
 public:
  explicit Walker(int32_t cap) : cap(cap) {
    // Trust only ever reaches characters with a trust track that the save record holds.
    for (const auto& c : Story::Characters())
      if (c.trust && c.index < SaveData::MaxCharacters) tracked.push_back(c.index);
    states.push_back(State(tracked.size() + 1, 0));
    states.front().back() = 1;
  }

  // Plays `lines` with the cast of `castLevel` from every state.
  void Scene(const std::vector<Story::Line>& lines, int32_t castLevel) {
    for (const auto& line : lines)
      if (line.IsChoice()) states = Answers(states, *line.choice, castLevel);
  }

  // The reward screen of `level`: returns whether some play-through earns its keepsake.
  bool Reward(int32_t level) {
    const Story::Level* l = Story::For(level);
    if (!l || l->trustNeed <= 0) return false;
    const auto owner = std::find(tracked.begin(), tracked.end(), Story::KeepsakeOwner(level));
    bool some = false;
    for (State& s : states) {
      const int32_t trust = owner == tracked.end() ? 0 : s[size_t(owner - tracked.begin())];
      const bool earned = &l->OutroFor(trust) == &l->outroTrust;
      some |= earned;
      s.back() &= earned ? 1 : 0;
    }
    Dedupe(states);
    return some;
  }

  // The save record one state stands for, with `keepsakes` held when it earned them all.
  SaveData SaveOf(const State& s, const std::vector<int32_t>& keepsakes) const {
    SaveData save;
    for (size_t i = 0; i < tracked.size(); ++i) save.trust[size_t(tracked[i])] = s[i];
    if (s.back()) save.trustEndings = keepsakes;
    return save;
  }

  const States& Reached() const { return states; }

 private:
  static void Dedupe(States& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  // Every answer from every state; a reply that is itself a choice point is answered too.
  States Answers(const States& from, const std::vector<Story::Option>& options, int32_t castLevel) const {
    States out;
    for (const auto& option : options) {
      std::vector<size_t> slots;
      if (option.trust > 0)
        for (int32_t who : Story::Receivers(option, Story::CastOf(castLevel)))
          if (auto at = std::find(tracked.begin(), tracked.end(), who); at != tracked.end())
            slots.push_back(size_t(at - tracked.begin()));
      States next = from;
      for (State& s : next)
        for (size_t slot : slots) s[slot] = int32_t(std::min<int64_t>(cap, int64_t{s[slot]} + option.trust));
      if (option.reply && option.reply->IsChoice()) next = Answers(next, *option.reply->choice, castLevel);
      out.insert(out.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
    }
    Dedupe(out);
    return out;
  }

  int32_t cap;
  std::vector<int32_t> tracked;  // character indexes, in script order
  States states;
};

}  // namespace

Result FirstPlaythrough() {
  int32_t cap = Balance::FarewellTrustNeed;
  for (const auto& [n, l] : Story::Levels()) cap = std::max(cap, l.trustNeed);

  Walker walker(cap);
  Result result;
  std::vector<int32_t> walkedKeepsakes;
  for (int32_t level = 1; level <= Balance::Levels; ++level) {
    if (level == 1) walker.Scene(Story::Prologue(), level);
    for (const auto& interlude : Story::Interludes())
      if (interlude.before == level) {
        walker.Scene(interlude.lines, std::max(level - 1, 1));
        break;  // only the first interlude for a level ever plays
      }
    if (const Story::Level* l = Story::For(level)) walker.Scene(l->intro, level);
    if (const Story::Level* l = Story::For(level); l && l->trustNeed > 0) {
      walkedKeepsakes.push_back(level);
      if (walker.Reward(level)) result.keepsakes.push_back(level);
    }
  }
  for (const auto& [n, l] : Story::Levels())
    if (l.trustNeed > 0 && !std::binary_search(result.keepsakes.begin(), result.keepsakes.end(), n))
      result.unreachable.push_back(n);

  for (const State& s : walker.Reached()) {
    const std::string card = Story::FinaleFor(walker.SaveOf(s, walkedKeepsakes)).card;
    result.guest |= card == "finale_guest";
    result.family |= card == "finale_all";
    result.named |= card == "finale";
  }
  return result;
}

}  // namespace StoryReach
