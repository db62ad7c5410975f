/*
 * Turns a parsed JSON script into the story registry. Parse walks the root object and its Read
 * methods write what they find straight into the shared state, so entries finished before a
 * StoryFault stay there. The value readers at the top settle what a missing or wrong-kind value
 * becomes, and everything below goes through them. While descending, the walkers push each key and
 * index onto `where` and pop it on the way out, which lets a fault name its place. Characters have
 * to be read before levels, because casts and keepsake owners are stored as character indexes.
 */
#include "story/StoryParser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "engine/Log.h"
#include "look/Theme.h"
#include "story/StoryState.h"

namespace {

// --- The few ways the reader looks at a MiniJson value; kept together so the tree's API is
// --- met in one place.

const MiniJson::Value* Get(const MiniJson::Object& m, std::string_view key) {
  return m.Find(key);
}
const MiniJson::Object* ObjectOf(const MiniJson::Value* v) {
  return v && v->IsObject() ? &v->AsObject() : nullptr;
}
const MiniJson::Object* ObjectOf(const MiniJson::Value& v) { return ObjectOf(&v); }
const MiniJson::Array* ArrayOf(const MiniJson::Value* v) {
  return v && v->IsArray() ? &v->AsArray() : nullptr;
}
const std::string* StringOf(const MiniJson::Value* v) {
  return v && v->IsString() ? &v->AsString() : nullptr;
}
const std::string* StringOf(const MiniJson::Value& v) { return StringOf(&v); }

// A JSON integer's low 32 bits; a double truncated toward zero, held to the 32-bit range.
std::optional<int32_t> AsInt32(const MiniJson::Value* v) {
  if (!v) return std::nullopt;
  if (v->IsInt()) return static_cast<int32_t>(static_cast<uint32_t>(v->AsInt()));
  if (v->IsDouble()) {
    const double d = v->AsDouble();
    if (std::isnan(d)) return 0;
    const double t = std::trunc(d);
    // Both range checks come before the cast, since converting an out-of-range double to an
    // integer is undefined behaviour.
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
      return std::numeric_limits<int32_t>::min();
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
      return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
  }
  return std::nullopt;
}

const char* KindName(const MiniJson::Value& v) {
  switch (v.kind()) {
    case MiniJson::Kind::Object: return "an object";
    case MiniJson::Kind::Array: return "an array";
    case MiniJson::Kind::String: return "a string";
    case MiniJson::Kind::Int: return "a whole number";
    case MiniJson::Kind::Double: return "a number";
    case MiniJson::Kind::Bool: return "a boolean";
    case MiniJson::Kind::Null: break;
  }
  return "null";
}

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then clamped back.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// --- Reading helpers -------------------------------------------------------------------------

const StoryParser::Array& StoryParser::List(const Object& m, std::string_view key) {
  // The shared empty array gives the returned reference something lasting to point at; a missing
  // key and a value of the wrong kind both read as a list with no elements.
  static const Array empty;
  const Array* list = ArrayOf(Get(m, key));
  return list ? *list : empty;
}

std::string StoryParser::Str(const Object& m, std::string_view key, std::string_view fallback) {
  const std::string* text = StringOf(Get(m, key));
  return text ? *text : std::string(fallback);
}

// Keeps "absent" apart from "empty": a present "" comes back as a set, empty string, while a
// missing or non-string value gives nullopt.
std::optional<std::string> StoryParser::Str(const Object& m, std::string_view key,
                                            std::nullopt_t) {
  const std::string* text = StringOf(Get(m, key));
  if (!text) return std::nullopt;
  return *text;
}

int32_t StoryParser::Int(const Object& m, std::string_view key, int32_t fallback) {
  return AsInt32(Get(m, key)).value_or(fallback);
}

bool StoryParser::Bool(const Object& m, std::string_view key, bool fallback) {
  const MiniJson::Value* v = Get(m, key);
  return v && v->IsBool() ? v->AsBool() : fallback;
}

// Looks at presence, not kind. Where two key names are tried, a present first name with a
// wrong-kind value therefore still wins, and the second is not consulted.
bool StoryParser::Has(const Object& m, std::string_view key) { return Get(m, key) != nullptr; }

// Takes the fields from a nested "card" object when there is one, else from `m` itself. The two
// are not mixed: a title missing from the nested card stays empty even if `m` has one.
Story::Card StoryParser::ParseCard(const Object& m) {
  const Object* card = ObjectOf(Get(m, "card"));
  const Object& from = card ? *card : m;
  return Story::Card{Str(from, "title", ""), Str(from, "scene", "")};
}

// --- Walking the script ----------------------------------------------------------------------

std::string StoryParser::Where() const {
  std::string text;
  for (const std::string& step : where) {
    // Index steps attach without a dot, so the steps levels, [3], intro, [0] join to
    // "levels[3].intro[0]".
    if (!text.empty() && step.front() != '[') text += '.';
    text += step;
  }
  return text;
}

// A missing key or a non-array runs `read` zero times; only a non-object element faults. The throw
// leaves its steps on `where`, which is why Parse clears the path before it starts.
template <typename F>
void StoryParser::EachObject(const Object& m, std::string_view key, F&& read) {
  const Array& list = List(m, key);
  where.emplace_back(key);
  for (size_t i = 0; i < list.size(); ++i) {
    where.push_back("[" + std::to_string(i) + "]");
    const Object* element = ObjectOf(list[i]);
    if (!element)
      throw StoryFault(Where() + " should be an object but is " + KindName(list[i]));
    read(*element);
    where.pop_back();
  }
  where.pop_back();
}

std::vector<Story::Line> StoryParser::Lines(const Object& m, std::string_view key) {
  std::vector<Story::Line> lines;
  const Array& list = List(m, key);
  where.emplace_back(key);
  for (size_t i = 0; i < list.size(); ++i) {
    // Unlike EachObject, a stray element is passed over. The path uses the element's position in
    // the script, not in `lines`, so a later fault still points at the right entry.
    if (const Object* element = ObjectOf(list[i])) {
      where.push_back("[" + std::to_string(i) + "]");
      lines.push_back(ParseLine(*element));
      where.pop_back();
    }
  }
  where.pop_back();
  return lines;
}

Story::Line StoryParser::ParseLine(const Object& m) {
  Story::Line line;
  // The mere presence of "choice" makes this a choice point, even if it is not an array; the
  // options are then empty. The other line fields are not read in that case, and an "art" beside
  // it does not reach usedArt.
  if (Has(m, "choice")) {
    std::vector<Story::Option> options;
    EachObject(m, "choice", [&](const Object& o) {
      Story::Option option;
      option.text = Str(o, "text", "");
      // "love" counts only when "trust" is absent; a "trust" of the wrong kind gives 0.
      option.trust = Has(o, "trust") ? Int(o, "trust", 0) : Int(o, "love", 0);
      option.to = Str(o, "to", std::nullopt);
      if (const Object* reply = ObjectOf(Get(o, "reply"))) {
        where.emplace_back("reply");
        // The reply goes through ParseLine again, so it may itself be a choice point, to whatever
        // depth the script nests them.
        option.reply = std::make_shared<const Story::Line>(ParseLine(*reply));
        where.pop_back();
      }
      options.push_back(std::move(option));
    });
    line.choice = std::move(options);
    return line;
  }
  line.who = Str(m, "who", "");
  line.face = Str(m, "face", "base");
  line.text = Str(m, "text", "");
  line.art = Str(m, "art", std::nullopt);
  if (line.art && !line.art->empty()) s.usedArt.insert(*line.art);
  return line;
}

void StoryParser::Parse(const Object& root) {
  where.clear();
  // First, because ReadLevel looks names up through Story::IndexOf and would find nobody in an
  // empty character list.
  ReadCharacters(root);
  // Held to at least 1, so a zero or negative script value cannot get into the registry.
  s.trustPerCandle = std::max(1, Int(root, "trust_per_candle", 2));
  s.plantedMarkAfter = Int(root, "planted_mark_after", 36);
  s.trustCandles = Int(root, "trust_candles", 0);
  ReadPipUi(root);
  EachObject(root, "planted_taunts", [&](const Object& m) {
    s.plantedTaunts.push_back(Story::Taunt{Int(m, "after", 0), ParseLine(m)});
  });
  s.prologue = Lines(root, "prologue");
  s.epilogue = Lines(root, "epilogue");
  ReadInterludes(root);
  ReadFarewells(root);
  ReadCards(root);
  EachObject(root, "levels", [&](const Object& m) { ReadLevel(m); });
  EachObject(root, "riddles", [&](const Object& m) { ReadRiddle(m); });
  // Needs the finished levels and characters. A fault anywhere above skips it, and each MaxTrust
  // then stays 0.
  ComputeTrustCeilings();
}

void StoryParser::ReadCharacters(const Object& root) {
  EachObject(root, "characters", [&](const Object& m) {
    Story::Character c;
    // Taken before the push, so a character's index is its position in the vector;
    // ComputeTrustCeilings relies on that. The fallback id counts from one: index 0 gives "c1".
    c.index = static_cast<int32_t>(s.characters.size());
    const std::string fallbackId = "c" + std::to_string(c.index + 1);
    c.id = Str(m, "id", fallbackId);
    c.slot = Str(m, "slot", fallbackId);
    c.name = Str(m, "name", "?");
    c.full = Str(m, "full", c.name);
    c.title = Str(m, "title", "");
    if (!Theme::TryHex(Str(m, "color", "8A3FD1"), c.color)) c.color = Theme::Violet;
    c.villain = Bool(m, "villain", false);
    // Without an explicit "trust", the first five characters (indexes 0 to 4) have a trust track
    // unless they are villains, so `villain` must be read first. An explicit boolean overrides
    // both conditions.
    c.trust = Bool(m, "trust", c.index < 5 && !c.villain);
    s.firstByName.emplace(c.id, c.index);  // emplace keeps an earlier character's claim
    s.firstByName.emplace(c.slot, c.index);
    s.characters.push_back(std::move(c));
  });
}

void StoryParser::ReadPipUi(const Object& root) {
  const Object* pip = ObjectOf(Get(root, "pip_ui"));
  if (!pip) return;
  const std::vector<std::string>& known = Story::PipUiKeys();
  for (const auto& [key, value] : *pip) {
    // An entry is either the text itself or an object holding "text". Other kinds store nothing.
    // An unknown key is still stored; the check below only warns.
    if (const std::string* text = StringOf(value)) {
      s.pipUi[key] = *text;
    } else if (const Object* entry = ObjectOf(value)) {
      s.pipUi[key] = Str(*entry, "text", "");
    }
    if (std::find(known.begin(), known.end(), key) == known.end())
      Log::Warning("[Story] pip_ui: unknown key " + key);
  }
}

void StoryParser::ReadInterludes(const Object& root) {
  EachObject(root, "interludes", [&](const Object& m) {
    s.interludes.push_back(Story::Interlude{Int(m, "before", 0), ParseCard(m), Lines(m, "lines")});
  });
  // The keys below serve only when the list above yielded nothing, whether it was missing or
  // empty, so the two forms never add up.
  if (!s.interludes.empty()) return;
  // The older single-interlude keys of early scripts.
  if (Has(root, "interlude"))
    s.interludes.push_back(
        Story::Interlude{16, Story::Card{"Part Two", "Castle Greymoor"}, Lines(root, "interlude")});
  if (Has(root, "interlude3"))
    s.interludes.push_back(Story::Interlude{34, Story::Card{"Part Three", "Castle Greymoor"},
                                            Lines(root, "interlude3")});
}

void StoryParser::ReadFarewells(const Object& root) {
  // "confessions" is the older name, read only when "farewells" is absent.
  const std::string_view key = Has(root, "farewells") ? "farewells" : "confessions";
  const Object* farewells = ObjectOf(Get(root, key));
  if (!farewells) return;
  where.emplace_back(key);
  // Lines looks the id up again, so an id whose value is not an array still gets an entry, with no
  // lines. A fault inside reads like "farewells.guest[0].choice[1]".
  for (const auto& [id, value] : *farewells) s.farewells[id] = Lines(*farewells, id);
  where.pop_back();
}

void StoryParser::ReadCards(const Object& root) {
  const Object* cards = ObjectOf(Get(root, "cards"));
  if (!cards) return;
  for (const auto& [key, value] : *cards)
    if (const Object* card = ObjectOf(value)) s.cards[key] = ParseCard(*card);
}

void StoryParser::ReadLevel(const Object& m) {
  Story::Level level;
  level.level = Int(m, "level", 0);
  level.portrait = Str(m, "portrait", std::nullopt);
  level.chapter = Str(m, "chapter", "");
  level.scene = Str(m, "scene", "");
  level.intro = Lines(m, "intro");
  level.outro = Lines(m, "outro");
  // The second key is a stand-by for an absent first one, here and for the trust need below.
  level.outroTrust = Lines(m, Has(m, "outro_trust") ? "outro_trust" : "outro_heart");
  level.trustNeed = Has(m, "trust_need") ? Int(m, "trust_need", 0) : Int(m, "heart_need", 0);
  level.keepsake = Str(m, "keepsake", std::nullopt);
  const std::string owner = Str(m, "keepsake_of", "");
  level.keepsakeOf = owner.empty() ? -1 : Story::IndexOf(owner);

  const std::string number = std::to_string(level.level);
  const Array& names = List(m, "characters");
  std::set<int32_t> inCast;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string* name = StringOf(names[i]);
    // A null name is let through to the warning below and skipped; any other non-string ends the
    // load.
    if (!name && !names[i].IsNull())
      throw StoryFault(Where() + ".characters[" + std::to_string(i) + "] should be a string but is " +
                       KindName(names[i]));
    const int32_t index = name ? Story::IndexOf(*name) : -1;
    if (index < 0) {
      Log::Warning("[Story] level " + number + ": unknown character " + (name ? *name : ""));
      continue;
    }
    // Drops repeats but keeps script order: a, b, a gives a, b. The order matters because
    // Level::Main takes the first member.
    if (inCast.insert(index).second) level.cast.push_back(index);
  }
  // "character" is consulted only if the list gave nobody, which includes a list of nothing but
  // unknown names.
  if (level.cast.empty()) {
    const std::string single = Str(m, "character", "");
    const int32_t index = single.empty() ? -1 : Story::IndexOf(single);
    if (index >= 0) level.cast.push_back(index);
  }
  if (!level.portrait) Log::Warning("[Story] level " + number + " has no \"portrait\"");
  // A later entry with the same number replaces the earlier one, and an entry without a "level"
  // lands under 0.
  s.levels[level.level] = std::move(level);
}

void StoryParser::ReadRiddle(const Object& m) {
  Story::Riddle r;
  // Without an id the riddle gets its one-based position: the third one stored becomes 3.
  r.id = Int(m, "id", static_cast<int32_t>(s.riddles.size()) + 1);
  r.text = Str(m, "text", "");
  r.answer = Str(m, "answer", "");
  r.title = Str(m, "title", std::nullopt);
  r.solved = Lines(m, "solved");
  if (const Object* taunt = ObjectOf(Get(m, "taunt"))) {
    where.emplace_back("taunt");
    r.taunt = ParseLine(*taunt);
    where.pop_back();
  }
  r.plantedMark = Bool(m, "planted_mark", false);
  const std::optional<std::string> planted = Str(m, "planted", std::nullopt);
  const std::string id = std::to_string(r.id);
  if (const Object* room = ObjectOf(Get(m, "room"))) {
    r.roomId = Str(*room, "id", "room" + id);
    r.roomName = Str(*room, "name", "");
  } else {
    r.roomId = "room" + id;
  }
  const Array& levels = List(m, "levels");
  for (size_t i = 0; i < levels.size(); ++i) {
    const Value& v = levels[i];
    std::optional<int32_t> number;
    // Stricter than Int, which would truncate: 5.0 passes, 5.5 and "5" fault. The finite check is
    // needed because trunc leaves infinity unchanged and the comparison would accept it.
    if (v.IsInt() || (v.IsDouble() && std::isfinite(v.AsDouble()) &&
                      std::trunc(v.AsDouble()) == v.AsDouble()))
      number = AsInt32(&v);  // 5.0 is a whole number too, written with a decimal point
    if (!number)
      throw StoryFault(Where() + ".levels[" + std::to_string(i) + "] should be a whole number but is " +
                       (v.IsDouble() ? std::string("a fractional number") : KindName(v)));
    // Script order is kept and nothing sorts it, so First and Last are the lowest and highest
    // level only if the script lists them ascending.
    r.levels.push_back(*number);
  }
  EachObject(m, "clues", [&](const Object& c) {
    r.clues.push_back(Story::Clue{Int(c, "level", 0), Str(c, "text", "")});
  });
  // An element that is neither string nor object still becomes an option, with empty text, so
  // later options keep their positions.
  for (const Value& v : List(m, "options")) {
    Story::RiddleOption option;
    if (const std::string* text = StringOf(v)) {
      option.text = *text;
    } else if (const Object* o = ObjectOf(v)) {
      option.text = Str(*o, "text", "");
    }
    // Matched by text, so two options with the planted text are both marked; without a "planted"
    // string none is.
    option.planted = planted && option.text == *planted;
    r.options.push_back(std::move(option));
  }
  const auto& options = r.options;
  // Both mismatches only warn, and the riddle is stored regardless.
  if (planted && std::none_of(options.begin(), options.end(), [](auto& o) { return o.planted; }))
    Log::Warning("[Story] riddle " + id + ": \"planted\" is not one of its options");
  if (std::none_of(options.begin(), options.end(), [&](auto& o) { return o.text == r.answer; }))
    Log::Warning("[Story] riddle " + id + ": the answer is not one of its options");
  s.riddles.push_back(std::move(r));
}

// Adds up, per character, the best answer of each choice point in the level intros. If one choice
// offers Ann 1 or 2 and a later one offers her 3, her ceiling is 2 + 3 = 5.
void StoryParser::ComputeTrustCeilings() {
  for (const auto& [number, level] : s.levels) {
    for (const Story::Line& line : level.intro) {
      if (!line.choice) continue;
      // The best answer of this choice point for each character it can reach.
      std::map<int32_t, int32_t> best;
      for (const Story::Option& option : *line.choice) {
        for (int32_t who : Story::Receivers(option, level.cast)) {
          // A new entry starts at 0, so an answer with negative trust cannot lower a ceiling.
          int32_t& kept = best[who];
          kept = std::max(kept, option.trust);
        }
      }
      // Each character's best is added independently. If one answer gives 2 to one character and
      // another gives 1 to a second, both ceilings rise, though a player can pick only one, so the
      // ceilings need not be reachable together.
      for (const auto& [who, trust] : best) {
        Story::Character& c = s.characters[static_cast<size_t>(who)];
        c.MaxTrust = SaturatingAdd(c.MaxTrust, trust);
      }
    }
  }
}
