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
emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTXT2PCX_TESTS=OFF "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
