#!/usr/bin/env bash
# Cross-builds libpng for 64-bit Windows from Debian's own source package (Debian ships
# no MinGW-w64 libpng; its zlib for MinGW-w64 is libz-mingw-w64-dev), as a static library
# installed into DIR/install (include/, lib/libpng16.a). Done once: an existing install
# is kept. The source comes from `apt-get source`, which needs a deb-src entry: one is
# added beside the system's deb entries, with the same URIs, suites and keys.
#
#   scripts/build-libpng-mingw.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=$(mkdir -p "$1" && cd "$1" && pwd)
[ -f "$dir/install/lib/libpng16.a" ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if ! apt-get source --print-uris libpng1.6 >/dev/null 2>&1; then
  sources=/etc/apt/sources.list.d/debian.sources
  [ -f "$sources" ] || { echo "no $sources to take the deb-src entry from" >&2; exit 1; }
  sed 's/^Types: deb$/Types: deb-src/' "$sources" | $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
fi

rm -rf "$dir/source" "$dir/build"
mkdir -p "$dir/source"
# The newest version the mirror serves: a security update may be listed before its
# files reach the mirror, so every listed version is tried, newest first.
fetched=""
for version in $(apt-cache showsrc libpng1.6 | awk '/^Version:/ { print $2 }' | sort -rV); do
  if (cd "$dir/source" && apt-get source -qq "libpng1.6=$version" >"$dir/source.log" 2>&1); then
    fetched=$version
    break
  fi
  rm -rf "${dir:?}/source"/*
done
[ -n "$fetched" ] || { cat "$dir/source.log" >&2; echo "apt-get source libpng1.6 failed" >&2; exit 1; }
src=$(find "$dir/source" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
[ -n "$src" ] || { echo "no libpng source folder in $dir/source" >&2; exit 1; }

mingw=/usr/x86_64-w64-mingw32
cmake -S "$src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$dir/install" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DZLIB_LIBRARY="$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw/include" >/dev/null
cmake --build "$dir/build" -j "$(nproc)" >/dev/null
cmake --install "$dir/build" >/dev/null
echo "libpng for MinGW-w64: $dir/install (Debian source $fetched)"
