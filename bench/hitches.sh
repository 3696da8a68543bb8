#!/usr/bin/env bash
# Benchmark: hitches in play. The bot plays each level in a 540x960 window (under one Xvfb server when no
# display is set) with --frame-stats, and this prints per level the median frame interval, the slowest
# frame, and the frames longer than twice the median (the goal: none), with the game time of each.
# Mesa's software rasteriser compiles a variant of a shader the first time a draw meets a new state and
# keeps it in its disk cache (~/.cache/mesa_shader_cache): the first run on a machine meets those compiles
# as long frames; `MESA_SHADER_CACHE_DISABLE=true bash bench/hitches.sh` measures such a first run.
#
# Usage: bench/hitches.sh [BUILD_DIR] [SCENE...]     (defaults: build/release, every level scene)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
shift || true
scenes=("$@")
if [ ${#scenes[@]} -eq 0 ]; then
    scenes=("ZevOzad_Level1 (New)" ZevOzad_Level2 ZevOzad_Level3 ZevOzad_Level4 ZevOzad_Level5 ZevOzad_Level6
            ZevOzad_Level7)
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${CW_IN_XVFB:-}" ]; then
    exec env CW_IN_XVFB=1 xvfb-run -a -s "-screen 0 1080x1920x24" bash "$0" "$build" "${scenes[@]}"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for scene in "${scenes[@]}"; do
    d="$work/data"
    rm -rf "$d"
    if ! "$build/carwash" --autoplay --scene "$scene" --size 540x960 --data-dir "$d" \
            --frame-stats "$work/frames.txt" > "$work/out.txt" 2>&1; then
        echo "$scene: the run failed: $(tail -n 1 "$work/out.txt")"
        continue
    fi
    # Lines: "frame update build submit wait interval" after a header. The interval of a frame runs from its
    # start to the next one's; the play time of a frame is the sum of the intervals before it.
    awk 'NR > 1 && $1 ~ /^[0-9]+$/ && NF == 6 { print $6 + 0 }' "$work/frames.txt" > "$work/intervals.txt"
    n=$(wc -l < "$work/intervals.txt")
    if [ "$n" -eq 0 ]; then echo "$scene: no frames"; continue; fi
    median=$(sort -g "$work/intervals.txt" | sed -n "$(( (n + 1) / 2 ))p")
    awk -v scene="$scene" -v median="$median" '
        { n++; if (n > 1 && $1 + 0 > worst + 0) worst = $1 + 0
          if (n > 1 && $1 > 2 * median) { over++; if (over <= 8) list = list sprintf(" %.1f ms at %.2f s;", $1, clock) }
          clock += $1 / 1000 }
        END { printf "%s: %d frames, interval median %.2f ms, slowest after the first %.1f ms, %d frame(s) over 2x median%s\n",
                     scene, n, median, worst, over + 0, (over ? ":" list : "") }' "$work/intervals.txt"
done
