#!/usr/bin/env python3
"""Makes one SDK call at a time fail in the native layer (the stand-in's "throw" switch, in the
configuration of a private Assets copy) while the real game, headless, does what reaches that call: a level win,
a purchase, a gift code, a focus loss and return, a log-out, a quit. Each run must end by itself
with status 0 (no "terminate called", no sanitizer report), log the call's failure, show the
service's toast where it has one, and grant nothing twice; then a clean start on the same data
folder must load exactly what the switched run ended with (nothing lost) and bring no key again.

Usage: throws.py --game BIN [--only NAME,...] [--work DIR] [--slow K] [--jobs N] [--list]
Prints one line per case and "THROWS OK" or "THROWS FAILED <n>" last; exit status 0 or 1.
"""

import argparse
import concurrent.futures
import os
import sys

import common


def throw(*calls, extra=None):
    switches = {call: {"throw": True} for call in calls}
    switches.update(extra or {})
    return switches


# name: (switches, drill arguments, the failing call's log line, the toast "key text" or None)
CASES = {
    "markCloudDirty-level-win": (throw("markCloudDirty"), ["play", "--drill-count", "1"],
                                 "[Cloud] markCloudDirty failed in the SDK", None),
    "saveCloudNow-purchase": (throw("saveCloudNow"), ["purchase", "--drill-count", "1"],
                              "[Cloud] saveCloudNow failed in the SDK", "purchase Payment successful"),
    "saveCloudNow-gift-code": (throw("saveCloudNow"), ["giftcode", "--drill-count", "1"],
                               "[Cloud] saveCloudNow failed in the SDK", "redeem Redeemed successfully"),
    "redeemCode-claim": (throw("redeemCode"), ["giftcode", "--drill-seconds", "4"],
                         "[Redeem] redeemCode failed in the SDK", "redeem Redeem failed. Please try again later"),
    "canUsePayments-buy": (throw("canUsePayments"), ["purchase", "--drill-seconds", "3"],
                           "[Purchase] canUsePayments failed in the SDK", None),
    "onHostPause-focus-loss": (throw("onHostPause"), ["focus", "--drill-count", "2"],
                               "[Boot] onHostPause failed in the SDK", None),
    "onHostResume-focus-return": (throw("onHostResume"), ["focus", "--drill-count", "2"],
                                  "[Boot] onHostResume failed in the SDK", None),
    "onHostStop-quit": (throw("onHostStop"), ["idle", "--drill-seconds", "2"],
                        "[Boot] onHostStop failed in the SDK", None),
    "onHostDestroy-quit": (throw("onHostDestroy"), ["idle", "--drill-seconds", "2"],
                           "[Boot] onHostDestroy failed in the SDK", None),
    "signOut-log-out": (throw("signOut"), ["logout", "--drill-count", "1"],
                        "[Boot] signOut failed in the SDK", "logout Sign out failed. Please retry."),
    "isSignedIn-log-out": (throw("isSignedIn", extra={"signOut": {"fail": True}}), ["logout", "--drill-count", "1"],
                           "[Boot] isSignedIn failed in the SDK", "logout Sign out failed. Please retry."),
}

BOOKS = ("coins", "hint", "undo", "level", "ledger", "pendingPurchases", "pendingRedeems")


def keys(run):
    return [line.split()[2] for line in run.drill("granted") if line.split()[1] in ("purchase", "gift")]


def run_case(game, work, name, slow):
    switches, drill, logged, toast = CASES[name]
    f = common.Failures(name, quiet=True)
    switched = common.assets_copy(work, name + "-switched", lambda config: config.update(switches=switches))
    clean = common.assets_copy(work, name + "-clean")
    data = common.fresh_dir(work, name + "-data")
    limit = 60 * slow

    until = [] if "--drill-seconds" in drill else ["--drill-seconds", str(limit)]
    run = common.Run(game, switched, data, ["--drill"] + drill + until, os.path.join(work, name + "-switched.log"))
    code = run.wait(limit + 30)
    err = run.stderr()
    f.check(code == 0, f"the switched run ended with {code}")
    crash = common.crash_report(err)
    f.check(crash is None, f"crash: {crash}")
    f.check(logged in err, f"no line '{logged}'")
    f.check(bool(run.drill("done")), "the drill did not finish")
    if toast:
        f.check("toast " + toast in run.drill("toast"), f"no toast '{toast}'")
    first = keys(run)
    f.check(len(first) == len(set(first)), f"a key granted twice: {first}")
    granted, loaded = run.drill("granted"), run.drill("loaded")
    ended = common.parse_state((granted or loaded or [""])[-1])

    settle = common.Run(game, clean, data, ["--drill", "settle", "--drill-seconds", str(limit)],
                        os.path.join(work, name + "-settle.log"))
    code = settle.wait(limit + 30)
    f.check(code == 0, f"the clean start ended with {code}")
    crash = common.crash_report(settle.stderr())
    f.check(crash is None, f"crash at the clean start: {crash}")
    now = common.parse_state((settle.drill("loaded") or [""])[0])
    lost = {k: (ended.get(k), now.get(k)) for k in BOOKS if ended.get(k) != now.get(k)}
    f.check(not lost, f"the clean start loaded other books (switched run, clean start): {lost}")
    again = set(first) & set(keys(settle))
    f.check(not again, f"granted again at the clean start: {sorted(again)}")
    tree, _, problems = common.loaded_save(data)
    f.check(not problems, f"unreadable save: {problems}")
    if tree is not None:
        ledger = tree.get("grantedTransactions") or []
        f.check(len(ledger) == len(set(ledger)), "the ledger holds a key twice")
    return name, f.lines


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--game", required=True)
    p.add_argument("--only", default="")
    p.add_argument("--work", default="/tmp/mj-throws")
    p.add_argument("--slow", type=int, default=1)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--list", action="store_true")
    a = p.parse_args()
    if a.list:
        print("\n".join(CASES))
        return 0
    names = [n for n in a.only.split(",") if n] or list(CASES)
    unknown = [n for n in names if n not in CASES]
    if unknown:
        print(f"throws.py: unknown case {', '.join(unknown)} (see --list)", file=sys.stderr)
        return 2
    os.makedirs(a.work, exist_ok=True)
    failed = 0
    # Each case is two runs one after the other; cases run side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for name, lines in pool.map(lambda n: run_case(a.game, a.work, n, a.slow), names):
            print(f"  {'ok  ' if not lines else 'FAIL'} {name}" + "".join(f"\n    {l}" for l in lines), flush=True)
            failed += bool(lines)
    print("THROWS OK" if not failed else f"THROWS FAILED {failed}")
    return 0 if not failed else 1


if __name__ == "__main__":
    sys.exit(main())
