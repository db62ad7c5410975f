// Feeds arbitrary text to both file readers. Whatever parses must serialise to text that parses
// back to the same serialisation; a parsed level is then verified against a small picture and
// played a few ticks over it, through every one of its steps. Only the model's documented
// errors may escape.

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Errors.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/Round.h"
#include "solve/LevelGen.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const Picture& SmallPicture() {
  static const Picture picture = Picture::Parse(
      "12 4 3\n112233 445566 778899\n000120000300\n011220003300\n112233123311\n333222111123\n");
  return picture;
}

void Play(const LevelData& level) {
  const Picture& picture = SmallPicture();
  try {
    LevelGen::Verify(level, picture);
    Round r = Round::FromLevel(level, picture);
    for (const Step& s : level.Solution) {
      if (s.Piece < 0 || s.Piece >= static_cast<int32_t>(r.Board.Pieces.size())) continue;
      // A step off the board is skipped before its cell index is formed: far-off coordinates
      // would overflow it.
      if (s.X < 0 || s.X >= r.Board.Cols || s.Y < 0 || s.Y >= r.Board.Rows) continue;
      const int32_t target = s.X + s.Y * r.Board.Cols;
      Piece& p = r.Board.Get(s.Piece);
      for (int32_t at : r.Board.Reachable(p)) {
        if (at == target) {
          r.WouldDrain(p, s.X, s.Y);
          r.Board.Move(p, s.X, s.Y);
          break;
        }
      }
      r.Settle(50);
      r.Hash();
    }
    r.ColorDebt(9);
  } catch (const IndexError&) {
  } catch (const std::invalid_argument&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const Picture p = Picture::Parse(text);
    const std::string once = p.Serialize();
    Check(Picture::Parse(once).Serialize() == once);
    p.ColorCounts();
  } catch (const FormatError&) {
  }
  try {
    const LevelData d = LevelData::Parse(text);
    const std::string once = d.Serialize();
    Check(LevelData::Parse(once).Serialize() == once);
    d.Limit();
    LevelData::Metric(d.Metrics, "score");
    if (d.Rows >= 0 && d.Rows <= 12 && d.Pieces.size() <= 40) Play(d);
  } catch (const FormatError&) {
  }
  return 0;
}
