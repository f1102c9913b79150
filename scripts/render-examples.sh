#!/usr/bin/env bash
# Builds txt2pcx and renders every example with the default definition file (the
# txt2pcx.def that the build puts beside the program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list
scripts/build.sh build -DTXT2PCX_TESTS=OFF
mkdir -p out
for text in examples/*.txt; do
  [ -e "$text" ] || continue
  name=$(basename "$text" .txt)
  build/txt2pcx/txt2pcx "$text" "out/$name.pcx" >/dev/null
  echo "-> out/$name.pcx"
done
echo "The pictures are in $(pwd)/out (PCX, black on white)."
