#!/usr/bin/env bash
# Remakes the README's pictures, docs/images/*.png, from our own PCX output: every
# example with the default definition file, and the code page 437 examples with the
# square-corner one as well.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list scripts/deps/deffile.list
scripts/render-examples.sh
for name in boxes network; do
  build/txt2pcx/txt2pcx "examples/$name.txt" "out/$name-square.pcx" txt2pcx-square.def >/dev/null
done
mkdir -p docs/images
pairs=()
for pcx in out/*.pcx; do
  pairs+=("$pcx" "docs/images/$(basename "$pcx" .pcx).png")
done
/usr/bin/python3 tools/pcx_to_png.py "${pairs[@]}"
ls docs/images/*.png
