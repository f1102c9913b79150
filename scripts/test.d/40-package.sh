#!/usr/bin/env bash
# The Debian package: scripts/package.sh builds it into dist/, then it is checked with
# lintian, installed on this machine with apt-get, used from PATH and purged again
# (tests/package/test_deb.py). Needs root, as CI has.
set -euo pipefail
cd "$(dirname "$0")/../.."
deb=$(scripts/package.sh dist | tail -n 1)
/usr/bin/python3 tests/package/test_deb.py "$deb" build-package
