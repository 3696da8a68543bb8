#!/usr/bin/env bash
# The browser build's weight as a visitor's browser fetches it: every file of the page's folder
# gzip -9'd (what a server compressing its responses sends), one line each, then the whole game and
# the part fetched before the first frame (the page, its script, wasm and preloaded data; the icons,
# the service worker and the later art, art/, come after it).
#   bash bench/web-bytes.sh [build/web]
set -euo pipefail
dir="${1:-build/web}"
[ -f "$dir/index.html" ] || { echo "web-bytes: no page in $dir (cmake --build --preset release --target web)"; exit 1; }
total=0
first=0
printf "%-32s %10s %10s\n" file bytes gzip-9
while IFS= read -r f; do
    raw=$(stat -c %s "$dir/$f")
    gz=$(gzip -9 -c "$dir/$f" | wc -c)
    printf "%-32s %10d %10d\n" "$f" "$raw" "$gz"
    total=$((total + gz))
    case "$f" in
        index.html | carwash.js | carwash.wasm | carwash.data) first=$((first + gz)) ;;
    esac
done < <(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
printf "whole game: %d bytes gzipped (goal <= 1000000: %s); before the first frame: %d\n" "$total" \
    "$([ "$total" -le 1000000 ] && echo met || echo NOT met)" "$first"
