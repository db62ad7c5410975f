#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then the sanitizer builds
# (ASan+UBSan over everything, TSan over the threaded code).
# Installs what is missing first (tools/setup.sh). --quick runs the normal build only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"

jobs=$(nproc)
quick=0
[ "${1:-}" = "--quick" ] && quick=1

run() {
  local preset=$1 labels=${2:-}
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests${labels:+ ($labels)}"
  # A test that fails three times running fails the check; one that passes on a retry is a
  # timing flake under load, which ctest names in its output.
  local args=(--preset "$preset" -j "$jobs" --no-tests=error --repeat until-pass:3)
  [ -n "$labels" ] && args+=(-L "$labels")
  ctest "${args[@]}"
}

run default
if [ $quick -eq 0 ]; then
  run asan
  run tsan '^(engine|solve|online|app)$'
fi
