#!/usr/bin/env bash
# Runs the browser tests (CTest label `web`): builds the web version into build-web/site,
# installs Debian's chromium and the pinned DevTools client (tests/web/package.json) the first
# time, and runs the tests in headless chromium against the site served on 127.0.0.1. Extra
# arguments go to ctest (e.g. -R Phone).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/apt.sh"
. "$root/tools/web-client.sh"
install_web_client web-test
"$root/tools/web.sh" --out "$root/build-web/site" >/dev/null

cmake --preset default >/dev/null
ctest --test-dir "$root/build" -L '^web$' --no-tests=error --output-on-failure "$@"
