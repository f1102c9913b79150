#!/usr/bin/env bash
# Remakes the README's pictures, docs/images/*.png, from our own PCX output: every
# example with the default definition file, and the code page 437 examples with the
# square-corner one as well.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list scripts/deps/deffile.list
scripts/render-examples.sh
for name in boxes network; do
  build/txt2pcx/txt2pcx "examples/$name.txt" "out/$name-square.pcx" square.def >/dev/null
done
# glyphfont's demonstration (UTF-8) as txt2pcx draws it, white on black like the screen.
build/txt2pcx/txt2pcx docs/glyphfont-demo.txt out/glyphfont-demo.pcx /i >/dev/null
mkdir -p docs/images
pairs=()
for name in $(basename -s .txt examples/*.txt) boxes-square network-square glyphfont-demo; do
  pairs+=("out/$name.pcx" "docs/images/$name.png")
done
/usr/bin/python3 tools/pcx_to_png.py "${pairs[@]}"
ls docs/images/*.png
