#!/usr/bin/env bash
# Unpacks the Debian 12 source of a package into a folder (debian-source.sh PACKAGE DIR)
# and prints the path of the unpacked tree. For libraries that Debian ships built only
# for the host (the WebAssembly build compiles zlib and libpng from their sources).
# Adds a deb-src entry beside the system's debian.sources when there is none.
set -euo pipefail
package=$1
dir=$2
mkdir -p "$dir"
existing=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
if [ -n "$existing" ]; then echo "$existing"; exit 0; fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
wait_lock=(-o DPkg::Lock::Timeout=900)
sources=/etc/apt/sources.list.d/debian.sources
src_list=/etc/apt/sources.list.d/debian-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  sed 's/^Types: deb$/Types: deb-src/' "$sources" | $SUDO tee "$src_list" >/dev/null
  $SUDO apt-get "${wait_lock[@]}" update -qq >&2
fi
# The security archive serves no sources here: the release's own version.
( cd "$dir" && apt-get source -qq "$package/bookworm" >&2 )
find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1
