#!/usr/bin/env bash
# Remakes the README's pictures, docs/images/*.png, as txt2pcx writes them: every example
# with each of the three shipped definition files (NAME.png with txt2pcx.def,
# NAME-square.png and NAME-term.png), and glyphfont's demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list
scripts/build.sh build -DTXT2PCX_TESTS=OFF
mkdir -p docs/images
for text in examples/*.txt; do
  name=$(basename "$text" .txt)
  build/txt2pcx/txt2pcx "$text" "docs/images/$name.png" >/dev/null
  for def in square term; do
    build/txt2pcx/txt2pcx "$text" "docs/images/$name-$def.png" "$def.def" >/dev/null
  done
done
# glyphfont's demonstration (UTF-8) as txt2pcx draws it, white on black like the screen.
build/txt2pcx/txt2pcx docs/glyphfont-demo.txt docs/images/glyphfont-demo.png /i >/dev/null
ls docs/images/*.png
