/*
 * Loads a story script through the game's own loader and prints a report on what it holds and what
 * it lacks. Main reads the arguments and the file, and Check loads the text into the shared Story
 * state, which the Print functions then query one after another. They share a Report that gathers
 * two kinds of findings: loader errors and warnings, and gaps in the content. Errors always make
 * the result 1, gaps only with --complete, and warnings never do. The script must be loaded before
 * any Print function runs.
 */
#include "tools/storycheck/StoryCheck.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "story/Story.h"
#include "story/StoryReach.h"

namespace StoryCheck {
namespace {

// The usage text and the note on entries outside the range spell out 1 and 50 themselves, so a
// change here must be made there too.
constexpr int32_t FirstLevel = 1;
constexpr int32_t LastLevel = 50;

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Gives "0 lines", "1 line", "2 lines". Only an s is added, so `what` must be a word with a
// regular plural.
std::string Count(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// An index outside the character list gives "?", so a bad reference shows in the report instead of
// reading past the list.
std::string NameOf(int32_t index) {
  const auto& list = Story::Characters();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return "?";
  return list[static_cast<size_t>(index)].id;
}

std::string CastText(const std::vector<int32_t>& cast) {
  std::string text;
  for (int32_t index : cast) text += (text.empty() ? "" : ", ") + NameOf(index);
  return text;
}

// 4, 5, 6 gives "4-6", while 4, 6 gives "4, 6". A single level counts as consecutive but is
// printed alone, hence the size test.
std::string LevelRange(const std::vector<int32_t>& levels) {
  if (levels.empty()) return "none";
  bool consecutive = true;
  for (size_t i = 1; i < levels.size(); ++i) consecutive &= levels[i] == levels[i - 1] + 1;
  if (consecutive && levels.size() > 1)
    return std::to_string(levels.front()) + "-" + std::to_string(levels.back());
  std::string text;
  for (int32_t n : levels) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

// Calls `found` with a readable place for every choice point without options, replies included.
void FindEmptyChoices(const std::vector<Story::Line>& lines, const std::string& where,
                      const std::function<void(const std::string&)>& found) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const Story::Line& line = lines[i];
    // An ordinary line has no `choice` at all; a choice point without options has one that is
    // empty. Only the second is reported.
    if (!line.choice) continue;
    // Lines and answers are numbered from 1 in the report.
    const std::string place = where + " line " + std::to_string(i + 1);
    if (line.choice->empty()) found(place);
    for (size_t k = 0; k < line.choice->size(); ++k) {
      const auto& reply = (*line.choice)[k].reply;
      if (reply) FindEmptyChoices({*reply}, place + " answer " + std::to_string(k + 1) + " reply", found);
    }
  }
}

// Counts the lines of this list only; choices inside replies are not added, unlike in
// FindEmptyChoices.
int CountChoices(const std::vector<Story::Line>& lines) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.IsChoice(); }));
}

// Carried through all Print functions. `errors` and `warnings` are raised only by PrintMessages,
// `incomplete` only through Missing. It holds a reference to the stream, which must outlive it.
struct Report {
  std::ostream& out;
  bool complete;
  int errors = 0;
  int warnings = 0;
  std::vector<std::string> incomplete = {};  // what --complete refuses

  // Gaps are recorded whether or not --complete was given; Check decides what they mean for the
  // listing and the exit code.
  void Missing(const std::string& what) { incomplete.push_back(what); }
};

void PrintMessages(Report& r, const std::vector<Log::Capture::Entry>& entries) {
  r.out << "Messages from the loader:\n";
  if (entries.empty()) r.out << "  (none)\n";
  for (const auto& e : entries) {
    const char* kind = e.level == Log::Level::Error     ? "error"
                       : e.level == Log::Level::Warning ? "warning"
                                                        : "info";
    // These two tallies feed the summary, and a single error is enough to make Check return 1.
    if (e.level == Log::Level::Error) ++r.errors;
    if (e.level == Log::Level::Warning) ++r.warnings;
    r.out << "  " << kind << ": " << e.text << "\n";
  }
}

void PrintCharacters(Report& r) {
  const auto& list = Story::Characters();
  r.out << "\nCharacters (" << list.size() << "):\n";
  for (const auto& c : list) {
    r.out << "  " << c.index << "  " << c.id;
    // The slot is shown only where it differs from the id.
    if (c.slot != c.id) r.out << " (slot " << c.slot << ")";
    r.out << "  " << Quote(c.name);
    if (c.villain) r.out << "  villain";
    if (c.trust)
      r.out << "  trust track: yes, max trust " << c.MaxTrust << ", candles "
            << Story::CandlesOf(c.index);
    else
      r.out << "  trust track: no";
    r.out << "\n";
  }
  r.out << "  trust per candle " << Story::TrustPerCandle() << ", fixed candles "
        << Story::TrustCandles() << ", planted mark after " << Story::PlantedMarkAfter()
        << " cleared levels\n";
}

// Prints one row a level, but folds neighbouring levels without an entry into one row and one gap.
// If 7, 8 and 9 are absent, the row reads "7-9  NO ENTRY" and the gap "levels 7-9 have no entry".
void PrintLevels(Report& r) {
  r.out << "\nLevels " << FirstLevel << " to " << LastLevel << ":\n";
  int ready = 0;
  for (int32_t n = FirstLevel; n <= LastLevel; ++n) {
    const Story::Level* l = Story::For(n);
    if (!l) {
      int32_t last = n;
      while (last < LastLevel && !Story::For(last + 1)) ++last;
      r.Missing(last > n ? "levels " + std::to_string(n) + "-" + std::to_string(last) + " have no entry"
                         : "level " + std::to_string(n) + " has no entry");
      r.out << "  " << (n < 10 ? " " : "") << n;
      if (last > n) r.out << "-" << last;
      r.out << "  NO ENTRY\n";
      // Jumps to the end of the run; the loop's own ++n then moves on to the first level after it.
      n = last;
      continue;
    }
    r.out << "  " << (n < 10 ? " " : "") << n << "  ";
    r.out << "portrait " << (l->portrait ? *l->portrait : "NONE") << "  cast "
          << (l->cast.empty() ? "NONE" : CastText(l->cast));
    r.out << "  intro " << Count(l->intro.size(), "line");
    if (const int choices = CountChoices(l->intro)) r.out << " (" << Count(static_cast<size_t>(choices), "choice") << ")";
    r.out << ", outro " << Count(l->outro.size(), "line");
    // Keepsake, owner and trusted outro are printed only for a level that asks for trust; a
    // keepsake without a name still gets its row text.
    if (l->trustNeed > 0) {
      r.out << ", keepsake " << (l->keepsake ? Quote(*l->keepsake) : "(unnamed)") << " of "
            << NameOf(Story::KeepsakeOwner(n)) << " at trust " << l->trustNeed
            << ", trusted outro " << Count(l->outroTrust.size(), "line");
    }
    if (!l->chapter.empty()) r.out << ", chapter card " << Quote(l->chapter);
    r.out << "\n";
    // A level with an entry can add two gaps, one for the portrait and one for the cast, and
    // counts as ready only when it has both.
    if (!l->portrait) r.Missing("level " + std::to_string(n) + " has no portrait");
    if (l->cast.empty()) r.Missing("level " + std::to_string(n) + " has no cast");
    if (l->portrait && !l->cast.empty()) ++ready;
  }
  r.out << "  " << ready << " of " << (LastLevel - FirstLevel + 1)
        << " levels have an entry, a portrait and a cast\n";
  // Entries outside the range are listed for information and do not count as gaps.
  std::string others;
  for (const auto& [n, level] : Story::Levels())
    if (n < FirstLevel || n > LastLevel) others += (others.empty() ? "" : ", ") + std::to_string(n);
  if (!others.empty()) r.out << "  entries outside 1 to 50 (never played): " << others << "\n";
  r.out << "  keepsakes: " << Story::KeepsakeCount() << "\n";
}

// Lists each chapter with its levels and riddle. A break in the level order only prints a note; an
// answer that is not among the options is recorded as a gap.
void PrintChapters(Report& r) {
  const auto chapters = Story::Chapters();
  r.out << "\nChapters (" << chapters.size() << "):\n";
  if (Story::Riddles().empty()) r.out << "  no riddles: chapters of three levels\n";
  int32_t next = FirstLevel;  // the level the next chapter should start with
  for (const auto& chapter : chapters) {
    r.out << "  " << chapter.index + 1 << "  levels " << LevelRange(chapter.levels) << "\n";
    // Chapters, locks and the pending riddle assume each chapter continues the one before.
    bool follows = !chapter.levels.empty();
    // `next` stops advancing after the first mismatch, because && then skips the comparison. With
    // next = 7 and levels 8, 9 it ends at 8, which is why it is set again below.
    for (int32_t n : chapter.levels) follows = follows && n == next++;
    if (!follows) {
      r.out << "     note: these levels do not follow on from the previous chapter\n";
      // Starts over from this chapter's last level, here 9 + 1 = 10, so one break gives one note
      // and not a note for every later chapter. An empty chapter leaves the expected level as it
      // was.
      next = chapter.levels.empty() ? next : chapter.levels.back() + 1;
    }
    const Story::Riddle* riddle = chapter.riddle;
    if (!riddle) continue;
    r.out << "     riddle " << riddle->id;
    if (riddle->title) r.out << " " << Quote(*riddle->title);
    r.out << ", room " << riddle->roomId;
    if (!riddle->roomName.empty()) r.out << " " << Quote(riddle->roomName);
    r.out << "\n     " << Quote(riddle->text) << "\n     clues: " << riddle->clues.size();
    // A clue with a level above 0 prints as "L12"; any other prints as "start".
    for (const auto& clue : riddle->clues)
      r.out << (clue.level > 0 ? " L" + std::to_string(clue.level) : std::string(" start"));
    r.out << "\n     options:";
    for (const auto& option : riddle->options)
      r.out << " " << Quote(option.text) << (option.planted ? " (planted)" : "");
    // The answer must equal an option's text exactly, so a difference in case or spacing counts as
    // not found.
    const bool found = std::any_of(riddle->options.begin(), riddle->options.end(),
                                   [&](auto& o) { return o.text == riddle->answer; });
    r.out << "\n     answer " << Quote(riddle->answer)
          << (found ? " is among the options" : " is NOT among the options") << "\n";
    if (!found)
      r.Missing("riddle " + std::to_string(riddle->id) + ": the answer is not among its options");
  }
}

void PrintInterludes(Report& r) {
  const auto& list = Story::Interludes();
  r.out << "\nInterludes (" << list.size() << "):\n";
  for (const auto& i : list)
    r.out << "  before level " << i.before << "  " << Quote(i.card.title) << " / "
          << Quote(i.card.scene) << "  " << Count(i.lines.size(), "line") << "\n";
  r.out << "Prologue " << Count(Story::Prologue().size(), "line") << ", epilogue "
        << Count(Story::Epilogue().size(), "line") << "\n";
}

// Searches every kind of scene that holds lines: prologue, epilogue, interludes, levels, riddles,
// planted taunts and farewells. A new kind of scene has to be added here, or its empty choices go
// unreported.
void PrintEmptyChoices(Report& r) {
  std::vector<std::string> places;
  // Places are collected first because the heading printed below must already know whether there
  // are any.
  auto found = [&](const std::string& place) { places.push_back(place); };
  FindEmptyChoices(Story::Prologue(), "prologue", found);
  FindEmptyChoices(Story::Epilogue(), "epilogue", found);
  for (const auto& i : Story::Interludes())
    FindEmptyChoices(i.lines, "interlude before " + std::to_string(i.before), found);
  for (const auto& [n, l] : Story::Levels()) {
    const std::string level = "level " + std::to_string(n);
    FindEmptyChoices(l.intro, level + " intro", found);
    FindEmptyChoices(l.outro, level + " outro", found);
    FindEmptyChoices(l.outroTrust, level + " trusted outro", found);
  }
  for (const auto& riddle : Story::Riddles()) {
    const std::string where = "riddle " + std::to_string(riddle.id);
    FindEmptyChoices(riddle.solved, where + " solved", found);
    if (riddle.taunt) FindEmptyChoices({*riddle.taunt}, where + " taunt", found);
  }
  for (const auto& taunt : Story::PlantedTaunts())
    FindEmptyChoices({taunt.line}, "planted taunt after " + std::to_string(taunt.after), found);
  for (const auto& [id, lines] : Story::Farewells())
    FindEmptyChoices(lines, "farewell " + id, found);

  r.out << "\nChoice points without options: " << (places.empty() ? "none" : "") << "\n";
  for (const auto& place : places) {
    r.out << "  " << place << "\n";
    r.Missing(place + ": a choice point without options");
  }
}

// Expects one farewell for each character with a trust track, plus the guest's and the one for
// all. Each one without lines becomes a gap.
void PrintFarewells(Report& r) {
  r.out << "\nFarewells (" << Story::FarewellCount() << " expected):\n";
  std::vector<std::string> ids;
  for (const auto& c : Story::Characters())
    if (c.trust) ids.push_back(c.id);
  ids.emplace_back(Story::GuestFarewell);
  ids.emplace_back(Story::AllFarewell);
  for (const auto& id : ids) {
    const size_t lines = Story::Farewell(id).size();
    r.out << "  " << id << ": ";
    if (lines == 0) {
      r.out << "MISSING\n";
      r.Missing("no farewell for " + id);
      continue;
    }
    r.out << Count(lines, "line");
    // Lines were found although the script has no farewell under this id, so they came from the
    // fallback, which the row points out.
    if (id == Story::AllFarewell && !Story::Farewells().count(id)) r.out << " (as \"friends\")";
    r.out << "\n";
  }
  const auto& pip = Story::PipUiTexts();
  r.out << "\nPip texts set: " << pip.size() << " (known keys:";
  // A star marks the known keys that have a text set.
  for (const auto& key : Story::PipUiKeys()) r.out << " " << key << (pip.count(key) ? "*" : "");
  r.out << ")\n";
}

// Which finales and keepsakes some sequence of answers reaches on a first play-through.
void PrintReach(Report& r) {
  // The search covers a first play-through only, so something reported here as out of reach is
  // judged without later runs.
  const StoryReach::Result reach = StoryReach::FirstPlaythrough();
  struct Finale {
    const char* name;
    bool reached;
    bool expected;  // the guest's farewell needs keepsakes to exist
  };
  // Without any keepsake in the script the guest finale may print NO and still not count as a gap;
  // the other two are always expected.
  const Finale finales[] = {{"guest", reach.guest, Story::KeepsakeCount() > 0},
                            {"family", reach.family, true},
                            {"named", reach.named, true}};
  r.out << "\nReachable on a first play-through:\n  finales:";
  for (const Finale& f : finales) r.out << " " << f.name << (f.reached ? " yes" : " NO");
  r.out << "\n  keepsakes: " << reach.keepsakes.size() << " of " << Story::KeepsakeCount() << "\n";
  for (const Finale& f : finales)
    if (f.expected && !f.reached) r.Missing(std::string("no choices reach the ") + f.name + " finale");
  // Each keepsake out of reach is both printed and recorded, so --complete refuses the script for
  // it.
  for (int32_t level : reach.unreachable) {
    r.out << "  level " << level << ": keepsake can never be earned\n";
    r.Missing("the keepsake of level " + std::to_string(level) + " can never be earned");
  }
}

}  // namespace

// Replaces the story loaded in this process with the given text and leaves it in place afterwards.
// Returns 1 for loader errors, or for gaps when `complete` is set, and 0 otherwise.
int Check(const std::string& scriptText, bool complete, std::ostream& out) {
  Report r{out, complete};
  std::vector<Log::Capture::Entry> entries;
  {
    // The capture has to exist before loading starts, or the loader's messages would be missed.
    // The block limits it to the load, and the entries are copied out because `capture` is gone
    // after it.
    Log::Capture capture;
    // The text must be handed over before Load, which reads it.
    Story::UseJson(scriptText);
    Story::Load();
    entries = capture.Entries();
  }
  PrintMessages(r, entries);
  PrintCharacters(r);
  PrintLevels(r);
  PrintChapters(r);
  PrintInterludes(r);
  PrintEmptyChoices(r);
  PrintFarewells(r);
  PrintReach(r);

  out << "\nSummary: " << r.errors << " error" << (r.errors == 1 ? "" : "s") << ", " << r.warnings
      << " warning" << (r.warnings == 1 ? "" : "s") << "\n";
  if (r.incomplete.empty()) {
    out << "Complete: yes\n";
  } else {
    // Without --complete only the number of gaps is shown, with a hint how to list them.
    out << "Complete: no, " << Count(r.incomplete.size(), "gap")
        << (complete ? ":" : " (run with --complete to list them)") << "\n";
    if (complete)
      for (const auto& gap : r.incomplete) out << "  " << gap << "\n";
  }
  // Errors are tested first and count with or without --complete.
  if (r.errors > 0) return 1;
  if (complete && !r.incomplete.empty()) return 1;
  return 0;
}

// Returns 2 when the arguments are wrong or the file cannot be read, which keeps those cases apart
// from the 1 that Check returns for a bad script. The file and --complete may come in either
// order.
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const char* file = nullptr;
  bool complete = false;
  bool usable = true;
  for (int i = 1; i < argc; ++i) {
    // Any other argument starting with a dash, or a second file name, leads to the usage text.
    if (std::strcmp(argv[i], "--complete") == 0)
      complete = true;
    else if (argv[i][0] == '-' || file)
      usable = false;
    else
      file = argv[i];
  }
  if (!usable || !file) {
    err << "usage: storycheck FILE [--complete]\n"
           "  Loads a story script with the game's loader, prints every warning and error and\n"
           "  a summary. Exits 1 when the script has errors; with --complete also when a level\n"
           "  1-50 lacks an entry, portrait or cast, a farewell is missing, a riddle's answer\n"
           "  is not among its options, a choice point has no options, a finale or a keepsake\n"
           "  cannot be reached.\n";
    return 2;
  }
  const auto text = Paths::ReadFile(std::filesystem::path(file));
  // Only a failed read ends here; the content itself is judged by the loader inside Check.
  if (!text) {
    err << "storycheck: cannot read " << file << "\n";
    return 2;
  }
  out << "storycheck " << file << (complete ? " --complete" : "") << "\n\n";
  return Check(*text, complete, out);
}

}  // namespace StoryCheck
