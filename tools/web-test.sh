#!/usr/bin/env bash
# Runs the browser tests (CTest label `web`): builds the web version into build-web/site,
# installs Debian's chromium and the pinned DevTools client (tests/web/package.json) the first
# time, and runs the tests in headless chromium against the site served on 127.0.0.1. Extra
# arguments go to ctest (e.g. -R Phone).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/apt.sh"
mapfile -t missing < <(missing_packages chromium python3)
install_packages web-test "${missing[@]}"
"$root/tools/web.sh" --out "$root/build-web/site" >/dev/null

client="$root/build-web/webtest"
mkdir -p "$client"
if ! cmp -s "$root/tests/web/package.json" "$client/package.json" || [ ! -d "$client/node_modules/puppeteer-core" ]; then
  cp "$root/tests/web/package.json" "$client/package.json"
  (cd "$client" && npm install --silent --no-audit --no-fund --no-package-lock >/dev/null)
fi

cmake --preset default >/dev/null
ctest --test-dir "$root/build" -L '^web$' --no-tests=error --output-on-failure "$@"
