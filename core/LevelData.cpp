/*
 * Converts a level between its line-based text and a LevelData, and answers questions about its
 * limit and metrics. Parse splits the text into key and value lines and hands jars to ParsePiece,
 * which rejects malformed or out-of-range values with a FormatError. Serialize writes the same
 * keys back, so a change to one side needs the matching change to the other. Metrics stay a plain
 * string until Metric looks a key up.
 */
#include "core/LevelData.h"

#include <cmath>

#include "core/Balance.h"
#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Text.h"

namespace {

using Text::Tokens;

// Bounds that keep all later arithmetic on a level in range; no real level comes near them. A
// jar's anchor and offsets lie within the largest board, a board holds at most one jar per cell,
// a capacity is positive and at most the whole heap of sand, and a seal cannot outlast the
// other jars.
constexpr int32_t MaxJars = Balance::Cols * Balance::MaxRows;
constexpr int32_t MaxCap = Balance::SandW * Balance::SandH;

// Both bounds are inclusive, and `what` names the value in the error message.
int32_t ParseWithin(std::string_view text, const std::string& what, int32_t low, int32_t high) {
  const int32_t v = Numbers::ParseInt(text, what);
  if (v < low || v > high) {
    throw FormatError(what + " " + std::to_string(v) + " lies outside " + std::to_string(low) + ".." +
                      std::to_string(high));
  }
  return v;
}

// Reads for example "2 1 0 12 0,0;1,0 F3": colour 2, anchor (1, 0), capacity 12, two cells side by
// side and a seal of 3. The seal is optional.
Piece ParsePiece(std::string_view value) {
  const auto t = Tokens(value, ' ');
  if (t.size() < 5) {
    throw FormatError("piece needs colour, x, y, capacity and cells: '" + std::string(value) + "'");
  }
  Piece p;
  p.Color = Numbers::ParseInt(t[0], "piece colour");
  p.X = ParseWithin(t[1], "piece x", 0, Balance::Cols - 1);
  p.Y = ParseWithin(t[2], "piece y", 0, Balance::MaxRows - 1);
  p.Cap = ParseWithin(t[3], "piece capacity", 1, MaxCap);
  std::vector<int32_t> dx, dy;
  for (std::string_view cell : Tokens(t[4], ';')) {
    const size_t comma = cell.find(',');
    if (comma == std::string_view::npos) throw FormatError("piece cell is not dx,dy: '" + std::string(cell) + "'");
    dx.push_back(Numbers::ParseInt(cell.substr(0, comma), "piece cell dx"));
    dy.push_back(Numbers::ParseInt(cell.substr(comma + 1), "piece cell dy"));
    if (dx.back() < 0 || dy.back() < 0) {
      throw FormatError("piece cell offsets must be 0 or more: '" + std::string(cell) + "'");
    }
    // Checks the offset alone, not anchor plus offset. A jar at x = 5 with dx = 1 passes here and
    // is refused by Board::Add.
    if (dx.back() >= Balance::Cols || dy.back() >= Balance::MaxRows) {
      throw FormatError("piece cell '" + std::string(cell) + "' lies outside the " + std::to_string(Balance::Cols) +
                        " x " + std::to_string(Balance::MaxRows) + " board");
    }
  }
  p.SetShape(std::move(dx), std::move(dy));
  // At most 41, the number of other jars on a full board of 42. Without the F token, Lock keeps
  // its default.
  if (t.size() > 5 && t[5].front() == 'F') p.Lock = ParseWithin(t[5].substr(1), "piece seal", 0, MaxJars - 1);
  return p;
}

}  // namespace

// Lines may come in any order and unknown keys are skipped. A repeated level, picture, rows, limit
// or metrics line replaces the earlier value, while stones, piece and solution lines add to what
// is there.
LevelData LevelData::Parse(std::string_view raw) {
  // The views below point into this local string, so whatever is kept in the result has to be
  // copied out of it.
  const std::string text = Text::WithoutCarriageReturns(raw);
  LevelData d;
  size_t start = 0;
  // A last line without a newline sets start to size + 1, which ends the loop. After a closing
  // newline one empty line is read and skipped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Text::Trim(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    // A key alone, such as "stones" with none listed, needs this test: npos + 1 wraps to 0 and
    // would return the key as its own value.
    const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "level") {
      d.Level = Numbers::ParseInt(value, "level");
    } else if (key == "picture") {
      d.PictureName = std::string(value);
    } else if (key == "rows") {
      d.Rows = Numbers::ParseInt(value, "rows");
    } else if (key == "limit") {
      d.MoveLimit = Numbers::ParseInt(value, "limit");
    } else if (key == "stones") {
      for (std::string_view t : Tokens(value, ' ')) d.Stones.push_back(Numbers::ParseInt(t, "stone"));
    } else if (key == "piece") {
      // Tested before parsing, so the 43rd jar is refused whatever its line says.
      if (d.Pieces.size() == MaxJars) {
        throw FormatError("more than " + std::to_string(MaxJars) + " jars: a board of " +
                          std::to_string(Balance::Cols) + " x " + std::to_string(Balance::MaxRows) + " holds no more");
      }
      d.Pieces.push_back(ParsePiece(value));
    } else if (key == "solution") {
      for (std::string_view t : Tokens(value, ' ')) d.Solution.push_back(Step::Parse(t));
    } else if (key == "metrics") {
      d.Metrics = std::string(value);
    }
  }
  return d;
}

// Jars, stones and steps are written in list order, each with the separators Parse splits on.
std::string LevelData::Serialize() const {
  std::string out;
  out += "level " + std::to_string(Level) + "\n";
  out += "picture " + PictureName + "\n";
  out += "rows " + std::to_string(Rows) + "\n";
  out += "stones";
  for (int32_t s : Stones) out += " " + std::to_string(s);
  out += "\n";
  for (const Piece& p : Pieces) {
    out += "piece " + std::to_string(p.Color) + " " + std::to_string(p.X) + " " + std::to_string(p.Y) + " " +
           std::to_string(p.Cap) + " ";
    for (int32_t i = 0; i < p.Size(); ++i) {
      if (i > 0) out += ";";
      out += std::to_string(p.Dx()[i]) + "," + std::to_string(p.Dy()[i]);
    }
    // Written only for sealed jars, as the sixth token that ParsePiece looks for.
    if (p.Lock > 0) out += " F" + std::to_string(p.Lock);
    out += "\n";
  }
  // Leaving the line out keeps "no stored limit" distinct, so Limit still uses the formula after a
  // reload.
  if (MoveLimit > 0) out += "limit " + std::to_string(MoveLimit) + "\n";
  out += "solution";
  for (const Step& s : Solution) out += " " + s.ToString();
  out += "\n";
  out += "metrics " + Metrics + "\n";
  return out;
}

// A stored limit wins. Otherwise the formula without playouts applies: level 1 with 10 solution
// steps gives 18.
int32_t LevelData::Limit() const {
  return MoveLimit > 0 ? MoveLimit : Balance::MoveLimit(Level, static_cast<int32_t>(Solution.size()));
}

std::string LevelData::F(double value) { return Numbers::Short(value); }

// The first matching token decides. A missing key gives 0, which the caller cannot tell from a
// stored 0.
double LevelData::Metric(std::string_view metrics, std::string_view key) {
  for (std::string_view token : Tokens(metrics, ' ')) {
    // The length test comes first so that token[key.size()] exists. Requiring '=' right there
    // stops a key from matching a longer name that begins with it.
    if (token.size() <= key.size() || token.substr(0, key.size()) != key || token[key.size()] != '=') continue;
    const std::string_view number = token.substr(key.size() + 1);
    double value = 0;
    const auto [end, error] = Numbers::FromChars(number.data(), number.data() + number.size(), value);
    // The number must fill the whole token, so "12ms" is an error and not 12. Infinity and NaN are
    // refused as well.
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
      throw FormatError("metric " + std::string(key) + " is not a number: '" + std::string(number) + "'");
    }
    return value;
  }
  return 0;
}
