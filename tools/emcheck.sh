#!/usr/bin/env bash
# Compiles src/platform without its back-ends with Debian's emscripten (em++, clang, libc++), so nothing
# the browser build cannot compile creeps into the engine layer.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/emcheck
emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCW_PLATFORM_ONLY=ON \
  -DCW_BUILD_TESTS=OFF -DCW_BUILD_BENCH=OFF > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out"
echo "emcheck: src/platform compiles with $(em++ --version | head -1)"
