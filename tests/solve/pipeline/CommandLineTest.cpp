/*
 * Checks how CommandLine::Parse splits a list of words into a command, its arguments and its
 * options, and which lists it refuses. Refusals are compared as text: a helper turns the thrown
 * UsageError into its message, and a table pairs each word list with the exact message. Accepted
 * lines are read back through the parsed object's fields and lookups.
 */
#include "solve/pipeline/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Gives "(accepted)" when nothing is thrown, so a line wrongly let through shows up as a plain
// string mismatch.
std::string UsageErrorOf(const std::vector<std::string>& words) {
  try {
    CommandLine::Parse(words);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "(accepted)";
}

// An option the command would ignore must stop it: move-stats works on --from..--to, so with
// --levels 3 it would rewrite every level file.
TEST(CommandLine, OptionsACommandDoesNotTakeAreUsageErrorsNamingThem) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // In the --seeds row the option stands before the command, so whether it fits can only be judged
  // once the command is known.
  const Case cases[] = {
      {{"move-stats", "--levels", "3", "--write"}, "move-stats does not take --levels"},
      {{"--seeds=0-9", "select-curve"}, "select-curve does not take --seeds"},
      {{"verify", "--write"}, "verify does not take --write"},
      {{"selftest", "--level-dir", "x"}, "selftest does not take --level-dir"},
      {{"select-third", "--workers", "2"}, "select-third does not take --workers"},
      {{"--frobnicate", "verify"}, "unknown option --frobnicate"},
      {{"move-stats", "--write=1"}, "--write takes no value"},
      {{"verify", "--level-dir"}, "--level-dir needs a value"},
      {{"eval", "3"}, "eval takes 2 arguments"},
      {{"verify", "extra"}, "verify takes 0 arguments"},
      {{"bogus"}, "unknown command bogus"},
      {{}, "no command given"},
  };
  for (const Case& c : cases) EXPECT_EQ(UsageErrorOf(c.words), c.error) << c.words.size();
}

TEST(CommandLine, ReadsTheOptionsACommandTakes) {
  // Both spellings, --name=value and --name value, must work on either side of the command and
  // land in the same map, keyed with their dashes.
  const CommandLine line = CommandLine::Parse({"--levels=3-4", "select-curve", "--workers", "2", "--curve-end", "third"});
  EXPECT_EQ(line.Command, "select-curve");
  EXPECT_TRUE(line.Args.empty());
  EXPECT_EQ(line.Options, (std::map<std::string, std::string>{{"--levels", "3-4"}, {"--workers", "2"}, {"--curve-end", "third"}}));
  EXPECT_EQ(line.Int("--workers", 0), 2);
  // --offset was not given, so the second argument comes back.
  EXPECT_EQ(line.Int("--offset", 7), 7);
  EXPECT_THROW(CommandLine::Parse({"--workers", "x", "verify"}), UsageError);

  const CommandLine moves = CommandLine::Parse({"move-stats", "--from", "3", "--to", "3", "--write"});
  EXPECT_TRUE(moves.Has("--write"));
  EXPECT_EQ(moves.Int("--from", 1), 3);
  // --help wins over the unknown option after it, which would otherwise throw.
  EXPECT_TRUE(CommandLine::Parse({"verify", "--help", "--bogus"}).Help);
}

}  // namespace
