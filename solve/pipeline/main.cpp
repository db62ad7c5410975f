// levelpipe: the command-line front of the level pipeline. Subcommands are the pipeline's entry
// points; options carry their arguments, and each command takes only the options its table
// entry names (CommandLine). Exit status: 2 for a usage error, otherwise 0 when the
// entry point reported no problem and 1 when it did (or a run failed with an error).
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "solve/pipeline/CommandLine.h"
#include "solve/pipeline/Sim.h"

namespace {

// Reads one seed or an inclusive range. The search for the dash starts at index 1, so a leading
// minus stays a sign: "-5" gives {-5, -5}, "3-9" gives {3, 9} and "-5--2" gives {-5, -2}.
std::pair<int32_t, int32_t> Range(const std::string& text) {
  const size_t dash = text.find('-', 1);
  if (dash == std::string::npos) {
    const int32_t v = CommandLine::Int(text, "--seeds");
    return {v, v};
  }
  const int32_t a = CommandLine::Int(text.substr(0, dash), "--seeds");
  const int32_t b = CommandLine::Int(text.substr(dash + 1), "--seeds");
  if (b < a) throw UsageError("--seeds range " + text + " is empty");
  return {a, b};
}

// Copies the options into Sim's shared settings first and dispatches the command afterwards, so
// settings must be stored above the command chain. Bad usage leaves as a UsageError, which main
// turns into status 2.
int Run(int argc, char** argv) {
  const CommandLine line = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  if (line.Help) {
    std::cout << CommandLine::Usage();
    return 0;
  }
  const std::map<std::string, std::string>& options = line.Options;
  // Hands the value back so that a check can wrap the parse in one expression; zero passes.
  auto nonNegative = [](int32_t v, const char* name) {
    if (v < 0) throw UsageError(std::string(name) + " must not be negative");
    return v;
  };

  if (options.count("--level-dir")) Sim::LevelDir = options.at("--level-dir");
  if (options.count("--candidate-dir")) Sim::CandidateDir = options.at("--candidate-dir");
  if (options.count("--report")) Sim::ReportFile = options.at("--report");
  Sim::Workers = nonNegative(line.Int("--workers", 0), "--workers");
  // The current value serves as the default, so leaving the option out changes nothing.
  Sim::StatsPlayouts = nonNegative(line.Int("--stats-playouts", Sim::StatsPlayouts), "--stats-playouts");
  const int32_t candidates = nonNegative(line.Int("--candidates", 12), "--candidates");
  const int32_t offset = line.Int("--offset", 0);
  const int32_t from = line.Int("--from", 1), to = line.Int("--to", 50);
  if (options.count("--seeds")) std::tie(Sim::SeedFirst, Sim::SeedLast) = Range(options.at("--seeds"));
  if (options.count("--curve-end")) {
    const std::string& end = options.at("--curve-end");
    if (end == "third") {
      Sim::CurveMeetsThird = true;
    } else {
      // stod accepts trailing text, so the count of characters used must match the whole string:
      // "80x" parses as 80 but uses 2 of 3 characters. If stod throws, used and value stay 0 and
      // the test below rejects the input, even an empty one. isfinite keeps out "inf" and "nan".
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
  // An explicit --levels list wins over --from and --to. Otherwise the range is clipped to 1..50:
  // from -3 to 4 gives levels 1 to 4. Only this list is clipped; bake and move-stats receive from
  // and to as given.
  std::vector<int32_t> levels;
  if (options.count("--levels")) {
    levels = Sim::ParseLevels(options.at("--levels"));
    if (levels.empty()) throw UsageError("no levels in --levels " + options.at("--levels"));
  } else {
    for (int32_t l = std::max(1, from); l <= std::min(50, to); ++l) levels.push_back(l);
  }

  const std::string& command = line.Command;
  int32_t problems = 0;
  if (command == "generate") {
    problems = Sim::Generate(Sim::LoadPictures(), levels, candidates,
                             nonNegative(line.Int("--playouts", 12), "--playouts"), offset);
  } else if (command == "bake") {
    problems = Sim::Bake(candidates, nonNegative(line.Int("--playouts", 12), "--playouts"), from, to, offset);
  } else if (command == "bake-levels") {
    problems = Sim::BakeLevels(line.Args[0], candidates, nonNegative(line.Int("--playouts", 12), "--playouts"), offset);
  } else if (command == "select-curve") {
    problems = Sim::SelectCurve(levels);
  } else if (command == "select-third") {
    problems = Sim::SelectThird();
  } else if (command == "move-stats") {
    problems = Sim::MoveStats(nonNegative(line.Int("--playouts", 12), "--playouts"), from, to, line.Has("--write"));
  } else if (command == "verify") {
    problems = Sim::VerifyAll();
  } else if (command == "selftest") {
    const std::string failed = Sim::SelfTest();
    // Drops the last character of the failure text. This branch runs only when the text is not
    // empty, so size() - 1 cannot wrap around.
    Sim::Print(failed.empty() ? "selftest: all checks passed" : "selftest FAILED:\n" + failed.substr(0, failed.size() - 1));
    problems = failed.empty() ? 0 : 1;
  } else if (command == "eval" || command == "debug") {
    // Neither command reports a problem count, so the status stays 0 unless one of them throws.
    const int32_t level = CommandLine::Int(line.Args[0], "LEVEL"), seed = CommandLine::Int(line.Args[1], "SEED");
    if (level < 1 || level > 50) throw UsageError("LEVEL must lie in 1..50");
    if (command == "eval") Sim::Eval(level, seed);
    else Sim::Debug(level, seed);
  } else if (command == "probe") {
    Sim::Probe();
  } else if (command == "probe2") {
    // Parsed here only to reject an empty selection up front; Probe2 receives the original text.
    if (Sim::ParseLevels(line.Args[0]).empty()) throw UsageError("no levels in " + line.Args[0]);
    Sim::Probe2(line.Args[0], nonNegative(CommandLine::Int(line.Args[1], "N"), "N"));
  } else if (command == "show") {
    const int32_t level = CommandLine::Int(line.Args[0], "LEVEL");
    if (level < 1 || level > 50) throw UsageError("LEVEL must lie in 1..50");
    problems = Sim::ShowLevel(level);
  } else if (command == "curve") {
    if (!options.count("--out")) throw UsageError("curve needs --out FILE.png");
    problems = Sim::Curve(options.at("--out"));
  } else if (command == "pictures") {
    Sim::WriteMissingPictures();
  }
  // Commands may return a count, and 7 problems still exit with 1. A raw count could be mistaken
  // for the usage status 2, or be cut to zero by the system at 256.
  return problems > 0 ? 1 : 0;
}

}  // namespace

// The UsageError handler stands before the general one so that bad usage gets status 2 and the
// hint about --help.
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
