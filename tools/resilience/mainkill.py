#!/usr/bin/env python3
"""A broken main save, then a kill: before every start the save's main file is overwritten with
garbage (the backup holds the save before it), the bot plays, and the game is killed with
SIGKILL at a random moment around its first saves, which are the ones that meet the broken main
file. After every kill the files must still give a save, read as the game reads them (main,
else backup, else a temporary file written to the end), that holds at least the progress the
backup held before the start and every win that start printed as saved.

Usage: mainkill.py --game BIN [--kills N] [--seed S] [--work DIR] [--slow K]
Prints one line per kill and "MAINKILL OK" or "MAINKILL FAILED <n>" last; exit status 0 or 1.
"""

import argparse
import os
import random
import sys
import time

import common
import corrupt

# Seconds after the save was loaded within which the kill comes: the bot's first win, whose save
# is the first to meet the broken main file, comes about two seconds in, so kills fall before,
# around and after it. (Every single step of that save is killed in the save's own tests.)
WINDOW = 3.0


def loadable(data):
    """(state, which) of the save the game's loader takes, or (None, None)."""
    for which in (common.SAVE, common.SAVE + ".bak", common.SAVE + ".tmp"):
        tree, _ = common.read_json(os.path.join(data, which))
        if tree is not None:
            return common.save_state(tree), which
    return None, None


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--game", required=True)
    p.add_argument("--kills", type=int, default=20)
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--work", default=None)
    p.add_argument("--slow", type=float, default=1.0, help="stretch every time window (sanitizer builds)")
    a = p.parse_args()
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    work = a.work or common.fresh_dir("/tmp", f"mj-mainkill-{os.getpid()}")
    os.makedirs(work, exist_ok=True)
    print(f"mainkill: work in {work}, seed {seed}", flush=True)
    game = os.path.abspath(a.game)
    fail = common.Failures("mainkill")
    root = common.assets_copy(work, "assets")
    data = common.fresh_dir(work, "data")
    logs = common.fresh_dir(work, "logs")
    corrupt.saves(backup=corrupt.BACKUP)(data, root)

    for i in range(a.kills):
        label = f"kill {i + 1}"
        corrupt.put(os.path.join(data, common.SAVE), corrupt.GARBAGE)
        before, _ = loadable(data)
        if not fail.check(before is not None, f"{label}: nothing loadable before the start"):
            break
        run = common.Run(game, root, data, ["--drill", "play"], os.path.join(logs, f"run{i + 1:03}.log"))
        while not run.drill("loaded") and run.elapsed() < 30 * a.slow and run.proc.poll() is None:
            time.sleep(0.005)
        at = run.elapsed() + rng.uniform(0, WINDOW) * a.slow
        while run.elapsed() < at and run.proc.poll() is None:
            time.sleep(0.002)
        code = run.kill()
        report = common.crash_report(run.stderr())
        fail.check(report is None, f"{label}: crash report: {report}")
        fail.check(code == -9, f"{label}: ended with status {code} before the kill")
        loaded = run.drill("loaded")
        if fail.check(len(loaded) == 1, f"{label}: no \"DRILL loaded\" line"):
            state = common.parse_state(loaded[0])
            fail.check(state.get("level", 0) >= before["level"],
                       f"{label}: loaded level {state.get('level')}, the backup held {before['level']}")
        # The level the last win of this start unlocked, printed only once its save was written.
        won = max([common.parse_state(l).get("level", 0) for l in run.drill("granted level")] + [before["level"]])
        after, which = loadable(data)
        if fail.check(after is not None, f"{label}: no loadable save left by the kill"):
            fail.check(after["level"] >= won, f"{label}: the {which} holds level {after['level']}, below {won}")
        print(f"  {label}: killed {at:.2f} s in, {len(run.drill('granted'))} wins saved, "
              f"save {which or 'none'} at level {after['level'] if after else '-'}", flush=True)
        if after and after["level"] > 40:  # start over well before the end of the game
            corrupt.saves(backup=corrupt.BACKUP)(data, root)
    print("MAINKILL OK" if not fail.lines else f"MAINKILL FAILED {len(fail.lines)}", flush=True)
    return 0 if not fail.lines else 1


if __name__ == "__main__":
    sys.exit(main())
