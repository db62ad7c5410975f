#pragma once
// A macro move played out from a position: the jars of its path moved, then the sand ticked
// only until the grains drained and the jars completed are final, which is all a ranking reads.
// After ticks on from there to the settled position: exactly the Round that Solver::Apply gives,
// within the same tick limit. Most simulated moves are ranked and never played on, and the
// long fall that follows the last drain is most of a settle.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Round.h"
#include "core/Step.h"

class Settling {
 public:
  Settling(const Round& s, const std::vector<Step>& path, int32_t maxTicks);

  // Against s: grains that left the sand, jars that left the board.
  int32_t Drained() const { return drained; }
  int32_t Completed() const { return completed; }
  // The settled position; the first call finishes the settle.
  std::shared_ptr<const Round> After();

  // Whether no jar docked in r can ever take sand again while only the sand falls. A fall moves
  // a grain one row down and at most one column aside into an empty cell, so an empty cell only
  // ever moves up, at most one column aside per row. A docked jar's reach (the lowest Suction
  // rows of its strip) that holds no empty cell and no grain of its colour, with no empty cell in
  // those rows within Suction - 1 columns either side, therefore keeps its grains; with no sweep
  // due either, nothing drains again, and with no drain the sweep never comes due.
  static bool DrainsAreOver(const Round& r);

 private:
  std::shared_ptr<Round> round;
  int32_t ticksLeft;
  bool settled = false;
  int32_t drained = 0;
  int32_t completed = 0;
};
