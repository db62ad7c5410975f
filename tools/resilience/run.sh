#!/usr/bin/env bash
# Every resilience run of the game, then one summary line: "RESILIENCE OK" or what failed.
#   tools/resilience/run.sh --game build-x/moonlit-jars [--kills N] [--short] [--seed S]
#                           [--slow K] [--work DIR] [--keep]
# --kills N  kills per kind (purchase, giftcode, play, corrupt main; default 30); --short: 4 each
# --slow K   stretch every time window (set by itself to 3 for a sanitizer build)
# --work DIR where the private Assets copies, data folders and logs go (default: a new folder
#            under /tmp, removed afterwards unless something failed or --keep is given)
set -u
# The usage is the comment block above, and only that.
usage() { sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
game="" kills=30 seed="" slow="" work="" keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --game) game="${2:-}"; shift 2 ;;
    --kills) kills="${2:-}"; shift 2 ;;
    --short) kills=4; shift ;;
    --seed) seed="${2:-}"; shift 2 ;;
    --slow) slow="${2:-}"; shift 2 ;;
    --work) work="${2:-}"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
if [ -z "$game" ] || [ ! -x "$game" ]; then
  echo "run.sh: --game needs the built game binary (build-x/moonlit-jars)" >&2
  exit 2
fi
case "$kills" in ''|*[!0-9]*) echo "run.sh: --kills needs a number" >&2; exit 2 ;; esac
if [ -z "$slow" ]; then
  # A sanitizer build runs several times slower: give every window room.
  if grep -q -a -m1 -e __asan_init -e __tsan_init "$game"; then slow=3; else slow=1; fi
fi
made=0
if [ -z "$work" ]; then
  work="$(mktemp -d /tmp/mj-resilience-XXXXXX)"
  made=1
fi
mkdir -p "$work"

failed=()
seedargs=()
[ -n "$seed" ] && seedargs=(--seed "$seed")
# section NAME TITLE [ARGS...]: one tool's run (NAME.py), its output kept in NAME.out; a failure
# names the tool in the summary.
section() {
  local name=$1 title=$2
  shift 2
  echo "== $title"
  python3 "$here/$name.py" --game "$game" --slow "$slow" --work "$work/$name" "$@" | tee "$work/$name.out"
  [ "${PIPESTATUS[0]}" = 0 ] || failed+=("$name")
}
section kills "kills: $kills per kind (windows x$slow)" --kills "$kills" "${seedargs[@]}"
section corrupt "corruptions"
# SDK calls that fail in the native layer, one at a time: the game contains each of them.
section throws "throw switches"
# A broken main save met by a kill: the backup, or what the kill left, must still load.
section mainkill "corrupt main, then kills: $kills" --kills "$kills" "${seedargs[@]}"
# Special files at the save's names, files past their caps, a full disk (a tmpfs: root only).
section disks "special files and a full disk"
# Faults outside these tools that are known and not fixed yet do not fail the run: name them.
known="$(grep -h -o '^  KNOWN [^:]*' "$work/kills.out" "$work/corrupt.out" | sed 's/^  KNOWN //' | paste -sd, -)"
[ -n "$known" ] && echo "known faults still open: $known"

if [ ${#failed[@]} -eq 0 ]; then
  [ "$made" = 1 ] && [ "$keep" = 0 ] && rm -rf "$work"
  echo "RESILIENCE OK"
  exit 0
fi
echo "RESILIENCE FAILED: ${failed[*]} (logs in $work)"
exit 1
