#!/usr/bin/env bash
# Remakes the README's pictures, docs/images/*.svg, as txt2pcx writes them: every example
# with each of the three shipped definition files (NAME.svg with txt2pcx.def,
# NAME-square.svg and NAME-term.svg), and glyphfont's demonstration. SVG, since the page
# scales them (README, Pictures). Builds txt2pcx into build-pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list
scripts/build.sh build-pictures -DTXT2PCX_TESTS=OFF
mkdir -p docs/images
for text in examples/*.txt; do
  name=$(basename "$text" .txt)
  build-pictures/txt2pcx/txt2pcx "$text" "docs/images/$name.svg" >/dev/null
  for def in square term; do
    build-pictures/txt2pcx/txt2pcx "$text" "docs/images/$name-$def.svg" "$def.def" >/dev/null
  done
done
# glyphfont's demonstration (UTF-8) as txt2pcx draws it, white on black like the screen.
build-pictures/txt2pcx/txt2pcx docs/glyphfont-demo.txt docs/images/glyphfont-demo.svg /i >/dev/null
ls docs/images/*.svg
