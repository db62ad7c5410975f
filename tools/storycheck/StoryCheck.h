#pragma once
// storycheck: loads a story script through the game's own loader and reports what a writer
// needs to know: every warning and error the loader logs, then a summary of characters,
// levels 1 to 50, chapters and riddles, interludes, choice points, farewells, and the finales
// and keepsakes some sequence of answers reaches on a first play-through.
// Check returns the exit code: 0 clean, 1 when the script has errors (or, when `complete` is
// set, when it is not yet complete enough to ship).

#include <iosfwd>
#include <string>

namespace StoryCheck {

int Check(const std::string& scriptText, bool complete, std::ostream& out);

// The command line: storycheck FILE [--complete]. Exit code 2 for bad usage or an unreadable
// file.
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace StoryCheck
