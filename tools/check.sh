#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the web build in headless chromium
# (tools/web-test.sh, which installs emscripten, chromium and the DevTools client itself), then
# the sanitizer builds (ASan+UBSan over every label, TSan over the threaded code). The sanitizer
# builds compile only what their labels test. Installs what is missing first (tools/setup.sh).
# --quick runs the normal build only. A test that fails once fails the check: nothing is retried.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"

jobs=$(nproc)
quick=0
[ "${1:-}" = "--quick" ] && quick=1

all_labels=(core solve save story engine look online app)
threaded_labels=(engine solve online app)

# run PRESET [LABEL ...]: builds the preset (everything, or only the labels' tests) and runs
# the tests (every one, or the labels').
run() {
  local preset=$1
  shift
  local labels=("$@") targets=() args=(--preset "$preset" -j "$jobs" --no-tests=error)
  echo "== $preset build${labels:+ (${labels[*]})}"
  cmake --preset "$preset" >/dev/null
  for label in "${labels[@]}"; do targets+=("tests_$label"); done
  cmake --build --preset "$preset" -j "$jobs" ${targets:+--target "${targets[@]}"}
  echo "== $preset tests${labels:+ (${labels[*]})}"
  if [ ${#labels[@]} -gt 0 ]; then
    args+=(-L "^($(IFS='|'; echo "${labels[*]}"))\$")
  else
    args+=(-LE '^web$')  # the browser tests have a stage of their own
  fi
  ctest "${args[@]}"
}

start=$SECONDS
run default
if [ $quick -eq 0 ]; then
  echo "== web build and browser tests"
  web_start=$SECONDS
  MJ_JOBS=$jobs "$root/tools/web-test.sh" -j "$jobs"
  echo "== web stage took $(( (SECONDS - web_start) / 60 )) min $(( (SECONDS - web_start) % 60 )) s"
  run asan "${all_labels[@]}"
  run tsan "${threaded_labels[@]}"
fi
echo "== check passed in $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
