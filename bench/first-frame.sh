#!/usr/bin/env bash
# Benchmark: the time from exec to the first frame on screen, in a 540x960 window (under one Xvfb server
# when there is no display), for the game and for its floor (bench/floor/window_floor.cpp: the same window
# and GL ES 3 context, one clear and one swap), alternating in the same run, each game run on a fresh data
# folder. Both print the wall clock of their first swap ("window: first frame shown at N ms"); this
# subtracts the time just before exec. Prints each run, the medians and their ratio.
# Usage: bench/first-frame.sh [BUILD_DIR] [RUNS] [-- extra carwash arguments, e.g. --scene NAME]
set -euo pipefail
build="$(realpath "${1:-build/release}")"
runs="${2:-9}"
shift $(($# < 2 ? $# : 2))
[ "${1:-}" = "--" ] && shift
extra=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${CW_IN_XVFB:-}" ]; then
    exec env CW_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs" -- "${extra[@]}"
fi
now_ms() { local t=$EPOCHREALTIME; echo $((${t/./} / 1000)); }
shown() { sed -n 's/.*window: first frame shown at \([0-9]*\) ms.*/\1/p' "$1" | head -1; }
game() {
    local d s f pid
    d="$(mktemp -d)"
    s="$(now_ms)"
    "$build/carwash" --data-dir "$d" --log "$d/log.txt" "${extra[@]}" > /dev/null 2>&1 &
    pid=$!
    for _ in $(seq 500); do grep -q "first frame shown" "$d/log.txt" 2> /dev/null && break; sleep 0.01; done
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    f="$(shown "$d/log.txt")"
    rm -rf "$d"
    [ -n "$f" ] && echo $((f - s))
}
floor() {
    local s out
    s="$(now_ms)"
    out="$(mktemp)"
    "$build/cw_window_floor" > "$out" 2> /dev/null || true
    f="$(shown "$out")"
    rm -f "$out"
    [ -n "$f" ] && echo $((f - s))
}
median() { sort -n | awk '{a[NR]=$1} END {if (NR) print (NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2)}'; }
g=() fl=()
# Each program starts on a settled server: the X server is still tearing down the last program's window
# and connection for a moment after it exits, and whichever starts then pays for it.
settle() { sleep 0.3; }
for i in $(seq "$runs"); do
    settle
    a="$(floor)"
    settle
    b="$(game)"
    echo "run $i: floor ${a:-?} ms, game ${b:-?} ms"
    [ -n "$a" ] && fl+=("$a")
    [ -n "$b" ] && g+=("$b")
done
mg="$(printf '%s\n' "${g[@]}" | median)"
mf="$(printf '%s\n' "${fl[@]}" | median)"
echo "median: floor $mf ms, game $mg ms, game / floor $(awk -v a="$mg" -v b="$mf" 'BEGIN {printf "%.2f", a / b}')"
