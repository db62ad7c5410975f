#!/usr/bin/env bash
# Installs what building, playing and testing need: Debian packages and the two fonts (npm).
# Idempotent and quiet when everything is already present; uses sudo when not root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libstb-dev
  libcurl4-openssl-dev nlohmann-json3-dev libfast-float-dev libfmt-dev
)

. "$root/tools/apt.sh"
mapfile -t missing < <(missing_packages "${packages[@]}")
# Some machines carry a Node.js build that bundles npm and conflicts with Debian's npm package.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
install_packages setup "${missing[@]}"

# Fonts: the npm tarballs hold the TTFs (and .ttf.png previews, which we skip).
fonts="$root/Assets/Resources/Fonts"
install_font() {
  local pkg=$1 inner=$2 target=$3
  [ -s "$fonts/$target" ] && return 0
  echo "setup: fetching font $pkg"
  local tmp
  tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent "$pkg" >/dev/null 2>&1 && tar -xzf ./*.tgz)
  mkdir -p "$fonts"
  cp "$tmp/package/$inner" "$fonts/$target"
  rm -rf "$tmp"
}
install_font @expo-google-fonts/lilita-one 400Regular/LilitaOne_400Regular.ttf "Lilita One SDF.ttf"
install_font @expo-google-fonts/poetsen-one 400Regular/PoetsenOne_400Regular.ttf "Poetsen One SDF.ttf"
