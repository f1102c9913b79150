#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds, runs every test, then the
# further stages in scripts/test.d/ in the order of their names.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The house style: every C++ source as clang-format 14 writes it with .clang-format.
find bench fuzz glyphfont platform tests txt2pcx web -name node_modules -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -print0 \
  | xargs -0 clang-format --dry-run --Werror
scripts/build-windows.sh build-windows      # txt2pcx.exe, for the tests under Wine
tests/web/install.sh                        # puppeteer-core, from npm
scripts/build-npm.sh dist/npm               # the page in build-web/ (for the tests in Chromium), and
                                            # the npm packages from it
tests/npm/install.sh                        # their hosts and tools, from npm
scripts/build.sh build -DTXT2PCX_TESTS=ON -DTXT2PCX_WINDOWS_BUILD="$PWD/build-windows" \
  -DTXT2PCX_WEB_BUILD="$PWD/build-web" -DTXT2PCX_NPM_DIST="$PWD/dist/npm"
ctest --test-dir build --output-on-failure -j "$(nproc)"
for stage in scripts/test.d/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $stage"
  "$stage"
done
echo "all tests passed"
