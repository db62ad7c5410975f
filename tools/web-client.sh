# Sourced by the scripts that drive the web build in a browser: installs Debian's chromium the
# first time, and the pinned DevTools client (tests/web/package.json) into build-web/webtest
# whenever the pin changes. Needs $root and tools/apt.sh.
web_client="$root/build-web/webtest"

install_web_client() {
  mapfile -t missing < <(missing_packages chromium python3)
  install_packages "$1" "${missing[@]}"
  mkdir -p "$web_client"
  if ! cmp -s "$root/tests/web/package.json" "$web_client/package.json" || [ ! -d "$web_client/node_modules/puppeteer-core" ]; then
    cp "$root/tests/web/package.json" "$web_client/package.json"
    (cd "$web_client" && npm install --silent --no-audit --no-fund --no-package-lock >/dev/null)
  fi
}
