#!/usr/bin/env bash
# The benchmark: builds Release into build-bench/, makes the workloads there and runs
# txt2pcx, the netpbm pipeline and the physical-limit proxy side by side, then the
# micro-benchmarks of the hot loops (about 3 minutes); workloads (a) and (b) run with the
# four shipped definition files as well. Extra arguments go to bench/run_bench.py
# (e.g. --only a,b).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench/deps.list
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTXT2PCX_BENCH=ON -DTXT2PCX_TESTS=OFF >/dev/null
cmake --build build-bench -j 8 --target txt2pcx txt2pcx_def_files rle_proxy micro_benchmarks
/usr/bin/python3 bench/run_bench.py --txt2pcx build-bench/txt2pcx/txt2pcx \
  --proxy build-bench/bench/rle_proxy --work build-bench/bench/work \
  --shipped build-bench/txt2pcx/txt2pcx.def build-bench/txt2pcx/square.def build-bench/txt2pcx/term.def \
  build-bench/txt2pcx/screen.def \
  "$@"
echo
build-bench/bench/micro_benchmarks --benchmark_min_time=0.5
