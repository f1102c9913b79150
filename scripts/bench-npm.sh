#!/usr/bin/env bash
# The npm packages' figures: builds the tarballs (scripts/build-npm.sh) and the native
# program (build-bench/, Release), installs the tarballs offline into a scratch project
# and runs bench/npm/bench.mjs there with the corpus of real diagrams ($TXT2PCX_CORPUS, or
# the examples). About a minute. Figures only: nothing passes or fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-npm.sh dist/npm >/dev/null
tests/npm/install.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTXT2PCX_TESTS=OFF >/dev/null
cmake --build build-bench -j 8 --target txt2pcx txt2pcx_def_files >/dev/null
corpus=${TXT2PCX_CORPUS:-$PWD/../shared/corpus/real}
[ -d "$corpus" ] || corpus=examples
version=$(sed -n 's/^project(txt2pcx VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
project=$(mktemp -d)
trap 'rm -rf "$project"' EXIT
echo '{"name": "bench", "private": true}' >"$project/package.json"
(cd "$project" && npm install --offline --no-audit --no-fund --loglevel=error --cache "$project/.npm-cache" \
  "$OLDPWD"/dist/npm/{txt2pcx,markdown-it-txt2pcx,rehype-txt2pcx}-"$version".tgz)
echo "node $(node --version), corpus $corpus"
node bench/npm/bench.mjs "$project" "$PWD/build-bench/txt2pcx/txt2pcx" "$corpus" "$PWD/tests/npm" "$PWD/dist/npm"
