#!/usr/bin/env bash
# The web build's figures: the files a first load transfers (gzip-compressed), the time to the
# home screen's first frame, a frame's work during a busy drain, and the hint's latency in the
# browser beside the native figure on the same 100 positions. Builds what it needs; prints the
# figures (not part of the tests). Runs pinned to MJ_CORES (default 4-14).
#   tools/web-bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cores=${MJ_CORES:-4-14}
jobs=${MJ_JOBS:-5}
pin() { taskset -c "$cores" "$@"; }
. "$root/tools/apt.sh"
. "$root/tools/web-client.sh"
install_web_client web-bench

pin "$root/tools/web.sh" --out "$root/build-web/site" >/dev/null
export NODE_PATH=/usr/share/nodejs
pin cmake --build "$root/build-web/game" -j "$jobs" --target bench_web_hint >/dev/null
site="$root/build-web/site"
cp "$root"/build-web/game/bench_web_hint.{js,wasm,data,worker.js} "$root/bench/web/hint.html" "$site"/
cmake --preset default >/dev/null
pin cmake --build --preset default -j "$jobs" --target bench_solve >/dev/null

echo "== files of a first load, gzip-compressed (target under 15 MB in all)"
python3 - "$site" <<'PY'
import gzip, os, sys
site = sys.argv[1]
groups = {"wasm": ["moonlit-jars.wasm"], "data": ["moonlit-jars.data"],
          "js": ["moonlit-jars.js", "moonlit-jars.worker.js"],
          "page": ["index.html", "manifest.webmanifest", "icon.png"]}
total = 0
for name, files in groups.items():
    raw = packed = 0
    for f in files:
        body = open(os.path.join(site, f), "rb").read()
        raw += len(body)
        packed += len(gzip.compress(body, 6))
    total += packed
    print(f"{name:5} {packed / 1e6:7.2f} MB  ({raw / 1e6:.2f} MB before compression)")
print(f"total {total / 1e6:7.2f} MB")
PY

native() {
  pin "$root/build/bench/bench_solve" --benchmark_filter='^BM_HintAll/' --benchmark_format=json 2>/dev/null |
    python3 -c "import json, sys; b = json.load(sys.stdin)['benchmarks'][0]; print(b['median_ms'], b['worst_ms'])"
}

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$root/tools/web-serve.py" "$site" "$port" >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
sleep 0.5

# The native hint on either side of the browser's run, on the same cores in the same minutes.
before=$(native)
echo "== in headless chromium"
browser=$(NODE_PATH="$web_client/node_modules" pin node "$root/bench/web/figures.js" "http://127.0.0.1:$port/")
echo "$browser"
after=$(native)
python3 - "$before" "$after" "$browser" <<'PY'
import re, sys
native = [list(map(float, s.split())) for s in sys.argv[1:3]]
m = re.search(r"median_ms=([\d.]+) worst_ms=([\d.]+)", sys.argv[3])
print("== the hint on the same 100 positions")
print("native (BM_HintAll): median %.3f / %.3f ms, worst %.3f / %.3f ms (before / after the browser's run)"
      % (native[0][0], native[1][0], native[0][1], native[1][1]))
if m:
    web = float(m.group(1)), float(m.group(2))
    mean = [(native[0][i] + native[1][i]) / 2 for i in range(2)]
    print("browser / native: median x%.2f, worst x%.2f (against the mean of the native runs)"
          % (web[0] / mean[0], web[1] / mean[1]))
PY
