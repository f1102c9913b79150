#!/usr/bin/env bash
# The pandoc filter's benchmark (bench/integrations_bench.py, under a minute): a document
# of 500 diagrams built without the filter, with an empty-process filter, and with the
# txt2pcx filter cold and warm. Builds Release into build-bench/. Extra arguments go to
# the script (e.g. --runs 9).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps/integrations.list
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTXT2PCX_TESTS=OFF >/dev/null
cmake --build build-bench -j 8 --target txt2pcx txt2pcx_def_files
/usr/bin/python3 bench/integrations_bench.py --txt2pcx build-bench/txt2pcx/txt2pcx \
  --work build-bench/integrations "$@"
