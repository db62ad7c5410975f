#!/usr/bin/env python3
"""Breaks, in turn, each file the game reads (the save's main file and backup, the cloud copy,
the cached and packaged store catalogs, the story script, a level file and a picture file), in
a private data folder and a private copy of the Assets, starts the game headless (playing into
the broken level where that is what breaks) and checks that it starts, ends by itself without a
crash or sanitizer report, says what it can (a toast or a "[Tag] " log line naming the problem)
and loses nothing it could still read.

Usage: corrupt.py --game BIN [--only NAME,...] [--work DIR] [--slow K] [--jobs N] [--list]
Prints one line per case and "CORRUPT OK" or "CORRUPT FAILED <n>" last; exit status 0 or 1.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import sys

import common

USER = "local-drill"


def save_text(coins, level, **more):
    """A save in the file's own form (compact, the record's key order)."""
    record = {"version": 1, "updatedAtUnixMs": 1700000000000, "coins": coins, "items": [4, 6], "level": level,
              "stars": [1] * max(0, min(level - 1, 50)), "runsPlayed": level, "seenPrologue": True, "seenInterludes": [],
              "seenSealTip": False, "riddlesSolved": [], "farewells": [], "trust": [0] * 16, "trustEndings": [],
              "sound": True, "music": True, "grantedTransactions": [], "pendingPurchases": [], "pendingRedeems": []}
    record.update(more)
    return json.dumps(record, separators=(",", ":"))


MAIN = save_text(777, 3)
BACKUP = save_text(555, 2)
GARBAGE = "\x00\x17{\"coins\":9\xff\xfe garbage"


def put(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(text)


def resource(root, rel):
    """The file of a text resource in the Assets copy ("Levels/level_01")."""
    base = os.path.join(root, "Assets", "Resources", rel)
    for ext in (".txt", ".json", ""):
        if os.path.isfile(base + ext):
            return base + ext
    raise FileNotFoundError(base)


def edit_resource(root, rel, change):
    path = resource(root, rel)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    put(path, change(text))


def half(text):
    return text[: len(text) // 2]


# Each case: name -> (setup(data, root), drill arguments, texts that must be said (regex, in the
# log or a toast), the state the game must load (a subset), an extra check(data) -> problem).
# Time limits are in seconds of a plain build; --slow stretches them.
IDLE = ["--drill", "idle", "--drill-seconds", "2"]
PLAY1 = ["--drill", "play", "--drill-count", "1", "--drill-seconds", "10"]
BUY1 = ["--drill", "purchase", "--drill-count", "1", "--drill-seconds", "15"]


def saves(main=None, backup=None, temp=None):
    def setup(data, root):
        for name, text in ((common.SAVE, main), (common.SAVE + ".bak", backup), (common.SAVE + ".tmp", temp)):
            if text is not None:
                put(os.path.join(data, name), text)
    return setup


def main_is_folder(data, root):
    os.makedirs(os.path.join(data, common.SAVE, "not-a-file"))
    put(os.path.join(data, common.SAVE + ".bak"), BACKUP)


def cloud(text):
    def setup(data, root):
        put(os.path.join(data, "kessdk_direct", "account.json"), json.dumps({"userId": USER}))
        put(os.path.join(data, "kessdk_direct", "cloud_" + USER + ".json"), text)
    return setup


def store_cache(text):
    def setup(data, root):
        put(os.path.join(data, "store_cache.json"), text)
    return setup


def fallback(change):
    def setup(data, root):
        edit_resource(root, "Store/store_fallback", change)
    return setup


def story(change):
    def setup(data, root):
        edit_resource(root, "Story/story_en", change)
    return setup


def sdk_config(change):
    def setup(data, root):
        path = os.path.join(root, common.CONFIG)
        if change is None:
            os.remove(path)
            return
        with open(path, encoding="utf-8") as f:
            text = f.read()
        put(path, change(text))
    return setup


def story_structural(text):
    tree = json.loads(text)
    tree["riddles"] = [{"id": 1, "levels": [4, 5.5]}] + list(tree.get("riddles") or [])
    return json.dumps(tree)


def level(rel, change):
    def setup(data, root):
        edit_resource(root, rel, change)
    return setup


def remove(rel):
    def setup(data, root):
        os.remove(resource(root, rel))
    return setup


def off_board(text):
    return re.sub(r"^piece (\d+) \d+ \d+ ", r"piece \1 40 2 ", text, count=1, flags=re.M)


def replace_line(keyword, line):
    """The first line starting with `keyword` replaced (or added when there is none)."""
    def change(text):
        lines = text.split("\n")
        for i, l in enumerate(lines):
            if l.startswith(keyword + " ") or l == keyword:
                lines[i] = line
                return "\n".join(lines)
        return text + "\n" + line + "\n"
    return change


def beyond_palette(text):
    """Ten grains of a colour the palette does not have, in the middle row."""
    lines = text.split("\n")
    k = int(lines[0].split()[2])
    row = lines[2 + 45]
    lines[2 + 45] = row[:40] + str(min(k + 1, 9)) * 10 + row[50:]
    return "\n".join(lines)


def both_broken_with_cloud(data, root):
    saves(GARBAGE, half(BACKUP))(data, root)
    cloud('{"schemaVersion":1,"save":' + MAIN + "}")(data, root)


def main_holds(coins):
    def check(data):
        tree, error = common.read_json(os.path.join(data, common.SAVE))
        if tree is None:
            return f"no readable main save: {error}"
        return None if tree.get("coins") == coins else f"main save holds {tree.get('coins')} coins, not {coins}"
    return check


def cache_is_valid(data):
    tree, error = common.read_json(os.path.join(data, "store_cache.json"))
    if tree is None or "iap" not in tree:
        return f"the catalog cache was not rewritten: {error}"
    return None


def temp_replaced(data):
    """The stale temporary file was written over and renamed: the main file holds the new save."""
    tree, error = common.read_json(os.path.join(data, common.SAVE))
    if tree is None:
        return f"main save after the purchase: {error}"
    if tree.get("coins", 0) <= 777:
        return f"main save holds {tree.get('coins')} coins, not the purchase"
    if os.path.exists(os.path.join(data, common.SAVE + ".tmp")):
        return "the temporary file is still there"
    return None


# A level file that cannot be played must say so. (A jar whose capacity does not fit the sand is
# not checked by the loader, by design: the pipeline's verifier catches it; that case only has
# to run without harm.)
BROKEN_LEVEL = [r"\[Game\] level 1 could not be loaded", r"toast \S+ This level could not be loaded"]

CASES = {
    "save-main-garbage": (saves(GARBAGE, BACKUP), IDLE, [r"\[Save\] parse failed"], {"coins": 555, "level": 2}, None),
    "save-main-truncated": (saves(half(MAIN), BACKUP), IDLE, [r"\[Save\] parse failed"], {"coins": 555}, None),
    "save-main-empty": (saves("", BACKUP), IDLE, [], {"coins": 555}, None),
    "save-main-unreadable": (main_is_folder, IDLE, [r"\[Save\] read failed"], {"coins": 555}, None),
    "save-main-wrong-types": (saves('{"coins":"lots","items":"none","level":[3]}', BACKUP), IDLE,
                              [r"\[Save\] parse failed"], {"coins": 555}, None),
    "save-main-hostile-values": (saves(save_text(-5, -3, items=[-1], trust=[1] * 40, stars=[1] * 5000), BACKUP),
                                 IDLE, [], {"coins": 0, "hint": 0, "undo": 5, "level": 1}, None),
    "save-main-huge-level": (saves(save_text(10, 2147483647, stars=[])), PLAY1, [], {"level": 2147483647}, None),
    "save-backup-corrupt": (saves(MAIN, half(BACKUP)), IDLE, [], {"coins": 777, "level": 3}, None),
    "save-both-corrupt": (saves(GARBAGE, half(BACKUP)), IDLE, [r"\[Save\] parse failed.*\n(.*\n)*.*\[Save\] parse failed"],
                          {"coins": 200, "level": 1}, None),
    "save-both-corrupt-cloud-restores": (both_broken_with_cloud, IDLE, [r"\[Save\] parse failed",
                                                                      r"\[Cloud\] snapshot applied"],
                                         {"coins": 200}, main_holds(777)),
    "save-stale-temp": (saves(MAIN, BACKUP, temp=half(MAIN)), BUY1, [], {"coins": 777}, temp_replaced),
    "cloud-garbage": (cloud(GARBAGE), IDLE, [r"\[(Cloud|KestrelSDK)\] .*(fail|broken|invalid|error)"], {"coins": 200}, None),
    "cloud-truncated": (cloud(half('{"schemaVersion":1,"save":' + MAIN + "}")), IDLE,
                        [r"\[(Cloud|KestrelSDK)\] .*(fail|broken|invalid|error)"], {"coins": 200}, None),
    "cloud-bad-version": (cloud('{"schemaVersion":2,"save":' + MAIN + "}"), IDLE,
                          [r"\[(Cloud|KestrelSDK)\] .*(fail|unsupported)"], {"coins": 200}, None),
    "store-cache-garbage": (store_cache(GARBAGE), BUY1, [r"DRILL granted purchase"], {}, cache_is_valid),
    "store-cache-truncated": (store_cache('{"revision":1,"iap":[{"productId":"x","priceUsd":"0.'), BUY1,
                              [r"DRILL granted purchase"], {}, cache_is_valid),
    "store-fallback-broken": (fallback(half), IDLE, [r"\[Store\] bundled fallback rejected: "], {}, cache_is_valid),
    "sdk-config-truncated": (sdk_config(half), IDLE, [r"\[Boot\] init failed: "], {},
                             None),
    "sdk-config-missing": (sdk_config(None), IDLE, [r"\[Boot\] config read failed: "], {}, None),
    "story-truncated": (story(half), PLAY1, [r"\[Story\] story json missing or broken", r"DRILL granted level 1"], {},
                        None),
    "story-structural": (story(story_structural), PLAY1, [r"\[Story\] story json: ", r"DRILL granted level 1"], {},
                         None),
    "story-missing": (remove("Story/story_en"), PLAY1, [r"\[Story\] story json missing or broken",
                                                        r"DRILL granted level 1"], {}, None),
    "level-garbage": (level("Levels/level_01", lambda t: "rows x\npiece a b c d\n"), PLAY1, BROKEN_LEVEL, {}, None),
    "level-truncated": (level("Levels/level_01", lambda t: t[: t.index("piece") + 12]), PLAY1, BROKEN_LEVEL, {}, None),
    "level-empty": (level("Levels/level_01", lambda t: ""), PLAY1, BROKEN_LEVEL, {}, None),
    "level-missing": (remove("Levels/level_01"), PLAY1, BROKEN_LEVEL, {}, None),
    "level-jar-off-board": (level("Levels/level_01", off_board), PLAY1, BROKEN_LEVEL, {}, None),
    "level-huge-rows": (level("Levels/level_01", replace_line("rows", "rows 2000000000")), PLAY1, BROKEN_LEVEL, {},
                        None),
    "level-stone-off-board": (level("Levels/level_01", replace_line("stones", "stones 5 -7 99999")), PLAY1,
                              BROKEN_LEVEL, {}, None),
    "level-bad-capacity": (level("Levels/level_01", lambda t: re.sub(r"^(piece \d+ \d+ \d+) \d+", r"\1 -40", t,
                                                                     count=1, flags=re.M)), PLAY1, [], {}, None),
    "level-bad-solution": (level("Levels/level_01", replace_line("solution", "solution 99:2,0 -1:0,0 0:9,9")), PLAY1,
                           [r"DRILL (granted level 1|stopped)"], {}, None),
    "level-bad-colour": (level("Levels/level_01", lambda t: re.sub(r"^piece \d+ ", "piece 77 ", t, count=1, flags=re.M)),
                         PLAY1, BROKEN_LEVEL, {}, None),
    "picture-truncated": (level("Levels/pic_01", half), PLAY1, BROKEN_LEVEL, {}, None),
    "picture-missing": (remove("Levels/pic_01"), PLAY1, BROKEN_LEVEL, {}, None),
    "picture-beyond-palette": (level("Levels/pic_01", beyond_palette), PLAY1, BROKEN_LEVEL, {}, None),
    "picture-huge-header": (level("Levels/pic_01", lambda t: "2000000000 2000000000 3\n" + t.split("\n", 1)[1]), PLAY1,
                            BROKEN_LEVEL, {}, None),
}


# Faults the runs found outside this tool, kept visible until they are fixed: the case runs,
# and its failure is reported as known instead of failing the whole run.
KNOWN = {}


def stretched(args, slow):
    out = list(args)
    for i, a in enumerate(out[:-1]):
        if a == "--drill-seconds":
            out[i + 1] = str(max(1, int(float(out[i + 1]) * slow)))
    return out


def run_case(game, work, name, slow, cases=None):
    setup, args, says, loads, check = (cases or CASES)[name]
    fail = common.Failures(name, quiet=name in KNOWN)
    root = common.assets_copy(work, "assets-" + name)
    data = common.fresh_dir(work, "data-" + name)
    setup(data, root)
    log = os.path.join(work, name + ".log")
    run = common.Run(game, root, data, stretched(args, slow), log)
    code = run.wait(60 * slow)
    err = run.stderr()  # before stdout joins the log, so each line is said once
    with open(log, "a", encoding="utf-8") as f:
        f.write("--- stdout\n" + "\n".join(run.lines) + "\n")
    said = err + "\n" + "\n".join(run.lines)
    report = common.crash_report(err)
    fail.check(report is None, f"crash report: {report}")
    fail.check(code == 0, f"ended with status {code}")
    for pattern in says:
        fail.check(re.search(pattern, said), f"never said /{pattern}/")
    loaded = run.drill("loaded")
    if fail.check(len(loaded) == 1, "no \"DRILL loaded\" line"):
        state = common.parse_state(loaded[0])
        wrong = ", ".join(f"{k} {state.get(k)} (expected {v})" for k, v in loads.items() if state.get(k) != v)
        fail.check(not wrong, f"loaded {wrong}")
    if check:
        problem = check(data)
        fail.check(problem is None, str(problem))
    routine = ("sync state: sync", "login state", "[Boot] ready")
    told = [l for l in said.split("\n") if re.search(r"\[(Save|Cloud|Store|Story|Game|Boot)\] |DRILL (toast|stopped)", l)
            and not any(r in l for r in routine)]
    if not fail.lines:
        shutil.rmtree(root, ignore_errors=True)  # the copy is only worth keeping to look at a failure
    verdict = "ok  " if not fail.lines else "KNOWN" if name in KNOWN else "FAIL"
    lines = [f"  {verdict} {name}: status {code}; {told[0].strip() if told else 'nothing said'}"]
    if name in KNOWN:
        lines.append(f"        {'known fault' if fail.lines else 'now passes, drop it from KNOWN'}: {KNOWN[name]}")
        lines += [f"        {l}" for l in fail.lines]
    print("\n".join(lines), flush=True)
    return [] if name in KNOWN else fail.lines


def main(cases=CASES, name="corrupt", runs=None):
    """Runs the table `cases` side by side, then each of `runs` (name -> run(game, work, slow),
    giving its failure lines), and prints NAME OK or NAME FAILED <n>."""
    runs = runs or {}
    p = argparse.ArgumentParser(description=sys.modules["__main__"].__doc__.split("\n")[0])
    p.add_argument("--game")
    p.add_argument("--only", default="")
    p.add_argument("--work", default=None)
    p.add_argument("--slow", type=float, default=1.0, help="stretch every time limit (sanitizer builds)")
    p.add_argument("--jobs", type=int, default=4, help="cases run side by side")
    p.add_argument("--list", action="store_true")
    a = p.parse_args()
    every = list(cases) + list(runs)
    if a.list:
        print("\n".join(every))
        return 0
    if not a.game:
        p.error("--game is required")
    names = [n for n in a.only.split(",") if n] or every
    unknown = [n for n in names if n not in every]
    if unknown:
        p.error("unknown case " + ", ".join(unknown))
    work = a.work or common.fresh_dir("/tmp", f"mj-{name}-{os.getpid()}")
    os.makedirs(work, exist_ok=True)
    print(f"{name}: work in {work}", flush=True)
    game = os.path.abspath(a.game)
    table = [n for n in names if n in cases]
    with concurrent.futures.ThreadPoolExecutor(max(1, a.jobs)) as pool:
        results = list(pool.map(lambda n: run_case(game, work, n, a.slow, cases), table))
    failures = [f"{n}: {l}" for n, lines in zip(table, results) for l in lines]
    for n in names:
        if n in runs:
            failures += [f"{n}: {l}" for l in runs[n](game, work, a.slow)]
    word = name.upper()
    print(f"{word} OK" if not failures else f"{word} FAILED {len(failures)}", flush=True)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
