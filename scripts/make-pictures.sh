#!/usr/bin/env bash
# Remakes the README's pictures, docs/images/*.svg, as txt2pcx writes them: every example
# with the default definition file, and the code page 437 examples with the square-corner
# one as well. SVG, since the page scales them (README, Pictures).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list
scripts/build.sh build -DTXT2PCX_TESTS=OFF
mkdir -p docs/images
for text in examples/*.txt; do
  build/txt2pcx/txt2pcx "$text" "docs/images/$(basename "$text" .txt).svg" >/dev/null
done
for name in boxes network; do
  build/txt2pcx/txt2pcx "examples/$name.txt" "docs/images/$name-square.svg" square.def >/dev/null
done
# glyphfont's demonstration (UTF-8) as txt2pcx draws it, white on black like the screen.
build/txt2pcx/txt2pcx docs/glyphfont-demo.txt docs/images/glyphfont-demo.svg /i >/dev/null
ls docs/images/*.svg
