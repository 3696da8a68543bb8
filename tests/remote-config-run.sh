#!/usr/bin/env bash
# The game against a remote settings server on loopback (started and stopped here, on 127.0.0.1 only):
#   1. a fresh install served ads on (AdsOff 1) with the timer scheme plays through the splash: exit 0,
#      the settings fetched and applied, interstitials no closer than NextInterstitialDelay game seconds;
#   2. a restart served malformed JSON keeps the stored settings and says so once in the log.
# Usage: tests/remote-config-run.sh CARWASH_BINARY
set -euo pipefail
bin="$(realpath "$1")"
work="$(mktemp -d)"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/data"
cat > "$work/www/ads-on.json" <<'JSON'
{"AdsSettings": "{\"ShowInternetPopup\":true,\"NextInterstitialDelay\":25,\"IsFixOrTimerAds\":2,\"AdsOff\":1}", "IsFixOrTimerAds": "phase_02"}
JSON
printf '{"AdsSettings": "{\\"AdsOff\\":0' > "$work/www/broken.json"

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/www" > "$work/server.out" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
    port="$(sed -n 's/.*Serving HTTP on 127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$work/server.out")"
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "the loopback server did not start"; cat "$work/server.out"; exit 1; }
base="http://127.0.0.1:$port"

fail() { echo "remote-config-run: $*"; exit 1; }

# 1. ads on, timer scheme
"$bin" --headless --autoplay --levels 3 --seed 7 --remote-config "$base/ads-on.json" --data-dir "$work/data" \
    --events "$work/events1.jsonl" --log "$work/log1.txt" > "$work/out1.txt" || fail "run 1 exited $? ($(cat "$work/out1.txt"))"
python3 - "$work/events1.jsonl" "$work/data/preferences.db" <<'PY' || fail "run 1: see above"
import json, sqlite3, sys
events = [json.loads(line) for line in open(sys.argv[1])]
def has(*prefix):
    return [e for e in events if e["data"][:len(prefix)] == list(prefix)]
applied = has("Monetization", "RemoteSettings", "Applied")
assert applied, "no applied fetch in the events"
assert json.loads(applied[0]["data"][3])["AdsOff"] == 1, applied[0]
shows = [e["time"] for e in has("Monetization", "AdShown", "Interstitial")]
assert shows, "no interstitial shown"
gaps = [b - a for a, b in zip(shows, shows[1:])]
assert all(g >= 25 for g in gaps), f"interstitials closer than 25 s: {shows}"
rewarded = has("Monetization", "RewardEarned")
db = sqlite3.connect(sys.argv[2])
prefs = {row[0]: row[-1] for row in db.execute("select * from preferences")}
stored = prefs["RemoteValues"]
assert json.loads(stored)["AdsOff"] == 1 and json.loads(stored)["IsFixOrTimerAds"] == 2, stored
scheme = prefs.get("IsFixOrTimerAds")
assert str(scheme) == "2", f"the stored scheme is {scheme}"
print(f"run 1: settings applied, {len(shows)} interstitial(s) at {shows}, {len(rewarded)} rewarded ad(s) paid")
PY

# 2. a restart served malformed JSON
"$bin" --headless --autoplay --levels 3 --seed 7 --remote-config "$base/broken.json" --data-dir "$work/data" \
    --events "$work/events2.jsonl" --log "$work/log2.txt" > "$work/out2.txt" || fail "run 2 exited $? ($(cat "$work/out2.txt"))"
kept="$(grep -c 'keeping the cached settings' "$work/log2.txt" || true)"
[ "$kept" = 1 ] || fail "run 2: the log says $kept times that it keeps the cached settings"
python3 - "$work/data/preferences.db" <<'PY' || fail "run 2: see above"
import json, sqlite3, sys
stored = {row[0]: row[-1] for row in sqlite3.connect(sys.argv[1]).execute("select * from preferences")}["RemoteValues"]
assert json.loads(stored)["AdsOff"] == 1, stored
print("run 2: malformed document, the stored settings kept")
PY
echo "remote-config-run: ok"
