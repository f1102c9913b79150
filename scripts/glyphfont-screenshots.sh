#!/usr/bin/env bash
# Makes the README's pictures of glyphfont in DOSBox and on the Linux console in qemu
# (docs/images/glyphfont-*.png). Not part of the test suite: it needs an X server,
# which it runs itself with Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list scripts/deps/decoders.list scripts/deps/glyphfont.list \
  scripts/deps/screenshots.extra
# The static glyphfont and the console checker are test programs: they are built with
# the tests, in a folder of this script's own.
cmake -S . -B build-screenshots -DCMAKE_BUILD_TYPE=Release -DTXT2PCX_TESTS=ON >/dev/null
cmake --build build-screenshots -j "$(nproc)" --target glyphfont_dos glyphfont_static console_font_check
BUILD_DIR=build-screenshots /usr/bin/python3 scripts/glyphfont-screenshots.py
