#!/bin/sh
# Puts Moonlit Jars into the desktop's menus for this user (no root): the entry
# moonlit-jars.desktop under ~/.local/share/applications and its icon at 48, 128, 256 and 512
# pixels under ~/.local/share/icons/hicolor ($XDG_DATA_HOME instead of ~/.local/share when set).
#   tools/desktop/install.sh [--build DIR]     install (DIR: the build folder holding moonlit-jars
#                                              and gameicon; default: the newest build* folder
#                                              that is not a sanitizer build)
#   tools/desktop/install.sh --uninstall       remove what install put there
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
apps="$data/applications"
icons="$data/icons/hicolor"
sizes="48 128 256 512"

refresh() {
  command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "$apps" >/dev/null 2>&1 || true
  command -v gtk-update-icon-cache >/dev/null 2>&1 && gtk-update-icon-cache -q -t "$icons" >/dev/null 2>&1 || true
}

mode=install
build=
while [ $# -gt 0 ]; do
  case "$1" in
    --uninstall) mode=uninstall ;;
    --build) [ $# -ge 2 ] || { echo "install.sh: --build needs a folder" >&2; exit 2; }; build=$2; shift ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "install.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$mode" = uninstall ]; then
  rm -f "$apps/moonlit-jars.desktop"
  for s in $sizes; do rm -f "$icons/${s}x${s}/apps/moonlit-jars.png"; done
  refresh
  echo "Moonlit Jars removed from $apps and $icons"
  exit 0
fi

if [ -z "$build" ]; then
  # The newest build folder that holds both programs and is no sanitizer build.
  build=$(ls -dt "$root"/build*/ 2>/dev/null | while read -r d; do
    grep -qs '^MJ_SANITIZE:STRING=.' "$d/CMakeCache.txt" && continue
    if [ -x "$d/moonlit-jars" ] && [ -x "$d/gameicon" ]; then echo "$d"; break; fi
  done)
  [ -n "$build" ] || { echo "install.sh: no build folder with moonlit-jars and gameicon; build them first or pass --build DIR" >&2; exit 1; }
fi
build=$(cd "$build" && pwd)
for p in moonlit-jars gameicon; do
  [ -x "$build/$p" ] || { echo "install.sh: $build/$p is missing; build it first" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
"$build/gameicon" --bundle "$stage" "$build/moonlit-jars"
mkdir -p "$apps"
for s in $sizes; do
  mkdir -p "$icons/${s}x${s}/apps"
  cp "$stage/icons/hicolor/${s}x${s}/apps/moonlit-jars.png" "$icons/${s}x${s}/apps/moonlit-jars.png"
done
cp "$stage/moonlit-jars.desktop" "$apps/moonlit-jars.desktop"
refresh
echo "Moonlit Jars installed: $apps/moonlit-jars.desktop (runs $build/moonlit-jars)"
