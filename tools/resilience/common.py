"""Shared pieces of the resilience runs: a private copy of the game's Assets, a fresh data
folder, running the game headless and reading what it printed, the sanitizer scan, the save."""

import json
import os
import re
import shutil
import signal
import subprocess
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

SAVE = "moonlitjars_save.json"
CONFIG = os.path.join("Assets", "StreamingAssets", "config", "kessdk_direct_config.json")

# A sanitizer report, an uncaught exception or a failed assertion: a crash in all but name.
CRASH = re.compile(r"ERROR: (Address|Leak|Thread|Memory|UndefinedBehavior)Sanitizer|runtime error:|"
                   r"SUMMARY: \w+Sanitizer|terminate called|Assertion .* failed")

# The lines the drill prints.
STATE = re.compile(r"(\w+)=(-?\d+)")


def parse_state(text):
    return {k: int(v) for k, v in STATE.findall(text)}


class Failures:
    """Collects what went wrong, one short line each."""

    def __init__(self, kind, quiet=False):
        self.kind = kind
        self.quiet = quiet
        self.lines = []

    def add(self, text):
        self.lines.append(text)
        if not self.quiet:
            print(f"  FAIL [{self.kind}] {text}", flush=True)

    def check(self, ok, text):
        if not ok:
            self.add(text)
        return ok


def assets_copy(work, name, config_edit=None):
    """A copy of the project's Assets under work/name (the game's MOONLIT_JARS_ROOT); the
    repository's own files are never touched. config_edit(dict) may change the SDK
    stand-in's configuration in the copy."""
    root = os.path.join(work, name)
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(os.path.join(REPO, "Assets"), os.path.join(root, "Assets"))
    if config_edit:
        path = os.path.join(root, CONFIG)
        with open(path, encoding="utf-8") as f:
            config = json.load(f)
        config_edit(config)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(config, f, indent=1)
    return root


def fresh_dir(work, name):
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


class Run:
    """One start of the game; stdout lines are read as they come so a kill loses nothing
    that was printed."""

    def __init__(self, game, root, data, args, log_path):
        env = dict(os.environ)
        env.update({"MOONLIT_JARS_ROOT": root, "SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy"})
        env.pop("MOONLIT_JARS_DATA_DIR", None)
        env.pop("KESSDK_DIRECT_SWITCHES", None)
        # A sanitizer report must stop the game and reach the log the checks read.
        env.setdefault("ASAN_OPTIONS", "halt_on_error=1")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
        self.lines = []
        self.started = time.monotonic()
        self.log_path = log_path
        self.err = open(log_path, "w", encoding="utf-8", errors="replace")
        self.proc = subprocess.Popen([game, "--headless", "--data-dir", data] + args, stdout=subprocess.PIPE,
                                     stderr=self.err, env=env, text=True, errors="replace")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def elapsed(self):
        return time.monotonic() - self.started

    def kill(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
        return self.wait(30)

    def wait(self, timeout):
        """Exit status (negative: the signal), or None when it had to be killed after timeout."""
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
            code = None
        self.reader.join(10)
        self.err.close()
        return code

    def stderr(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def drill(self, what):
        """The drill lines that start with `what` ("granted", "loaded", "toast", ...)."""
        prefix = "DRILL " + what
        return [l[len("DRILL "):] for l in self.lines if l.startswith(prefix)]


def crash_report(text):
    m = CRASH.search(text)
    if not m:
        return None
    start = max(0, text.rfind("\n", 0, m.start()) + 1)
    return text[start:start + 300].strip()


def read_json(path):
    """(tree, error): error is None when the file holds one JSON object."""
    try:
        with open(path, encoding="utf-8") as f:
            tree = json.load(f)
    except (OSError, ValueError) as e:
        return None, str(e)
    if not isinstance(tree, dict):
        return None, "not an object"
    return tree, None


def loaded_save(data):
    """What the game's loader will take: the main file, else the backup, else nothing. Returns
    (tree or None, which, problems), where problems lists files that exist but do not read."""
    problems = []
    for which in (SAVE, SAVE + ".bak"):
        path = os.path.join(data, which)
        if not os.path.exists(path):
            continue
        tree, error = read_json(path)
        if tree is not None:
            return tree, which, problems
        problems.append(f"{which}: {error}")
    return None, None, problems


def save_state(tree):
    items = tree.get("items") or []
    return {"coins": tree.get("coins", 0), "hint": items[0] if len(items) > 0 else 0,
            "undo": items[1] if len(items) > 1 else 0, "level": tree.get("level", 0)}
