#!/usr/bin/env bash
# Remakes the README's pictures, docs/images/*.png, as txt2pcx writes them: every example
# with the default definition file, and the code page 437 examples with the square-corner
# one as well.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list
scripts/build.sh build -DTXT2PCX_TESTS=OFF
mkdir -p docs/images
for text in examples/*.txt; do
  build/txt2pcx/txt2pcx "$text" "docs/images/$(basename "$text" .txt).png" >/dev/null
done
for name in boxes network; do
  build/txt2pcx/txt2pcx "examples/$name.txt" "docs/images/$name-square.png" square.def >/dev/null
done
# glyphfont's demonstration (UTF-8) as txt2pcx draws it, white on black like the screen.
build/txt2pcx/txt2pcx docs/glyphfont-demo.txt docs/images/glyphfont-demo.png /i >/dev/null
ls docs/images/*.png
