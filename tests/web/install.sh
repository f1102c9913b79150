#!/usr/bin/env bash
# What the page's tests need from npm: puppeteer-core, at the versions of
# package-lock.json, into tests/web/node_modules. It drives the system's Chromium and
# downloads no browser. Installs Debian's npm first where there is no npm.
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v npm >/dev/null; then
  ../../scripts/install-deps.sh ../../scripts/deps/npm.if-missing
fi
npm ci --no-audit --no-fund --loglevel=error
