#!/usr/bin/env bash
# Unpacks the newest Debian 12 source of a package that the mirror serves into a folder
# and prints the path of the unpacked tree; one unpacked there before is kept:
#
#   scripts/debian-source.sh PACKAGE DIR
#
# For libraries that Debian builds only for the host: libpng for MinGW-w64
# (scripts/build-libpng-mingw.sh), zlib and libpng for WebAssembly (scripts/build-web.sh).
# `apt-get source` needs a deb-src entry: one is added beside the system's deb entries,
# with the same URIs, suites and keys.
set -euo pipefail
package=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
unpacked() { find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1; }
existing=$(unpacked)
if [ -n "$existing" ]; then echo "$existing"; exit 0; fi

. "$(dirname "$0")/lib/as-root.sh"
if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
  sources=/etc/apt/sources.list.d/debian.sources
  [ -f "$sources" ] || { echo "no $sources to take the deb-src entry from" >&2; exit 1; }
  sed 's/^Types: deb$/Types: deb-src/' "$sources" | as_root tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  apt_get update -qq
fi

# The newest version the mirror serves: a security update may be listed before its
# files reach the mirror, so every listed version is tried, newest first.
log=$dir/$package-source.log
for version in $(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -rV); do
  if (cd "$dir" && apt-get source -qq "$package=$version" >"$log" 2>&1); then
    echo "Debian source $package $version" >&2
    unpacked
    exit 0
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -name "$package[-_]*" -exec rm -rf {} +
done
cat "$log" >&2
echo "apt-get source $package failed" >&2
exit 1
