#!/usr/bin/env bash
# The page's input latency with a diagram of 4,000 by 4,000 characters loaded, in
# Debian's Chromium, headless (tests/web/latency.bench.mjs; build the page first with
# scripts/build-web.sh and install puppeteer-core with tests/web/install.sh). Pages to
# compare may be given (their index.html); the default is build-web/web/index.html.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node tests/web/latency.bench.mjs "$@"
