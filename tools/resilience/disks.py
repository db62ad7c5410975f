#!/usr/bin/env python3
"""Special files where the game's files belong (a FIFO, a link to an endless device, a folder),
files far past the size of their kind, and a full disk. The game must start, end by itself
without a crash or sanitizer report, never hang on a FIFO or read a device without end, tell the
player once when progress cannot be saved, keep trying, and lose nothing it could still read.

Usage: disks.py --game BIN [--only NAME,...] [--work DIR] [--slow K] [--jobs N] [--list]
Prints one line per case and "DISKS OK" or "DISKS FAILED <n>" last; exit status 0 or 1. The full
disk is a small tmpfs, which needs root: where mounting is not permitted a SKIP line says so.
"""

import errno
import os
import re
import subprocess
import sys

import common
import corrupt

# The toast of a failed save, said exactly once however many saves fail.
TOLD_ONCE = (r"\A(?![\s\S]*DRILL toast save [\s\S]*DRILL toast save )[\s\S]*"
             r"DRILL toast save Your progress can't be saved right now")
NOT_REGULAR = r"\[Save\] read failed \S+: not a regular file"


def at(name, make, **saves):
    """The save files given in `saves` (main, backup, temp), then `make` at the data folder's
    file `name`."""
    def setup(data, root):
        corrupt.saves(**saves)(data, root)
        make(os.path.join(data, name))
    return setup


def fifo(path):
    os.mkfifo(path)


def link_to(target):
    return lambda path: os.symlink(target, path)


def folder(path):
    os.makedirs(os.path.join(path, "not-a-file"))


def grown(extra):
    """The text with `extra` bytes of blanks after it: the same content, far past its cap."""
    return lambda text: text + "\n" + " " * extra


def zero_height(text):
    header, rest = text.split("\n", 1)
    return f"{header.split()[0]} 0 {header.split()[2]}\n{rest}"


BACKUP_LOADS = {"coins": 555}
MAIN_LOADS = {"coins": 777}

# name -> (setup(data, root), drill arguments, texts that must be said, state loaded, check), as
# in corrupt.py.
CASES = {
    "save-main-fifo": (at(common.SAVE, fifo, backup=corrupt.BACKUP), corrupt.IDLE, [NOT_REGULAR], BACKUP_LOADS, None),
    "save-main-link-to-dev-zero": (at(common.SAVE, link_to("/dev/zero"), backup=corrupt.BACKUP), corrupt.IDLE,
                                   [NOT_REGULAR], BACKUP_LOADS, None),
    "save-main-folder": (at(common.SAVE, folder, backup=corrupt.BACKUP), corrupt.PLAY1,
                         [TOLD_ONCE, r"\[Save\] write failed: "], BACKUP_LOADS, None),
    "save-backup-folder": (at(common.SAVE + ".bak", folder, main=corrupt.MAIN), corrupt.PLAY1,
                           [TOLD_ONCE, r"\[Save\] write failed: "], MAIN_LOADS, corrupt.main_holds(777)),
    "level-oversized": (corrupt.level("Levels/level_01", grown(300 << 10)), corrupt.PLAY1,
                        corrupt.BROKEN_LEVEL + [r"\[Engine\] Unreadable resource \S+level_01\S*: larger than"], {},
                        None),
    "picture-zero-height": (corrupt.level("Levels/pic_01", zero_height), corrupt.PLAY1, corrupt.BROKEN_LEVEL, {},
                            None),
    "story-oversized": (corrupt.story(grown(3 << 20)), corrupt.PLAY1,
                        [r"\[Engine\] Unreadable resource \S+story_en\S*: larger than",
                         r"\[Story\] story json missing or broken", r"DRILL granted level 1"], {}, None),
}


def fill(folder_path):
    """Writes a file until the file system is full."""
    with open(os.path.join(folder_path, "filler"), "wb") as f:
        try:
            while True:
                f.write(b"\0" * 65536)
                f.flush()
        except OSError as e:
            if e.errno != errno.ENOSPC:
                raise


def full_disk(game, work, slow):
    """The data folder on a small tmpfs that is then filled: the saves fail, the player is told
    once, the save on disk stays as it was; with room again the next start saves."""
    fail = common.Failures("full-disk")
    mount = common.fresh_dir(work, "full-disk")
    mounted = os.geteuid() == 0 and subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", mount],
                                                   capture_output=True).returncode == 0
    if not mounted:
        print("  SKIP full-disk: mounting a small tmpfs is not permitted here (it needs root)", flush=True)
        return []
    try:
        root = common.assets_copy(work, "assets-full-disk")
        data = os.path.join(mount, "data")
        corrupt.saves(corrupt.MAIN, corrupt.BACKUP)(data, root)

        def run(label, after, args=corrupt.PLAY1):
            r = common.Run(game, root, data, corrupt.stretched(args, slow), os.path.join(work, label + ".log"))
            code = r.wait(60 * slow)
            said = r.stderr() + "\n" + "\n".join(r.lines)
            report = common.crash_report(said)
            fail.check(report is None, f"{label}: crash report: {report}")
            fail.check(code == 0, f"{label}: ended with status {code}")
            after(said)

        def full(said):
            fail.check(re.search(TOLD_ONCE, said), "full: the player was not told once that progress can't be saved")
            tree, error = common.read_json(os.path.join(data, common.SAVE))
            fail.check(tree is not None and tree.get("coins") == 777, f"full: the save on disk changed: {error or tree}")

        def room(said):
            fail.check("DRILL granted level 3" in said, "room again: the won level was not saved")
            tree, _ = common.read_json(os.path.join(data, common.SAVE))
            fail.check(tree is not None and tree.get("level") == 4, "room again: the save does not hold the win")

        # The stand-in signs a new player in only once it has stored the account: a first start
        # with room stores it, as any player's first start did before the disk filled up.
        run("account", lambda said: None, corrupt.IDLE)
        fill(mount)
        run("full", full)
        os.remove(os.path.join(mount, "filler"))
        run("room-again", room)
    finally:
        subprocess.run(["umount", mount], capture_output=True)
    print(f"  {'ok  ' if not fail.lines else 'FAIL'} full-disk: saves fail on a full disk, nothing lost, "
          f"saved again with room", flush=True)
    return fail.lines


if __name__ == "__main__":
    sys.exit(corrupt.main(CASES, "disks", {"full-disk": full_disk}))
