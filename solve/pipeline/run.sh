#!/bin/sh
# Bakes the shipped levels from the pictures in Assets/Resources/Levels with the project's
# settings. Runs levelpipe from this folder, so its relative paths (../../Assets/Resources/Levels,
# ../../Logs/...) reach the repository root. See README.md beside this script.
#
#   run.sh                 full bake: synthetic stand-ins for missing pictures, generate all
#                          50 levels, select along the curve, move limits, more candidates
#                          for any level whose pool is empty or small, the third arc, verify
#   run.sh levels SPEC     re-bake some levels (SPEC like 3-7,12) after their pictures changed
#   run.sh select          re-select from the existing candidates (no generation), verify
#   run.sh third           re-pick levels 34-50 with select-third, then their move limits
#   run.sh limits          recompute and store every level's move limit, verify
#   run.sh verify          verify only
#   run.sh -- ARGS...      any other levelpipe command line
#
# Environment: CANDIDATES (48), PLAYOUTS (12), WORKERS (0: one per core), OFFSET (0),
# POOL_MIN (20: smaller pools get more candidates), CURVE_END (third: the straight line of the
# first two arcs ends where the third arc starts), LEVELPIPE (the binary; default
# ../../build/levelpipe, else the first build*/levelpipe found).
set -eu
cd "$(dirname "$0")"

CANDIDATES=${CANDIDATES:-48}
PLAYOUTS=${PLAYOUTS:-12}
WORKERS=${WORKERS:-0}
OFFSET=${OFFSET:-0}
POOL_MIN=${POOL_MIN:-20}
CURVE_END=${CURVE_END:-third}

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

pipe() { "$BIN" "$@"; }
# Each command takes only its own options: the selections the curve's end and the workers,
# generation its settings as well, the move limits the workers.
select="--workers $WORKERS --curve-end $CURVE_END"
settings="--candidates $CANDIDATES --playouts $PLAYOUTS --offset $OFFSET $select"
limits="--workers $WORKERS --playouts 12 --write"

# Levels left without a candidate, or with fewer than POOL_MIN (the eight-colour levels 13-15
# with jars of up to five cells, mostly), get up to three more rounds of generation, each with
# four times the candidates. Round r takes the seed numbers from OFFSET + 9 x CANDIDATES +
# 36 x CANDIDATES x (r - 1) on, past every seed number of the rounds before.
# With a SPEC (like 3-7,12) only those levels are looked at.
more_candidates() {
  only=${1:-1-50}
  for round in 1 2 3; do
    small=$(awk -v min="$POOL_MIN" -v only="$only" '
      BEGIN { n = split(only, items, ","); for (i = 1; i <= n; i++) {
          m = split(items[i], ends, "-"); for (l = ends[1]; l <= ends[m]; l++) want[l] = 1 } }
      $1 ~ /^[0-9]+$/ && ($1 + 0) in want {
        if (/FAILED/) { print $1; next }
        n = $0; sub(/.*\(/, "", n); sub(/,.*/, "", n); if (n + 0 < min) print $1 }' \
      ../../Assets/Resources/Levels/select_report.txt 2>/dev/null | paste -sd, -)
    [ -n "$small" ] || return 0
    echo "run.sh: levels $small have no or few candidates; generating more (round $round)"
    # shellcheck disable=SC2086
    pipe bake-levels "$small" --candidates $((CANDIDATES * 4)) --playouts "$PLAYOUTS" \
      --offset $((OFFSET + 9 * CANDIDATES + 36 * CANDIDATES * (round - 1))) $select || true
  done
}

# The third arc (levels 34-50) rises from Balance::ThirdTermFloor; if no rising curve fits its
# pools, the straight curve's picks stay.
third_arc() {
  if pipe select-third --curve-end "$CURVE_END"; then
    # shellcheck disable=SC2086
    pipe move-stats $limits --from 34 --to 50
  else
    echo "run.sh: select-third found no rising curve; levels 34-50 keep the straight curve's picks"
  fi
}

mode=${1:-bake}
[ $# -gt 0 ] && shift
case "$mode" in
  bake)
    pipe pictures
    # shellcheck disable=SC2086
    pipe bake $settings "$@" || true
    more_candidates
    third_arc
    pipe verify ;;
  levels)
    [ $# -ge 1 ] || { echo "run.sh levels SPEC (for example 3-7,12)" >&2; exit 2; }
    spec=$1; shift
    pipe pictures
    # shellcheck disable=SC2086
    pipe bake-levels "$spec" $settings "$@" || true
    more_candidates "$spec"
    third_arc
    pipe verify ;;
  select)
    # shellcheck disable=SC2086
    pipe select-curve $select "$@" || true
    third_arc
    pipe verify ;;
  third)
    pipe select-third --curve-end "$CURVE_END" "$@"
    # shellcheck disable=SC2086
    pipe move-stats $limits --from 34 --to 50
    pipe verify ;;
  limits)
    # shellcheck disable=SC2086
    pipe move-stats $limits --from 1 --to 50 "$@"
    pipe verify ;;
  verify)
    pipe verify "$@" ;;
  --)
    pipe "$@" ;;
  *)
    echo "run.sh: unknown mode $mode (bake, levels SPEC, select, third, limits, verify, -- ARGS)" >&2
    exit 2 ;;
esac
