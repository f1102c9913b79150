#!/usr/bin/env bash
# Fuzzing with libFuzzer (clang 14, ASan and UBSan): first every saved finding in
# fuzz/regressions/<target>/ is run again, then each target fuzzes for FUZZ_SECONDS
# (60) from the committed seeds in fuzz/corpus/<target>/, the three side by side. Any
# crash, failed check, leak or timeout fails the stage; the input is left in
# build-fuzz/fuzz/findings/ and belongs in fuzz/regressions/<target>/ once mended.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh scripts/deps/fuzz.list
seconds=${FUZZ_SECONDS:-60}
targets=(read_number cell_font pipeline)
CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTXT2PCX_FUZZ=ON \
  -DTXT2PCX_TESTS=OFF >/dev/null
cmake --build build-fuzz -j 8 --target "${targets[@]/#/fuzz_}"
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
export ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1
root=$PWD
findings=$root/build-fuzz/fuzz/findings
rm -rf "$findings" && mkdir -p "$findings"

for target in "${targets[@]}"; do
  saved=(fuzz/regressions/$target/*)
  [ -e "${saved[0]}" ] || continue
  echo "== fuzz_$target: ${#saved[@]} saved findings"
  build-fuzz/fuzz/fuzz_$target "${saved[@]/#/$root/}" >"$findings/$target-regressions.log" 2>&1 \
    || { tail -40 "$findings/$target-regressions.log"; exit 1; }
done

pids=()
for target in "${targets[@]}"; do
  # Absolute names: a run that fails while loading its definition file leaves the
  # working directory at the program's own folder.
  corpus=$root/build-fuzz/fuzz/corpus-$target  # grows here; the committed seeds stay as they are
  rm -rf "$corpus" && mkdir -p "$corpus"
  build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" "$corpus" "$root/fuzz/corpus/$target" \
    >"$findings/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$findings/$target.log" \
      | grep -o '[0-9]*$') runs in ${seconds} s, no finding"
  else
    echo "fuzz_$target FAILED:"; tail -40 "$findings/$target.log"; failed=1
  fi
done
exit $failed
