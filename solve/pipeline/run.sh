#!/bin/sh
# Bakes the shipped levels from the pictures in Assets/Resources/Levels with the project's
# settings. Runs levelpipe from this folder, so its relative paths (../../Assets/Resources/Levels,
# ../../Logs/...) reach the repository root. See README.md beside this script.
#
#   run.sh                 full bake: synthetic stand-ins for missing pictures, generate all
#                          50 levels, select along the curve, move limits, more candidates
#                          for any level left without one, verify
#   run.sh levels SPEC     re-bake some levels (SPEC like 3-7,12) after their pictures changed
#   run.sh select          re-select from the existing candidates (no generation), verify
#   run.sh third           re-pick levels 34-50 with select-third, then their move limits
#   run.sh limits          recompute and store every level's move limit, verify
#   run.sh verify          verify only
#   run.sh -- ARGS...      any other levelpipe command line
#
# Environment: CANDIDATES (12), PLAYOUTS (12), WORKERS (0: one per core), OFFSET (0),
# LEVELPIPE (the binary; default ../../build/levelpipe, else the first build*/levelpipe found).
set -eu
cd "$(dirname "$0")"

CANDIDATES=${CANDIDATES:-12}
PLAYOUTS=${PLAYOUTS:-12}
WORKERS=${WORKERS:-0}
OFFSET=${OFFSET:-0}

BIN=${LEVELPIPE:-}
if [ -z "$BIN" ]; then
  for candidate in ../../build/levelpipe ../../build-*/levelpipe; do
    if [ -x "$candidate" ]; then BIN=$candidate; break; fi
  done
fi
if [ -z "$BIN" ] || [ ! -x "$BIN" ]; then
  echo "run.sh: no levelpipe binary; build it with: cmake --build build --target levelpipe" >&2
  exit 2
fi

pipe() { "$BIN" --workers "$WORKERS" "$@"; }
settings="--candidates $CANDIDATES --playouts $PLAYOUTS --offset $OFFSET"

# Levels that ended without any solvable candidate get up to three more rounds of generation,
# each with four times the candidates and fresh seed numbers (offset + 100, + 200, + 300).
retry_failed() {
  for round in 1 2 3; do
    failed=$(sed -n 's/^ *\([0-9][0-9]*\)  FAILED: no solvable candidate.*/\1/p' ../../Assets/Resources/Levels/select_report.txt 2>/dev/null | paste -sd, -)
    [ -n "$failed" ] || return 0
    echo "run.sh: no candidate yet for levels $failed; generating more (round $round)"
    pipe bake-levels "$failed" --candidates $((CANDIDATES * 4)) --playouts "$PLAYOUTS" \
      --offset $((OFFSET + 100 * round)) || true
  done
}

mode=${1:-bake}
[ $# -gt 0 ] && shift
case "$mode" in
  bake)
    pipe pictures
    # shellcheck disable=SC2086
    pipe bake $settings "$@" || true
    retry_failed
    pipe verify ;;
  levels)
    [ $# -ge 1 ] || { echo "run.sh levels SPEC (for example 3-7,12)" >&2; exit 2; }
    spec=$1; shift
    pipe pictures
    # shellcheck disable=SC2086
    pipe bake-levels "$spec" $settings "$@" || true
    retry_failed
    pipe verify ;;
  select)
    pipe select-curve "$@" || true
    pipe verify ;;
  third)
    pipe select-third "$@"
    pipe move-stats --playouts 12 --from 34 --to 50 --write
    pipe verify ;;
  limits)
    pipe move-stats --playouts 12 --from 1 --to 50 --write "$@"
    pipe verify ;;
  verify)
    pipe verify "$@" ;;
  --)
    pipe "$@" ;;
  *)
    echo "run.sh: unknown mode $mode (bake, levels SPEC, select, third, limits, verify, -- ARGS)" >&2
    exit 2 ;;
esac
