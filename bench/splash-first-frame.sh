#!/usr/bin/env bash
# Benchmark: the time from launching carwash to the splash's first frame, in a window (under Xvfb when
# there is no display), on a fresh data folder each run. The splash logs the wall clock of its first
# frame; this subtracts the launch time.
# Usage: bench/splash-first-frame.sh [CARWASH_BINARY] [RUNS]
set -euo pipefail
bin="$(realpath "${1:-build/release/carwash}")"
runs="${2:-5}"
one() {
    local d s f pid
    d="$(mktemp -d)"
    s="$(date +%s%3N)"
    "$bin" --data-dir "$d" --log "$d/log.txt" > /dev/null 2>&1 &
    pid=$!
    for _ in $(seq 200); do grep -q "splash: first frame" "$d/log.txt" 2> /dev/null && break; sleep 0.02; done
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    f="$(sed -n 's/.*splash: first frame at \([0-9]*\) ms/\1/p' "$d/log.txt")"
    rm -rf "$d"
    [ -n "$f" ] && echo $((f - s))
}
if [ -z "${DISPLAY:-}" ] && [ -z "${CW_IN_XVFB:-}" ]; then
    exec env CW_IN_XVFB=1 xvfb-run -a "$0" "$bin" "$runs"
fi
for i in $(seq "$runs"); do
    ms="$(one)"
    echo "run $i: splash first frame ${ms:-?} ms after launch"
done
