#!/usr/bin/env bash
# Remakes the README's pictures, docs/images/*.png, from our own PCX output: every
# example with each of the three shipped definition files (NAME.png with txt2pcx.def,
# NAME-square.png and NAME-term.png), and glyphfont's demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list scripts/deps/deffile.list
scripts/render-examples.sh
pairs=()
for text in examples/*.txt; do
  name=$(basename "$text" .txt)
  for def in square term; do
    build/txt2pcx/txt2pcx "$text" "out/$name-$def.pcx" "$def.def" >/dev/null
    pairs+=("out/$name-$def.pcx" "docs/images/$name-$def.png")
  done
  pairs+=("out/$name.pcx" "docs/images/$name.png")
done
# glyphfont's demonstration (UTF-8) as txt2pcx draws it, white on black like the screen.
build/txt2pcx/txt2pcx docs/glyphfont-demo.txt out/glyphfont-demo.pcx /i >/dev/null
pairs+=(out/glyphfont-demo.pcx docs/images/glyphfont-demo.png)
mkdir -p docs/images
/usr/bin/python3 tools/pcx_to_png.py "${pairs[@]}"
ls docs/images/*.png
