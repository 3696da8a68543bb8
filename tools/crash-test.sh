#!/usr/bin/env bash
# Kills headless play with SIGKILL at random instants, round after round on one data folder, and checks
# after each kill that the saved progress is whole: preferences.db opens and passes SQLite's integrity
# check (and the game never had to move it aside), the level index matches the level counter, the bucks
# are the 50 per completed level (plus the payout of a level not yet left), and neither the counter nor
# the bucks is ever lower than before the kill. Then one round on a full disk must fail with exit code 3.
#
#   bash tools/crash-test.sh [ROUNDS] [BINARY]     (defaults: 300, build/release/carwash or build/asan/carwash)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-300}
bin=${2:-}
if [ -z "$bin" ]; then
  for b in build/release/carwash build/asan/carwash; do [ -x "$b" ] && { bin=$b; break; }; done
fi
[ -x "$bin" ] || { echo "crash-test: no carwash binary (build first)"; exit 1; }
command -v sqlite3 >/dev/null || { echo "crash-test: needs the sqlite3 shell (apt-get install sqlite3)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
# exec: the background job's pid is the game's own, so the kill reaches it.
play() { exec env -u DISPLAY "$bin" --headless --autoplay --levels 1 --seed "$1" --data-dir "$data" >/dev/null 2>&1; }

# How long one uncut round takes, to spread the kills over it (milliseconds).
start=$(date +%s%N)
(play 1) || { echo "crash-test: an uncut round failed"; exit 1; }
span=$(( ($(date +%s%N) - start) / 1000000 + 1 ))

value() { sqlite3 "$data/preferences.db" "SELECT COALESCE((SELECT value FROM preferences WHERE key = '$1'), 0)" 2>&1 || true; }
counter=0 bucks=0 failures=0 finished=0
began=$(date +%s%N)
for ((round = 1; round <= rounds; ++round)); do
  play "$round" &
  pid=$!
  sleep "$(printf '0.%03d' $(( (RANDOM * 32768 + RANDOM) % span )))" 2>/dev/null || sleep 0.05
  if kill -KILL "$pid" 2>/dev/null; then :; else finished=$((finished + 1)); fi
  wait "$pid" 2>/dev/null || true

  problem=""
  if [ -e "$data/preferences.db" ]; then
    check=$(sqlite3 "$data/preferences.db" "PRAGMA integrity_check" 2>&1 || true)
    [ "$check" = "ok" ] || problem="integrity check: $check"
  fi
  if [ -z "$problem" ] && ls "$data"/preferences.db.corrupt-* >/dev/null 2>&1; then
    problem="the game moved an unreadable store aside"
  fi
  if [ -z "$problem" ] && [ -e "$data/preferences.db" ]; then
    index=$(value zev_ozad_current_level)
    now_counter=$(value zev_ozad_top_level_number)
    now_bucks=$(value zev_ozad_current_bucks)
    paid=$(value zev_ozad_paid_level_number)
    if ! [[ "$index$now_counter$now_bucks$paid" =~ ^[0-9]+$ ]]; then
      problem="unreadable values: '$index' '$now_counter' '$now_bucks' '$paid'"
    elif [ "$index" -ne $((now_counter % 7)) ]; then
      problem="torn: level index $index with counter $now_counter"
    elif [ "$now_bucks" -ne $((50 * now_counter)) ] &&
         ! { [ "$now_bucks" -eq $((50 * (now_counter + 1))) ] && [ "$paid" -eq $((now_counter + 1)) ]; }; then
      problem="torn: $now_bucks bucks with counter $now_counter (paid for level $paid)"
    elif [ "$now_counter" -lt "$counter" ] || [ "$now_bucks" -lt "$bucks" ]; then
      problem="lowered: counter $counter -> $now_counter, bucks $bucks -> $now_bucks"
    fi
    counter=$now_counter bucks=$now_bucks
  fi
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    echo "crash-test: round $round: $problem"
  fi
done
seconds=$(( ($(date +%s%N) - began) / 1000000 ))
echo "crash-test: $rounds rounds ($finished ran to the end) in $((seconds / 1000)).$(printf '%03d' $((seconds % 1000))) s with $bin:" \
     "$failures torn or lowered states; $counter levels completed, $bucks bucks"

# A full disk (files may not grow past 6 KiB: the start-up check still fits, a level's save does not):
# the run must not report success, and the store keeps what it had.
before=$(sqlite3 "$data/preferences.db" "SELECT group_concat(key || '=' || value, ' ') FROM preferences")
set +e
(trap '' XFSZ; ulimit -f 6; play 1)
code=$?
set -e
after=$(sqlite3 "$data/preferences.db" "SELECT group_concat(key || '=' || value, ' ') FROM preferences")
if [ "$code" -ne 3 ] || [ "$before" != "$after" ]; then
  failures=$((failures + 1))
  echo "crash-test: a full disk gave exit code $code (not 3); store before: $before; after: $after"
else
  echo "crash-test: a full disk: exit code 3, the store as it was"
fi
[ "$failures" -eq 0 ]
