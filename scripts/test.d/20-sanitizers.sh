#!/usr/bin/env bash
# The whole ctest suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/. The end-to-end tests run the sanitized txt2pcx (CMake hands them its
# path). Tests labelled no_asan are left out: they cap the address space, and ASan
# reserves terabytes of shadow memory at start, so under a cap it cannot even start. The
# Wine tests (label wine) run txt2pcx.exe, which no sanitizer instruments: they ran once;
# so did the page's (label web) and the npm packages' (label npm), whose renderer is the
# WebAssembly build.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTXT2PCX_SANITIZE=ON \
  -DTXT2PCX_WINDOWS_BUILD= -DTXT2PCX_WEB_BUILD= -DTXT2PCX_NPM_DIST= >/dev/null
cmake --build build-asan -j "$jobs"
# halt_on_error and abort_on_error make a finding end the test with a failure;
# UBSan is built without recovery (-fno-sanitize-recover=all). LeakSanitizer checks every
# process at its end, and the repeated-runs unit test after its thousand runs.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE "no_asan|wine"
