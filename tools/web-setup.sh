#!/usr/bin/env bash
# Installs what the web build needs: Debian's emscripten and header-only libraries, then SDL2,
# SDL2_ttf and FreeType built from Debian's source packages as static WebAssembly libraries in
# build-web/deps/ (emscripten's own ports need a writable cache, and Debian's is frozen).
# Idempotent and quiet when everything is already present; uses sudo when not root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build-web/deps"
prefix="$deps/prefix"
jobs=${MJ_JOBS:-5}
# The game's worker threads run as pthreads on Web Workers: every object in the link needs the
# shared-memory build.
cflags="-pthread"
# Debian keeps emscripten's JavaScript modules (acorn) here; a Node.js from elsewhere misses them.
export NODE_PATH=/usr/share/nodejs

packages=(emscripten dpkg-dev libfast-float-dev libfmt-dev nlohmann-json3-dev libstb-dev cmake ninja-build pkg-config)

. "$root/tools/apt.sh"
mapfile -t missing < <(missing_packages "${packages[@]}")
install_packages web-setup "${missing[@]}"

# `apt-get source` needs source entries for the archive the machine already uses: mirror its
# binary entries (deb822 or one-line form) as deb-src.
ensure_sources() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then return 0; fi
  echo "web-setup: adding source entries for the Debian archive" >&2
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      as_root tee /etc/apt/sources.list.d/moonlit-jars-src.sources >/dev/null
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      as_root tee /etc/apt/sources.list.d/moonlit-jars-src.list >/dev/null
  fi
  as_root apt-get update -qq
}

# Unpacks Debian's source package $1 under $deps/src and prints its folder.
fetch_source() {
  local pkg=$1
  mkdir -p "$deps/src/$pkg"
  local dir
  dir=$(find "$deps/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [ -z "$dir" ]; then
    ensure_sources
    (cd "$deps/src/$pkg" && apt-get source -qq "$pkg" >/dev/null 2>&1) ||
      { echo "web-setup: apt-get source $pkg failed" >&2; exit 1; }
    dir=$(find "$deps/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  echo "$dir"
}

# Builds Debian's source package $1 with emcmake into $prefix, once; the rest are CMake options.
build_library() {
  local pkg=$1
  shift
  local stamp="$cflags $*"
  [ "$(cat "$deps/$pkg.done" 2>/dev/null)" = "$stamp" ] && return 0
  echo "web-setup: building $pkg for the web"
  local src
  src=$(fetch_source "$pkg")
  rm -rf "$deps/build/$pkg"
  emcmake cmake -S "$src" -B "$deps/build/$pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/$pkg.log" 2>&1 &&
    cmake --build "$deps/build/$pkg" -j "$jobs" >>"$deps/$pkg.log" 2>&1 &&
    cmake --install "$deps/build/$pkg" >>"$deps/$pkg.log" 2>&1 ||
    { echo "web-setup: building $pkg failed, see $deps/$pkg.log" >&2; exit 1; }
  echo "$stamp" >"$deps/$pkg.done"
}

build_library libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
build_library freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build_library libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_INSTALL=ON

# SDL2_ttf installs its pkg-config file only as a shared library; the static one needs FreeType.
if [ ! -f "$prefix/lib/pkgconfig/SDL2_ttf.pc" ]; then
  cat >"$prefix/lib/pkgconfig/SDL2_ttf.pc" <<EOF
Name: SDL2_ttf
Description: SDL2_ttf, static for the web
Version: 2.20
Requires: sdl2 freetype2
Cflags: -I$prefix/include/SDL2
Libs: -L$prefix/lib -lSDL2_ttf
EOF
fi

# stb: Debian ships the implementations only as a native library, so compile the three the game
# uses from its headers, with a pkg-config file of the same name as the desktop's.
if [ "$(cat "$deps/stb.done" 2>/dev/null)" != "$cflags" ]; then
  echo "web-setup: building stb for the web"
  mkdir -p "$deps/build/stb" "$prefix/lib/pkgconfig"
  printf '%s\n' '#define STB_IMAGE_IMPLEMENTATION' '#include <stb_image.h>' \
    '#define STB_IMAGE_WRITE_IMPLEMENTATION' '#include <stb_image_write.h>' \
    '#include <stb_vorbis.h>' >"$deps/build/stb/stb.c"
  emcc -O2 $cflags -I/usr/include/stb -c "$deps/build/stb/stb.c" -o "$deps/build/stb/stb.o"
  emar rcs "$prefix/lib/libstb.a" "$deps/build/stb/stb.o"
  cat >"$prefix/lib/pkgconfig/stb.pc" <<EOF
Name: stb
Description: stb single-file libraries, compiled for the web
Version: 0
Cflags: -I/usr/include/stb
Libs: -L$prefix/lib -lstb
EOF
  echo "$cflags" >"$deps/stb.done"
fi

# Header-only libraries, seen from the cross build without the rest of the machine's headers.
mkdir -p "$prefix/include" "$prefix/share/cmake"
for h in fmt fast_float nlohmann; do ln -sfn "/usr/include/$h" "$prefix/include/$h"; done
ln -sfn /usr/share/cmake/nlohmann_json "$prefix/share/cmake/nlohmann_json"
