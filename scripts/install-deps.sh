#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that the build and the tests need and
# that are missing. The lists are scripts/deps/*.list, one package per line.
set -euo pipefail
cd "$(dirname "$0")/.."
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=(scripts/deps/*.list)
missing=()
for list in "${lists[@]}"; do
  while read -r package _; do
    case "$package" in ""|\#*) continue ;; esac
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
  done < "$list"
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
. scripts/lib/as-root.sh
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
