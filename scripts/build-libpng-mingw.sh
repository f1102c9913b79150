#!/usr/bin/env bash
# Cross-builds libpng for 64-bit Windows from Debian's own source package (Debian ships
# no MinGW-w64 libpng; its zlib for MinGW-w64 is libz-mingw-w64-dev), as a static library
# installed into DIR/install (include/, lib/libpng16.a). Done once: an existing install
# is kept. The source comes from `apt-get source` (scripts/debian-source.sh).
#
#   scripts/build-libpng-mingw.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=$(mkdir -p "$1" && cd "$1" && pwd)
[ -f "$dir/install/lib/libpng16.a" ] && exit 0

rm -rf "$dir/source" "$dir/build"
src=$(scripts/debian-source.sh libpng1.6 "$dir/source")

mingw=/usr/x86_64-w64-mingw32
cmake -S "$src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$dir/install" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DZLIB_LIBRARY="$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw/include" >/dev/null
cmake --build "$dir/build" -j "$(nproc)" >/dev/null
cmake --install "$dir/build" >/dev/null
echo "libpng for MinGW-w64: $dir/install (from $src)"
