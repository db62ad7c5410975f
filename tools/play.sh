#!/usr/bin/env bash
# Builds the game and starts it. Installs what is missing first (tools/setup.sh). Only the game
# binary is built, not the tests, benchmarks or tools; tools/check.sh builds everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target moonlit-jars
exec "$root/build/moonlit-jars" "$@"
