#!/usr/bin/env bash
# Builds the web version of the game and serves it on 127.0.0.1, printing its address.
#   tools/web.sh [--port N] [--out DIR]
# --out DIR writes the static site into DIR for any web server (which must send the two
# cross-origin isolation headers tools/web-serve.py sends) and serves nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
port=8080
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    *) echo "web: unknown option $1 (use --port N, --out DIR)" >&2; exit 2 ;;
  esac
done
jobs=${MJ_JOBS:-5}

"$root/tools/setup.sh"
"$root/tools/web-setup.sh"
export NODE_PATH=/usr/share/nodejs
build="$root/build-web/game"
if [ ! -f "$build/build.ninja" ]; then
  emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$root/build-web/configure.log" 2>&1 ||
    { echo "web: configuring failed, see build-web/configure.log" >&2; exit 1; }
fi
cmake --build "$build" -j "$jobs" --target moonlit-jars

# The favicon and home-screen icon: the game's own icon, painted by the desktop tool.
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target gameicon >/dev/null

site=${out:-$root/build-web/site}
mkdir -p "$site"
cp "$build"/moonlit-jars.{js,wasm,data,worker.js} "$root"/app/web/index.html "$root"/app/web/manifest.webmanifest "$site"/
"$root/build/gameicon" "$site/icon.png" 256 >/dev/null
if [ -n "$out" ]; then
  echo "web: the site is in $site"
  exit 0
fi
exec python3 "$root/tools/web-serve.py" "$site" "$port"
