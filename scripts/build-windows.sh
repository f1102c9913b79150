#!/usr/bin/env bash
# Cross-compiles txt2pcx.exe for 64-bit Windows with MinGW-w64 into build-windows/
# (or the folder given): build-windows/txt2pcx/txt2pcx.exe, with txt2pcx.def,
# square.def, term.def and screen.def beside it. The .exe is linked statically (libpng and zlib too)
# and needs no DLL.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
shift || true
scripts/install-deps.sh scripts/deps/windows.list
# libpng has no MinGW-w64 package in Debian: it is cross-built from Debian's source
# once into the build folder; zlib is Debian's libz-mingw-w64-dev.
scripts/build-libpng-mingw.sh "$dir/libpng"
libpng=$(cd "$dir/libpng/install" && pwd)
mingw=/usr/x86_64-w64-mingw32
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DPNG_LIBRARY="$libpng/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$libpng/include" \
  -DZLIB_LIBRARY="$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw/include" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
