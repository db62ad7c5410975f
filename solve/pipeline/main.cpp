// levelpipe: the command-line front of the level pipeline. Subcommands are the pipeline's entry
// points; options carry their arguments. Exit status: 2 for a usage error, otherwise 0 when the
// entry point reported no problem and 1 when it did (or a run failed with an error).
#include <algorithm>
#include <cmath>
#include <tuple>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Numbers.h"
#include "solve/pipeline/Sim.h"

namespace {

const char* const Usage =
    "usage: levelpipe [options] COMMAND [ARGS]\n"
    "\n"
    "Commands (paths are relative to the working directory; run.sh starts from solve/pipeline/):\n"
    "  generate             make and evaluate candidates into the candidate folder\n"
    "                       (--levels, --seeds, --candidates, --playouts, --offset)\n"
    "  bake                 generate for --from..--to (skipped with --candidates 0),\n"
    "                       then select-curve over all 50 levels\n"
    "  bake-levels SPEC     for levels like 3-7,12: move stale candidates aside, generate,\n"
    "                       select-curve for those levels\n"
    "  select-curve         pick one candidate per level along the curve (--levels),\n"
    "                       write level files and the report, then move limits\n"
    "  select-third         re-pick levels 34-50 along a rising curve with optional spikes\n"
    "  move-stats           move limits from random play (--playouts, --from, --to, --write)\n"
    "  verify               check all 50 level files; ends with VERIFY OK or VERIFY FAILED n\n"
    "  selftest             run the self-checks\n"
    "  eval LEVEL SEED      make one level and report solve, greedy and evaluation\n"
    "  debug LEVEL SEED     make one level and show where greedy play ends\n"
    "  probe                greedy play under other sand rules (changes shared settings)\n"
    "  probe2 LEVELS N      evaluate seeds 1..N for each level (PROBE_FROZEN, PROBE_INVERT,\n"
    "                       PROBE_STONES override the level spec)\n"
    "  show LEVEL           draw a shipped level and replay its solution move by move\n"
    "  curve --out FILE     draw the shipped levels' difficulty curve as a PNG chart\n"
    "  pictures             write a synthetic picture for every level without a picture file\n"
    "\n"
    "Options:\n"
    "  --workers N          worker threads (default: one per processor core)\n"
    "  --candidates N       candidates per level factor (default 12)\n"
    "  --playouts N         random playouts per candidate (default 12; move-stats: 12)\n"
    "  --offset N           first seed number of the jobs (default 0)\n"
    "  --from N, --to N     level range (default 1 and 50)\n"
    "  --levels LIST        level list such as 1-5,9 (generate, select-curve)\n"
    "  --seeds A-B          generate only the jobs whose seed number lies in A..B (sharding)\n"
    "  --write              move-stats stores the limits into the level files\n"
    "  --stats-playouts N   playouts of the move limits after a selection (default 12)\n"
    "  --level-dir DIR      shipped level folder (default ../../Assets/Resources/Levels)\n"
    "  --candidate-dir DIR  candidate folder (default ../../Logs/candidates)\n"
    "  --report FILE        selection report (default ../../Logs/select_report.txt)\n"
    "  --out FILE           output file of curve\n"
    "  --curve-end E        target score of level 50 for select-curve; 'third' ends the line\n"
    "                       where the third arc starts (178 at level 33); default: level 50's pool\n"
    "  --help               this text\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int32_t Int(const std::string& text, const std::string& what) {
  try {
    return Numbers::ParseInt(text, what);
  } catch (const FormatError&) {
    throw UsageError(what + " must be an integer, not '" + text + "'");
  }
}

std::pair<int32_t, int32_t> Range(const std::string& text) {
  const size_t dash = text.find('-', 1);
  if (dash == std::string::npos) {
    const int32_t v = Int(text, "--seeds");
    return {v, v};
  }
  const int32_t a = Int(text.substr(0, dash), "--seeds"), b = Int(text.substr(dash + 1), "--seeds");
  if (b < a) throw UsageError("--seeds range " + text + " is empty");
  return {a, b};
}

int Run(int argc, char** argv) {
  static const std::vector<std::string> valued{"--workers", "--candidates", "--playouts", "--offset", "--from",
                                               "--to", "--levels", "--seeds", "--stats-playouts", "--level-dir",
                                               "--candidate-dir", "--report", "--out", "--curve-end"};
  std::map<std::string, std::string> options;
  bool write = false;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << Usage;
      return 0;
    }
    if (arg == "--write") {
      write = true;
      continue;
    }
    if (arg.rfind("--", 0) == 0) {
      std::string value;
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
      if (std::find(valued.begin(), valued.end(), arg) == valued.end()) throw UsageError("unknown option " + arg);
      if (eq == std::string::npos) {
        if (i + 1 >= argc) throw UsageError(arg + " needs a value");
        value = argv[++i];
      }
      options[arg] = value;
      continue;
    }
    words.push_back(arg);
  }
  if (words.empty()) throw UsageError("no command given");
  auto opt = [&](const std::string& name, int32_t fallback) {
    auto it = options.find(name);
    return it == options.end() ? fallback : Int(it->second, name);
  };
  auto args = [&](size_t n) {
    if (words.size() != n + 1) {
      throw UsageError(words[0] + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
    }
  };
  auto nonNegative = [](int32_t v, const char* name) {
    if (v < 0) throw UsageError(std::string(name) + " must not be negative");
    return v;
  };

  if (options.count("--level-dir")) Sim::LevelDir = options["--level-dir"];
  if (options.count("--candidate-dir")) Sim::CandidateDir = options["--candidate-dir"];
  if (options.count("--report")) Sim::ReportFile = options["--report"];
  Sim::Workers = nonNegative(opt("--workers", 0), "--workers");
  Sim::StatsPlayouts = nonNegative(opt("--stats-playouts", Sim::StatsPlayouts), "--stats-playouts");
  const int32_t candidates = nonNegative(opt("--candidates", 12), "--candidates");
  const int32_t offset = opt("--offset", 0);
  const int32_t from = opt("--from", 1), to = opt("--to", 50);
  if (options.count("--seeds")) std::tie(Sim::SeedFirst, Sim::SeedLast) = Range(options["--seeds"]);
  if (options.count("--curve-end")) {
    const std::string& end = options["--curve-end"];
    if (end == "third") {
      Sim::CurveMeetsThird = true;
    } else {
      size_t used = 0;
      double value = 0;
      try {
        value = std::stod(end, &used);
      } catch (const std::exception&) {
      }
      if (used != end.size() || !std::isfinite(value) || value <= 0) {
        throw UsageError("--curve-end must be 'third' or a positive score, not '" + end + "'");
      }
      Sim::CurveEnd = value;
    }
  }
  std::vector<int32_t> levels;
  if (options.count("--levels")) {
    levels = Sim::ParseLevels(options["--levels"]);
    if (levels.empty()) throw UsageError("no levels in --levels " + options["--levels"]);
  } else {
    for (int32_t l = std::max(1, from); l <= std::min(50, to); ++l) levels.push_back(l);
  }

  const std::string& command = words[0];
  int32_t problems = 0;
  if (command == "generate") {
    args(0);
    problems = Sim::Generate(Sim::LoadPictures(), levels, candidates,
                             nonNegative(opt("--playouts", 12), "--playouts"), offset);
  } else if (command == "bake") {
    args(0);
    problems = Sim::Bake(candidates, nonNegative(opt("--playouts", 12), "--playouts"), from, to, offset);
  } else if (command == "bake-levels") {
    args(1);
    problems = Sim::BakeLevels(words[1], candidates, nonNegative(opt("--playouts", 12), "--playouts"), offset);
  } else if (command == "select-curve") {
    args(0);
    problems = Sim::SelectCurve(levels);
  } else if (command == "select-third") {
    args(0);
    problems = Sim::SelectThird();
  } else if (command == "move-stats") {
    args(0);
    problems = Sim::MoveStats(nonNegative(opt("--playouts", 12), "--playouts"), from, to, write);
  } else if (command == "verify") {
    args(0);
    problems = Sim::VerifyAll();
  } else if (command == "selftest") {
    args(0);
    const std::string failed = Sim::SelfTest();
    Sim::Print(failed.empty() ? "selftest: all checks passed" : "selftest FAILED:\n" + failed.substr(0, failed.size() - 1));
    problems = failed.empty() ? 0 : 1;
  } else if (command == "eval" || command == "debug") {
    args(2);
    const int32_t level = Int(words[1], "LEVEL"), seed = Int(words[2], "SEED");
    if (level < 1 || level > 50) throw UsageError("LEVEL must lie in 1..50");
    if (command == "eval") Sim::Eval(level, seed);
    else Sim::Debug(level, seed);
  } else if (command == "probe") {
    args(0);
    Sim::Probe();
  } else if (command == "probe2") {
    args(2);
    if (Sim::ParseLevels(words[1]).empty()) throw UsageError("no levels in " + words[1]);
    Sim::Probe2(words[1], nonNegative(Int(words[2], "N"), "N"));
  } else if (command == "show") {
    args(1);
    const int32_t level = Int(words[1], "LEVEL");
    if (level < 1 || level > 50) throw UsageError("LEVEL must lie in 1..50");
    problems = Sim::ShowLevel(level);
  } else if (command == "curve") {
    args(0);
    if (!options.count("--out")) throw UsageError("curve needs --out FILE.png");
    problems = Sim::Curve(options["--out"]);
  } else if (command == "pictures") {
    args(0);
    Sim::WriteMissingPictures();
  } else {
    throw UsageError("unknown command " + command);
  }
  return problems > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "levelpipe: " << e.what() << "\n(levelpipe --help lists the commands and options)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "levelpipe: error: " << e.what() << "\n";
    return 1;
  }
}
