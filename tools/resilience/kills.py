#!/usr/bin/env python3
"""Kills the game with SIGKILL at random moments of a drill (purchases, gift codes, play), many
times over one data folder, restarting it each time, then lets it settle and checks that

- the save always loads: after every kill the main file or, failing that, the backup holds a
  readable save, and the game never reports a save it had to discard;
- progress never goes back: what the game loads (and what is on disk) is at least the state of
  the last "granted" line printed before the kill, and the printed states only grow;
- nothing is granted twice or lost: every key is printed once, sits in the ledger once, the
  goods in the save are exactly the rewards of every key the ledger ever held (it keeps only
  the newest 500, so the keys are gathered from the save after each run), no receipt is left
  waiting and
  the SDK stand-in has no order left unfinished.

Usage: kills.py --game BIN [--kinds purchase,giftcode,play] [--kills N] [--seed S] [--work DIR]
                [--slow K]
Prints one line per run and "KILLS OK" or "KILLS FAILED <n>" last; exit status 0 or 1.
"""

import argparse
import concurrent.futures
import json
import os
import random
import shutil
import sys
import time

import common

# A code of the drill's own configuration that the stand-in accepts without limit.
DRILL_CODE = "DRILLGIFT"
DRILL_CODE_REWARDS = {"1": 100, "101": 1}

# Item ids of the save's counters.
COUNTERS = {"1": "coins", "100": "hint", "101": "undo"}

# Seconds after the save was loaded within which the kill comes, per kind: the start-up's
# recoveries come first, then a purchase every payment delay or so, a gift code every few
# frames, a level every second or so.
WINDOWS = {"purchase": 2.5, "giftcode": 1.5, "play": 4.0}


def edit_config(config):
    config.setdefault("payments", {})["paymentDelayMs"] = 150
    config.setdefault("giftCodes", []).append(
        {"code": DRILL_CODE, "rewards": DRILL_CODE_REWARDS, "usesPerAccount": 1000000000})


def drill_args(kind):
    args = ["--drill", kind]
    if kind == "giftcode":
        args += ["--drill-codes", DRILL_CODE]
    return args


def not_below(now, before, fields=("coins", "hint", "undo", "level")):
    """The fields of `now` that went below `before`, as text."""
    return ", ".join(f"{f} {now.get(f)} < {before[f]}" for f in fields if f in before and now.get(f, 0) < before[f])


def expected_goods(config, kind, ledger):
    """The counters a fresh save reaches with exactly the goods of these keys (None for play,
    whose wins carry no key)."""
    start = {"coins": 200, "hint": 3, "undo": 5}
    if kind == "purchase":
        rewards, keys = config["storeCatalog"]["iap"][0]["rewards"], [k for k in ledger if k.startswith("txn_")]
    elif kind == "giftcode":
        rewards, keys = DRILL_CODE_REWARDS, [k for k in ledger if k.startswith("redeem_")]
    else:
        return None
    goods = dict(start)
    for item, amount in rewards.items():
        goods[COUNTERS[item]] += amount * len(keys)
    return goods


def run_kind(game, work, kind, kills, rng, slow):
    fail = common.Failures(kind)
    root = common.assets_copy(work, "assets-" + kind, edit_config)
    data = common.fresh_dir(work, "data-" + kind)
    logs = common.fresh_dir(work, "logs-" + kind)
    with open(os.path.join(root, common.CONFIG), encoding="utf-8") as f:
        config = json.load(f)

    printed = {}      # key -> run that printed it
    ever = set()      # every key seen in a ledger on disk
    receipts = set()  # keys of gift receipts a kill left waiting on disk
    last = None       # the state of the last granted line printed
    left_pending = 0  # kills after which the save held a pending purchase or receipt
    grants = 0

    def check_books(tree, run, label):
        """The ledger on disk after a run holds every key that run printed (a run grants far
        fewer than the 500 keys the ledger keeps) and each key once."""
        ledger = tree.get("grantedTransactions") or []
        ever.update(ledger)
        fail.check(len(set(ledger)) == len(ledger), f"{label}: the ledger holds {len(ledger) - len(set(ledger))} "
                                                    f"keys twice")
        missing = [l.split()[2] for l in run.drill("granted") if l.split()[1] != "level" and l.split()[2] not in ledger]
        fail.check(not missing, f"{label}: {len(missing)} printed grants are not in the ledger, e.g. {missing[:1]}")

    def check_run(run, label, code, expect_killed):
        nonlocal last, grants
        err = run.stderr()
        report = common.crash_report(err)
        fail.check(report is None, f"{label}: crash report: {report}")
        for warning in ("[Save] parse failed", "[Save] read failed"):
            fail.check(warning not in err, f"{label}: the game discarded a save ({warning})")
        if expect_killed:
            fail.check(code == -9, f"{label}: ended with status {code} before the kill")
        loaded = run.drill("loaded")
        if not fail.check(len(loaded) == 1, f"{label}: no \"DRILL loaded\" line"):
            return
        state = common.parse_state(loaded[0])
        if last is not None:
            worse = not_below(state, last)
            fail.check(not worse, f"{label}: loaded less than the last grant printed: {worse}")
        for line in run.drill("granted"):
            parts = line.split()
            what, key, state = parts[1], parts[2], common.parse_state(line)
            grants += 1
            if what in ("purchase", "gift"):
                fail.check(key not in printed, f"{label}: {what} {key} granted again (first in {printed.get(key)})")
                printed[key] = label
            if last is not None:
                worse = not_below(state, last)
                fail.check(not worse, f"{label}: a grant went backwards: {worse}")
            last = {f: state[f] for f in ("coins", "hint", "undo", "level")}

    for i in range(kills):
        label = f"kill {i + 1}"
        run = common.Run(game, root, data, drill_args(kind), os.path.join(logs, f"run{i + 1:03}.log"))
        while not run.drill("loaded") and run.elapsed() < 30 * slow and run.proc.poll() is None:
            time.sleep(0.005)
        loaded_at = run.elapsed()
        at = loaded_at + rng.uniform(0, WINDOWS[kind]) * slow
        while run.elapsed() < at and run.proc.poll() is None:
            time.sleep(0.005)
        code = run.kill()
        check_run(run, label, code, True)

        tree, which, problems = common.loaded_save(data)
        fail.check(not problems, f"{label}: unreadable save file left by the kill: {'; '.join(problems)}")
        if tree is None:
            fail.check(last is None, f"{label}: no save on disk after grants were printed")
        else:
            worse = not_below(common.save_state(tree), last) if last else ""
            fail.check(not worse, f"{label}: the {which} on disk holds less than the last grant printed: {worse}")
            if tree.get("pendingPurchases") or tree.get("pendingRedeems"):
                left_pending += 1
            receipts.update(r.get("transactionKey") for r in tree.get("pendingRedeems") or [] if isinstance(r, dict))
            check_books(tree, run, label)
        print(f"  {kind} {label}: killed at {at:.2f} s, {len(run.drill('granted'))} granted, "
              f"save {which or 'none'}", flush=True)

    # A clean start that runs the start-up's recoveries, then the books are closed.
    run = common.Run(game, root, data, ["--drill", "settle", "--drill-seconds", str(int(60 * slow))],
                     os.path.join(logs, "settle.log"))
    code = run.wait(120 * slow)
    fail.check(code == 0, f"settle: ended with status {code}")
    check_run(run, "settle", code, False)

    tree, which, problems = common.loaded_save(data)
    if not fail.check(tree is not None and not problems, f"settle: no readable save ({'; '.join(problems)})"):
        return fail.lines
    check_books(tree, run, "settle")
    ledger = tree.get("grantedTransactions") or []
    missing = [k for k in printed if k not in ever]
    fail.check(not missing, f"{len(missing)} printed grants never reached a ledger on disk, e.g. {missing[:1]}")
    fail.check(not tree.get("pendingRedeems"), f"{len(tree.get('pendingRedeems') or [])} gift receipts never granted")
    unreplayed = receipts - ever
    fail.check(not unreplayed, f"{len(unreplayed)} receipts left by kills never reached the ledger")
    goods = expected_goods(config, kind, ever)
    if goods:
        have = common.save_state(tree)
        wrong = ", ".join(f"{k} {have[k]} (expected {v})" for k, v in goods.items() if have[k] != v)
        fail.check(not wrong, f"the goods do not match the {len(ever)} granted keys: {wrong}")
    try:
        with open(os.path.join(data, "kessdk_direct", "orders.json"), encoding="utf-8") as f:
            orders = json.load(f)
    except (OSError, ValueError):
        orders = []
    fail.check(not orders, f"{len(orders)} paid orders are still unfinished after the recoveries")

    extra = ""
    if kind == "giftcode":
        used, _ = common.read_json(os.path.join(data, "kessdk_direct", "redeemed.json"))
        uses = sum(v.get(DRILL_CODE.lower(), 0) for v in (used or {}).values() if isinstance(v, dict))
        keys = len([k for k in ever if k.startswith("redeem_")])
        # A kill between the server's answer and the receipt's write loses the answer itself:
        # the server counted the use, the game never heard of it. Reported, not judged.
        extra = f", {uses - keys} answers lost in flight"
    if kind == "purchase":
        extra = f", {len(tree.get('pendingPurchases') or [])} snapshots of payments that never started"
    if not fail.lines:
        shutil.rmtree(root, ignore_errors=True)  # the copy is only worth keeping to look at a failure
    print(f"  {kind}: {kills} kills, {grants} grants printed, {len(ever)} keys granted, ledger {len(ledger)}, "
          f"{left_pending} kills left a pending record{extra}", flush=True)
    return fail.lines


def write_failure(game, work, slow):
    """A purchase whose granting write fails (the disk refuses it: the temporary name is taken
    by a folder), then a kill, then a clean start: the goods must still arrive, once."""
    fail = common.Failures("write-failure", quiet=True)

    def slow_payment(config):
        edit_config(config)
        config["payments"]["paymentDelayMs"] = 1500

    root = common.assets_copy(work, "assets-write-failure", slow_payment)
    data = common.fresh_dir(work, "data-write-failure")
    logs = common.fresh_dir(work, "logs-write-failure")
    temp = os.path.join(data, common.SAVE + ".tmp")
    run = common.Run(game, root, data, ["--drill", "purchase", "--drill-count", "1"], os.path.join(logs, "buy.log"))
    # The snapshot is on disk: from here every write fails, the grant's included.
    while run.proc.poll() is None and run.elapsed() < 30 * slow:
        tree, _, _ = common.loaded_save(data)
        if tree and tree.get("pendingPurchases"):
            os.makedirs(temp)
            break
        time.sleep(0.01)
    while run.proc.poll() is None and run.elapsed() < 30 * slow and "[Purchase] verified" not in run.stderr():
        time.sleep(0.01)
    time.sleep(0.5 * slow)  # the order's finish reaches the stand-in
    run.kill()
    err = run.stderr()
    fail.check("[Save] write failed" in err, "the blocked write was not reported")
    if os.path.isdir(temp):
        os.rmdir(temp)
    run = common.Run(game, root, data, ["--drill", "settle", "--drill-seconds", str(int(60 * slow))],
                     os.path.join(logs, "settle.log"))
    fail.check(run.wait(120 * slow) == 0, "the settling start did not end cleanly")
    tree, _, _ = common.loaded_save(data)
    coins = tree.get("coins") if tree else None
    ledger = (tree or {}).get("grantedTransactions") or []
    pack = config_rewards(root)
    fail.check(coins == 200 + pack and len(ledger) == 1,
               f"after a failed granting write and a kill the save holds {coins} coins and {len(ledger)} keys "
               f"(expected {200 + pack} and 1): the order was finished as consumed although its grant never "
               f"reached the disk, so the payment is lost")
    verdict = "ok" if not fail.lines else "KNOWN" if "write-failure" in KNOWN else "FAIL"
    print(f"  {verdict} write-failure: {fail.lines[0] if fail.lines else 'the goods arrived once'}", flush=True)
    return [] if "write-failure" in KNOWN else fail.lines


def config_rewards(root):
    with open(os.path.join(root, common.CONFIG), encoding="utf-8") as f:
        return json.load(f)["storeCatalog"]["iap"][0]["rewards"].get("1", 0)


# Faults found outside this tool, kept visible until fixed: the check runs and its failure is
# shown as known instead of failing the run.
KNOWN = {}


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--game", required=True)
    p.add_argument("--kinds", default="purchase,giftcode,play")
    p.add_argument("--kills", type=int, default=30)
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--work", default=None)
    p.add_argument("--slow", type=float, default=1.0, help="stretch every window (sanitizer builds)")
    a = p.parse_args()
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    work = a.work or common.fresh_dir("/tmp", f"mj-kills-{os.getpid()}")
    print(f"kills: seed {seed}, work in {work}", flush=True)
    kinds = [k for k in a.kinds.split(",") if k]
    unknown = [k for k in kinds if k not in WINDOWS]
    if unknown:
        p.error("unknown kind " + ", ".join(unknown))
    game = os.path.abspath(a.game)
    # The kinds run side by side, each on its own data folder, each with its own generator.
    with concurrent.futures.ThreadPoolExecutor(len(kinds)) as pool:
        results = list(pool.map(lambda k: run_kind(game, work, k, a.kills, random.Random(f"{seed}-{k}"), a.slow),
                                kinds))
    failures = [f"{kind}: {l}" for kind, lines in zip(kinds, results) for l in lines]
    if "purchase" in kinds:
        failures += [f"write-failure: {l}" for l in write_failure(game, work, a.slow)]
    print("KILLS OK" if not failures else f"KILLS FAILED {len(failures)}", flush=True)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
