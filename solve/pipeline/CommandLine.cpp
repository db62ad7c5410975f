/*
 * Turns the program's words into a checked CommandLine and prints the help, both from the table in
 * Commands. Parse first sorts the words into plain words and options using Flags and Valued, then
 * looks up the command and checks its argument count and options against its table row. Options
 * can therefore stand before or after the command. A new option has to be entered in Flags or
 * Valued as well as in the rows of the commands that take it.
 */
#include "solve/pipeline/CommandLine.h"

#include <algorithm>
#include <string_view>

#include "core/Errors.h"
#include "core/Numbers.h"

namespace {

// One row of the table. The views point at string literals, which live as long as the program. The
// args text is more than help: its word count is the number of arguments Parse demands.
struct CommandSpec {
  std::string_view name;
  std::string_view args;  // their names for the help, space-separated
  std::string_view help;  // lines after the first start with a line feed
  std::vector<std::string_view> options;
};

// Options of the steps that every selection ends with: pools from the candidates, the curve,
// the level files and the report, then the move limits on all workers.
const std::vector<std::string_view> Selection{"--level-dir", "--candidate-dir",  "--report",
                                              "--curve-end", "--stats-playouts", "--workers"};

// Takes the list by value, so the shared Selection stays unchanged while its options are appended
// to the command's own.
std::vector<std::string_view> AndSelection(std::vector<std::string_view> own) {
  own.insert(own.end(), Selection.begin(), Selection.end());
  return own;
}

const std::vector<CommandSpec>& Commands() {
  // Built on the first call rather than at startup, because the rows copy Selection, which must be
  // initialised by then. Don't call this from another file's static initialiser.
  static const std::vector<CommandSpec> table{
      {"generate", "", "make and evaluate candidates into the candidate folder",
       {"--levels", "--from", "--to", "--seeds", "--candidates", "--playouts", "--offset", "--workers", "--level-dir",
        "--candidate-dir"}},
      {"bake", "", "generate for --from..--to (skipped with --candidates 0),\nthen select-curve over all 50 levels",
       AndSelection({"--from", "--to", "--seeds", "--candidates", "--playouts", "--offset"})},
      {"bake-levels", "SPEC",
       "for levels like 3-7,12: move stale candidates aside, generate,\nselect-curve for those levels",
       AndSelection({"--seeds", "--candidates", "--playouts", "--offset"})},
      {"select-curve", "", "pick one candidate per level along the curve,\nwrite level files and the report, then move limits",
       AndSelection({"--levels", "--from", "--to"})},
      {"select-third", "", "re-pick levels 34-50 along a rising curve with optional spikes",
       {"--level-dir", "--candidate-dir", "--curve-end"}},
      {"move-stats", "", "move limits from random play", {"--playouts", "--from", "--to", "--write", "--workers", "--level-dir"}},
      {"verify", "", "check all 50 level files; ends with VERIFY OK or VERIFY FAILED n", {"--level-dir"}},
      {"selftest", "", "run the self-checks", {}},
      {"eval", "LEVEL SEED", "make one level and report solve, greedy and evaluation", {"--level-dir"}},
      {"debug", "LEVEL SEED", "make one level and show where greedy play ends", {"--level-dir"}},
      {"probe", "", "greedy play under other sand rules (changes shared settings)", {"--level-dir"}},
      {"probe2", "LEVELS N",
       "evaluate seeds 1..N for each level (PROBE_FROZEN, PROBE_INVERT,\nPROBE_STONES override the level spec)",
       {"--level-dir"}},
      {"show", "LEVEL", "draw a shipped level and replay its solution move by move", {"--level-dir"}},
      {"curve", "", "draw the shipped levels' difficulty curve as a PNG chart (--out FILE)",
       {"--out", "--level-dir", "--candidate-dir", "--curve-end"}},
      {"pictures", "", "write a synthetic picture for every level without a picture file", {"--level-dir"}},
  };
  return table;
}

// Decides how Parse reads an option: those in Flags stand alone, those in Valued take a value, and
// a word in neither list is an unknown option for every command.
const std::vector<std::string_view> Flags{"--write"};
const std::vector<std::string_view> Valued{"--workers",   "--candidates",     "--playouts",  "--offset",
                                           "--from",      "--to",             "--levels",    "--seeds",
                                           "--level-dir", "--candidate-dir",  "--report",    "--out",
                                           "--curve-end", "--stats-playouts"};

bool Contains(const std::vector<std::string_view>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Counts spaces and adds one, so "LEVEL SEED" gives 2 and an empty text 0. Words must be separated
// by exactly one space, since a double space would count as an extra word.
size_t CountWords(std::string_view text) {
  return text.empty() ? 0 : static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) + 1;
}

// Written by hand, unlike the command list, so a changed option or default has to be updated here
// too.
const char* const OptionsHelp =
    "Options:\n"
    "  --workers N          worker threads (default: one per processor core)\n"
    "  --candidates N       candidates per level factor (default 12)\n"
    "  --playouts N         random playouts per candidate (default 12; move-stats: 12)\n"
    "  --offset N           first seed number of the jobs (default 0)\n"
    "  --from N, --to N     level range (default 1 and 50)\n"
    "  --levels LIST        level list such as 1-5,9\n"
    "  --seeds A-B          generate only the jobs whose seed number lies in A..B (sharding)\n"
    "  --write              move-stats stores the limits into the level files\n"
    "  --stats-playouts N   playouts of the move limits after a selection (default 12)\n"
    "  --level-dir DIR      shipped level folder (default ../../Assets/Resources/Levels)\n"
    "  --candidate-dir DIR  candidate folder (default ../../Logs/candidates)\n"
    "  --report FILE        selection report (default ../../Logs/select_report.txt)\n"
    "  --out FILE           output file of curve\n"
    "  --curve-end E        target score of level 50 for select-curve; 'third' ends the line\n"
    "                       where the third arc starts (178 at level 33); default: level 50's pool\n"
    "  --help               this text\n"
    "A command given an option it does not take stops with a usage error.\n";

}  // namespace

// Faults in the option words themselves are thrown during the first loop, before the command is
// looked up. An unknown option is thus reported ahead of an unknown command.
CommandLine CommandLine::Parse(const std::vector<std::string>& words) {
  CommandLine line;
  std::vector<std::string> plain;
  std::vector<std::string> given;  // in the order given, for the first one at fault
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    // Returns before any command is required, so --help works alone. A fault in an earlier word
    // still throws first, and a --help that follows an option waiting for its value is taken as
    // that value.
    if (word == "--help" || word == "-h") {
      line.Help = true;
      return line;
    }
    // Only a double dash marks an option, so a word such as -5 counts as a plain argument.
    if (word.rfind("--", 0) != 0) {
      plain.push_back(word);
      continue;
    }
    std::string value;
    // Splits at the first equals sign: --out=a=b gives the value a=b, and --from= gives an empty
    // value that still counts as given.
    const size_t eq = word.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      value = word.substr(eq + 1);
      word = word.substr(0, eq);
    }
    if (Contains(Flags, word)) {
      if (inlineValue) throw UsageError(word + " takes no value");
    } else if (!Contains(Valued, word)) {
      throw UsageError("unknown option " + word);
    } else if (!inlineValue) {
      if (i + 1 >= words.size()) throw UsageError(word + " needs a value");
      // Takes the next word whatever it looks like, and the extra step of i keeps it from being
      // read again as a word of its own.
      value = words[++i];
    }
    // A repeated option keeps its last value.
    line.Options[word] = value;
    given.push_back(word);
  }
  if (plain.empty()) throw UsageError("no command given");
  // The first plain word is the command and the rest are its arguments, wherever options stood
  // between them.
  line.Command = plain[0];
  line.Args.assign(plain.begin() + 1, plain.end());
  const auto& table = Commands();
  const auto command =
      std::find_if(table.begin(), table.end(), [&](const CommandSpec& c) { return c.name == line.Command; });
  if (command == table.end()) throw UsageError("unknown command " + line.Command);
  const size_t n = CountWords(command->args);
  // The count must match exactly: eval with one argument fails with "eval takes 2 arguments", and
  // verify with one fails with "verify takes 0 arguments".
  if (line.Args.size() != n) {
    throw UsageError(line.Command + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
  }
  for (const std::string& option : given) {
    if (!Contains(command->options, option)) throw UsageError(line.Command + " does not take " + option);
  }
  return line;
}

std::string CommandLine::Usage() {
  std::string text =
      "usage: levelpipe [options] COMMAND [ARGS]\n"
      "\n"
      "Commands (paths are relative to the working directory; run.sh starts from solve/pipeline/),\n"
      "each with the options it takes:\n";
  // The width of the left column: help text, its continuation lines and the option rows all start
  // after 23 characters.
  const std::string indent(23, ' ');
  for (const CommandSpec& c : Commands()) {
    std::string head = "  " + std::string(c.name) + (c.args.empty() ? "" : " " + std::string(c.args));
    // Pads the head to the column; a head too long for it still gets one space before the help
    // text.
    head.resize(std::max(head.size() + 1, indent.size()), ' ');
    std::string help(c.help);
    // Indents the continuation lines. The search resumes just after the line feed it handled, so
    // none is indented twice.
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      help.insert(at + 1, indent);
    }
    text += head + help + "\n";
    // The options in parentheses, wrapped at a hundred columns.
    std::string row;
    for (size_t i = 0; i < c.options.size(); ++i) {
      // The parentheses are joined to the first and last option so that wrapping can't separate
      // them. A single option gets both.
      const std::string word = (i == 0 ? "(" : "") + std::string(c.options[i]) + (i + 1 == c.options.size() ? ")" : "");
      // With 23 columns of indent, a row holds up to 77 characters. The check for an empty row
      // keeps an overlong word from producing a blank line before it.
      if (!row.empty() && indent.size() + row.size() + 1 + word.size() > 100) {
        text += indent + row + "\n";
        row.clear();
      }
      row += (row.empty() ? "" : " ") + word;
    }
    if (!row.empty()) text += indent + row + "\n";
  }
  return text + "\n" + OptionsHelp;
}

int32_t CommandLine::Int(const std::string& option, int32_t fallback) const {
  const auto it = Options.find(option);
  // The fallback is returned unchecked; only text that was given goes through the parser.
  return it == Options.end() ? fallback : Int(it->second, option);
}

int32_t CommandLine::Int(const std::string& text, const std::string& what) {
  try {
    return Numbers::ParseInt(text, what);
  } catch (const FormatError&) {
    // Turns the parser's FormatError into a UsageError, so callers see bad numbers as the same
    // kind of fault as other command-line mistakes.
    throw UsageError(what + " must be an integer, not '" + text + "'");
  }
}
