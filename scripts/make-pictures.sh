#!/usr/bin/env bash
# Remakes the README's pictures, docs/images/*.svg, as txt2pcx writes them: every example
# with each of the four shipped definition files (NAME.svg with txt2pcx.def,
# NAME-square.svg, NAME-term.svg and NAME-screen.svg), and glyphfont's demonstration
# with screen.def, which draws what glyphfont's screen shows. SVG, since the page scales
# them (README, Pictures); and docs/images/scheme-auto.png, the flowchart with
# --scheme=auto in Chromium on a light and a dark page (scripts/scheme-picture.mjs, with
# the page tests' puppeteer-core). Builds txt2pcx into build-pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/build.list
scripts/build.sh build-pictures -DTXT2PCX_TESTS=OFF
mkdir -p docs/images
for text in examples/*.txt; do
  name=$(basename "$text" .txt)
  build-pictures/txt2pcx/txt2pcx "$text" "docs/images/$name.svg" >/dev/null
  for def in square term screen; do
    build-pictures/txt2pcx/txt2pcx "$text" "docs/images/$name-$def.svg" "$def.def" >/dev/null
  done
done
# glyphfont's demonstration (UTF-8) as txt2pcx draws it, white on black like the screen.
build-pictures/txt2pcx/txt2pcx docs/glyphfont-demo.txt docs/images/glyphfont-demo.svg screen.def /i >/dev/null
# --scheme=auto, as Chromium shows it with either colour scheme.
[ -d tests/web/node_modules ] || tests/web/install.sh
build-pictures/txt2pcx/txt2pcx examples/flowchart.txt build-pictures/flowchart-auto.svg --scheme=auto \
  "--title=A flowchart: start, read a record, last record?, print total, stop" >/dev/null
node scripts/scheme-picture.mjs build-pictures/flowchart-auto.svg docs/images/scheme-auto.png
ls docs/images/*.svg docs/images/scheme-auto.png
