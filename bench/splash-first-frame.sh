#!/usr/bin/env bash
# Benchmark: the time from launching carwash to the splash's first frame, on a fresh data folder each run:
#   window     the game in a window (under Xvfb when there is no display), to the first frame shown
#   offscreen  the offscreen renderer (`--screenshot` after one step), to the first frame rendered and finished
# The game logs the wall clock of those moments; this subtracts the launch time. Prints each run and the
# median of each mode.
# Usage: bench/splash-first-frame.sh [CARWASH_BINARY] [RUNS] [MODES...]   (modes default: window offscreen)
set -euo pipefail
bin="$(realpath "${1:-build/release/carwash}")"
runs="${2:-7}"
shift $(( $# > 2 ? 2 : $# ))
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(window offscreen)

one() { # mode -> milliseconds, or nothing
    local mode="$1" d s f pid line
    d="$(mktemp -d)"
    s="$(date +%s%3N)"
    if [ "$mode" = window ]; then
        line="window: first frame shown at"
        "$bin" --data-dir "$d" --log "$d/log.txt" > /dev/null 2>&1 &
    else
        line="offscreen: frame rendered at"
        env -u DISPLAY "$bin" --screenshot "$d/shot.png" --at 0.001 --data-dir "$d" --log "$d/log.txt" > /dev/null 2>&1 &
    fi
    pid=$!
    for _ in $(seq 500); do grep -q "$line" "$d/log.txt" 2> /dev/null && break; sleep 0.01; done
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    grep -q "splash: first frame" "$d/log.txt" 2> /dev/null || { rm -rf "$d"; return 0; } # not the splash
    f="$(sed -n "s/.*$line \([0-9]*\) ms/\1/p" "$d/log.txt")"
    rm -rf "$d"
    [ -n "$f" ] && echo $((f - s))
}
if [ -z "${DISPLAY:-}" ] && [ -z "${CW_IN_XVFB:-}" ] && [[ " ${modes[*]} " == *" window "* ]]; then
    exec env CW_IN_XVFB=1 xvfb-run -a "$0" "$bin" "$runs" "${modes[@]}"
fi
for mode in "${modes[@]}"; do
    all=()
    for i in $(seq "$runs"); do
        ms="$(one "$mode")"
        echo "$mode run $i: splash first frame ${ms:-?} ms after launch"
        [ -n "$ms" ] && all+=("$ms")
    done
    if [ ${#all[@]} -gt 0 ]; then
        median="$(printf '%s\n' "${all[@]}" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')"
        echo "$mode: median ${median} ms over ${#all[@]} run(s)"
    fi
done
