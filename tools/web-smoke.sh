#!/usr/bin/env bash
# Builds the web version, serves it on 127.0.0.1 and checks in headless chromium that it
# reaches the home screen at a phone's viewport (tests/web/smoke.js). Installs chromium and the
# pinned DevTools client the first time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/apt.sh"
mapfile -t missing < <(missing_packages chromium python3)
install_packages web-smoke "${missing[@]}"
"$root/tools/web.sh" --out "$root/build-web/site" >/dev/null

client="$root/build-web/webtest"
mkdir -p "$client"
if ! cmp -s "$root/tests/web/package.json" "$client/package.json"; then
  cp "$root/tests/web/package.json" "$client/package.json"
  (cd "$client" && npm install --silent --no-audit --no-fund >/dev/null)
fi

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$root/tools/web-serve.py" "$root/build-web/site" "$port" >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
NODE_PATH="$client/node_modules" node "$root/tests/web/smoke.js" "http://127.0.0.1:$port/" "$client/home.png"
