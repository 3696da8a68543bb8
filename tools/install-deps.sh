#!/usr/bin/env bash
# Installs the Debian packages the game, its tests, benchmarks and the browser build need.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3 libcurl4-openssl-dev
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
  libstb-dev nlohmann-json3-dev
  librsvg2-bin fonts-wqy-microhei
  xvfb xauth sox
  emscripten node-acorn nodejs
  python3-fonttools pngquant chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
