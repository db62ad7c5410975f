#pragma once
// Plays a level's stored solution in the terminal: every move goes through Board::Move after
// checking it against Board::Reachable, then the sand is ticked until it settles. Prints the
// board and the grains left after each move. A stand-in for the game screen until it exists.

#include <iosfwd>

class LevelData;
class Picture;

namespace TerminalPlayer {

// Returns true when the solution clears the level; reports problems on `out`.
bool Play(const LevelData& level, const Picture& picture, std::ostream& out);

}  // namespace TerminalPlayer
