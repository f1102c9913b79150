#!/usr/bin/env bash
# Builds the page into build-web/ (or the folder given) with Debian's emscripten:
# build-web/web/index.html and txt2pcx_web.js, the renderer compiled to WebAssembly.
# Open build-web/web/index.html in a browser, from the file system or a web server.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-web}
shift || true
scripts/install-deps.sh scripts/deps/web.list
# Debian's emscripten runs its JavaScript optimizer with the node on PATH, which need
# not be Debian's: it finds the modules that Debian installs for it here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# zlib and libpng for WebAssembly: Debian builds them for the host only, so they are
# compiled here from Debian's sources, once, into $dir/libraries.
libraries=$PWD/$dir/libraries
compile_library() {  # name, source folder, C files (relative to it)
  local name=$1 source=$2
  shift 2
  local objects=$libraries/objects/$name
  mkdir -p "$objects"
  printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} \
    emcc -O2 -I"$libraries/include" -c "$source/{}" -o "$objects/{}.o"
  rm -f "$libraries/lib/lib$name.a"
  emar rcs "$libraries/lib/lib$name.a" "$objects"/*.o
}
if [ ! -e "$libraries/lib/libpng.a" ]; then
  mkdir -p "$libraries/include" "$libraries/lib"
  zlib=$(scripts/debian-source.sh zlib "$libraries/source")
  cp "$zlib/zlib.h" "$zlib/zconf.h" "$libraries/include/"
  compile_library z "$zlib" adler32.c compress.c crc32.c deflate.c inffast.c inflate.c \
    inftrees.c trees.c uncompr.c zutil.c
  libpng=$(scripts/debian-source.sh libpng1.6 "$libraries/source")
  cp "$libpng/png.h" "$libpng/pngconf.h" "$libraries/include/"
  cp "$libpng/scripts/pnglibconf.h.prebuilt" "$libraries/include/pnglibconf.h"
  compile_library png "$libpng" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c \
    pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
fi

emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTXT2PCX_TESTS=OFF \
  -DCMAKE_FIND_ROOT_PATH="$libraries" \
  -DZLIB_INCLUDE_DIR="$libraries/include" -DZLIB_LIBRARY="$libraries/lib/libz.a" \
  -DPNG_PNG_INCLUDE_DIR="$libraries/include" -DPNG_LIBRARY="$libraries/lib/libpng.a" \
  "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
