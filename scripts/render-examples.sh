#!/usr/bin/env bash
# Builds txt2pcx into build-examples/ and renders every example with the default
# definition file (the txt2pcx.def that the build puts beside the program) straight to
# PNG, since the picture's name ends in .png; a name without it gets the PCX form.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list
scripts/build.sh build-examples -DTXT2PCX_TESTS=OFF
mkdir -p out
for text in examples/*.txt; do
  [ -e "$text" ] || continue
  name=$(basename "$text" .txt)
  build-examples/txt2pcx/txt2pcx "$text" "out/$name.png" >/dev/null
  echo "-> out/$name.png"
done
echo "The pictures are in $(pwd)/out (PNG, black on white)."
