/*
 * Replays a level's stored solution without graphics and stops at the first step that breaks a
 * rule. Play lets the sand settle, then for each step checks the jar and its target, moves it,
 * ticks the round to rest and prints the result. The round holds all the state, so each step is
 * judged on the board the earlier ones left behind. Winning is tested only after the last step.
 */
#include "app/TerminalPlayer.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "core/Board.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/Round.h"

namespace {

// Bounds every wait for the sand, so a level that never comes to rest ends in an error and not in
// an endless loop.
constexpr int MaxSettleTicks = 20000;

// A jar cell shows its colour digit and, for a sealed jar, '*'; a stone is '#', a free cell '.'.
void PrintBoard(const Board& board, std::ostream& out) {
  for (int y = 0; y < board.Rows; ++y) {
    out << (y == 0 ? "  intake " : "         ");
    for (int x = 0; x < board.Cols; ++x) {
      // Cells are stored row by row. Stone is tested before the sign, and any other negative value
      // prints as free.
      const int v = board.Occ[x + y * board.Cols];
      std::string cell = " . ";
      if (v == Board::Stone) {
        cell = " # ";
      } else if (v >= 0) {
        const Piece& p = board.Get(v);
        // Every cell is three characters wide to keep the columns straight. Letters repeat after
        // 26 jars and colours show their last digit: jar 27 of colour 12 prints as "B2".
        cell = std::string(1, static_cast<char>('A' + v % 26)) + std::to_string(p.Color % 10) + (p.Frozen() ? "*" : " ");
      }
      out << cell;
    }
    out << "\n";
  }
}

void PrintJars(const Board& board, std::ostream& out) {
  for (const Piece& p : board.Pieces) {
    // Jars that are gone stay in Pieces, so they are skipped here and a jar's index stays the same
    // through the round.
    if (!p.Alive) continue;
    out << "    jar " << static_cast<char>('A' + p.Id % 26) << " (" << p.Id << ") colour " << p.Color << "  "
        << p.Fill << "/" << p.Cap;
    if (p.Frozen()) out << "  sealed " << p.Lock;
    out << "\n";
  }
}

}  // namespace

namespace TerminalPlayer {

bool Play(const LevelData& level, const Picture& picture, std::ostream& out) {
  Round round = Round::FromLevel(level, picture);
  const int total = round.Sand.Grains();
  out << "level " << level.Level << ": " << round.Board.Cols << " x " << round.Board.Rows << " board, "
      << round.Board.Pieces.size() << " jars, " << total << " grains, " << level.Solution.size()
      << " moves in the solution, limit " << level.Limit() << "\n";
  // The opening sand must be at rest first, since the solution's first move is checked against a
  // settled board.
  if (!round.Settle(MaxSettleTicks)) {
    out << "the sand never settles before the first move\n";
    return false;
  }
  PrintBoard(round.Board, out);

  int moveNumber = 0;
  for (const Step& step : level.Solution) {
    ++moveNumber;
    out << "\nmove " << moveNumber << "/" << level.Solution.size() << ": " << step.ToString() << "\n";
    // The index is checked before Get, because the step comes from level data.
    if (step.Piece < 0 || step.Piece >= static_cast<int>(round.Board.Pieces.size())) {
      out << "  no jar " << step.Piece << " on this board\n";
      return false;
    }
    Piece& jar = round.Board.Get(step.Piece);
    if (!jar.Alive) {
      out << "  jar " << step.Piece << " is gone\n";
      return false;
    }
    const auto reach = round.Board.Reachable(jar);
    // The bounds are tested apart from the reachable list because that holds flat indexes. On a
    // board 6 wide, X = 6 and Y = 0 would give index 6, which is really cell (0, 1).
    const bool inside = step.X >= 0 && step.Y >= 0 && step.X < round.Board.Cols && step.Y < round.Board.Rows;
    if (!inside || std::find(reach.begin(), reach.end(), step.X + step.Y * round.Board.Cols) == reach.end()) {
      out << "  " << step.ToString() << " is not reachable\n";
      return false;
    }
    round.Board.Move(jar, step.X, step.Y);
    int ticks = 0;
    int filled = 0;
    int thawed = 0;
    // Counts the ticks that moved something; the call that returns 0 ends the loop uncounted.
    // Filled and thawed jars are added up tick by tick for the summary line.
    while (ticks < MaxSettleTicks && round.Step() > 0) {
      ++ticks;
      filled += static_cast<int>(round.JustFilled.size());
      thawed += static_cast<int>(round.Board.JustThawed.size());
    }
    // Reaching the cap counts as never settling.
    if (ticks == MaxSettleTicks) {
      out << "  the sand never settled\n";
      return false;
    }
    PrintBoard(round.Board, out);
    PrintJars(round.Board, out);
    out << "  " << ticks << " ticks, " << filled << " jar" << (filled == 1 ? "" : "s") << " filled";
    if (thawed > 0) out << ", " << thawed << " seal" << (thawed == 1 ? "" : "s") << " melted";
    out << ", grains left " << round.Sand.Grains() << " of " << total << "\n";
  }
  if (round.Won()) {
    out << "\nthe portrait is restored: level " << level.Level << " cleared in " << moveNumber << " moves\n";
    return true;
  }
  out << "\nthe solution ends with " << round.Sand.Grains() << " grains left\n";
  return false;
}

}  // namespace TerminalPlayer
