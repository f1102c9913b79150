#!/usr/bin/env bash
# Cross-compiles txt2pcx.exe for 64-bit Windows with MinGW-w64 into build-windows/
# (or the folder given): build-windows/txt2pcx/txt2pcx.exe, with txt2pcx.def,
# square.def and term.def beside it. The .exe is linked statically and needs no DLL.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
shift || true
scripts/install-deps.sh scripts/deps/windows.list
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
