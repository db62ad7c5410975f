#!/usr/bin/env bash
# Builds everything and starts the game. Installs what is missing first (tools/setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec "$root/build/moonlit-jars" "$@"
