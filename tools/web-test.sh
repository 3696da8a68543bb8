#!/usr/bin/env bash
# Builds the browser page (build/web) and runs it in headless chromium (tests/web/browser-test.mjs).
# playwright-core comes from npm into tests/web/node_modules (git-ignored); the browser is Debian's
# chromium, never one that Playwright would download. Screenshots go to build/web-test.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v chromium > /dev/null || { echo "web-test: chromium not found: bash tools/install-deps.sh"; exit 1; }
command -v npm > /dev/null || { echo "web-test: npm not found (it comes with nodejs)"; exit 1; }

# A native tree only for the host tools (atlaspack) and the `web` target.
mkdir -p build
if [ ! -f build/release/build.ninja ]; then
  cmake --preset release > build/web-release.configure.log 2>&1 || { cat build/web-release.configure.log; exit 1; }
fi
cmake --build --preset release --target web

if [ ! -d tests/web/node_modules/playwright-core ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix tests/web --no-audit --no-fund --no-package-lock \
    --loglevel=error
fi
node tests/web/browser-test.mjs "$@"
