#!/usr/bin/env bash
# Makes the README's pictures of glyphfont in DOSBox and on the Linux console in qemu
# (docs/images/glyphfont-*.png). Not part of the test suite: it needs an X server,
# which it runs itself with Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list scripts/deps/decoders.list scripts/deps/glyphfont.list
missing=()
for package in xvfb xdotool; do
  [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)" = "install ok installed" ] ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
# The static glyphfont and the console checker are test programs: the tests are turned
# on again in case render-examples.sh or make-pictures.sh configured build/ without them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTXT2PCX_TESTS=ON >/dev/null
cmake --build build -j "$(nproc)" --target glyphfont_dos glyphfont_static console_font_check
/usr/bin/python3 scripts/glyphfont-screenshots.py
