#!/usr/bin/env bash
# Builds the Debian package txt2pcx_<version>_amd64.deb into dist/ (or the folder
# given): a Release build in build-package/ with CPack's DEB generator, the Depends
# line from dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
dist=${1:-dist}
scripts/install-deps.sh scripts/deps/build.list scripts/deps/package.list
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DTXT2PCX_TESTS=OFF \
  -DTXT2PCX_SANITIZE=OFF -DTXT2PCX_FUZZ=OFF >/dev/null
cmake --build build-package -j "$(nproc)"
mkdir -p "$dist"
rm -f build-package/txt2pcx_*.deb
(cd build-package && cpack -G DEB >/dev/null)
package=$(cd build-package && ls txt2pcx_*_amd64.deb)
cp "build-package/$package" "$dist/"
echo "$dist/$package"
