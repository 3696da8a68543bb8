#!/usr/bin/env bash
# The game against a remote settings server on loopback (started and stopped here, on 127.0.0.1 only):
#   1. a fresh install served ads on (AdsOff 1) with the timer scheme plays three levels through the
#      splash: the settings fetched and applied, at least two interstitials and never one sooner than
#      NextInterstitialDelay game seconds after the last interstitial or rewarded ad, and one locked choice
#      a level taken by watching its rewarded ad to the end, stored as unlocked;
#   2. a restart served malformed JSON keeps the stored settings (and says so once in the log) and the
#      unlock.
# A run that reaches a level whose scene this build does not have yet stops with exit code 4 and names
# the scene; that is accepted only when the build really lacks it, and the checks then cover the levels
# played.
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

# Runs the game; exit 0, or 4 for a level scene that this build does not have (checked with the binary).
play() {
    local name="$1"; shift
    local code=0
    "$bin" --headless --autoplay --seed 7 --data-dir "$work/data" --events "$work/$name-events.jsonl" \
        --log "$work/$name-log.txt" "$@" > "$work/$name-out.txt" 2> "$work/$name-err.txt" || code=$?
    if [ "$code" = 4 ]; then
        local scene
        scene="$(sed -n 's/.*needs the scene "\(.*\)", which this build does not have.*/\1/p' "$work/$name-out.txt")"
        [ -n "$scene" ] || fail "$name: exit 4 without a scene named ($(cat "$work/$name-out.txt"))"
        "$bin" --headless --scene "$scene" --seconds 0.01 --data-dir "$work/probe" > "$work/probe.txt" 2>&1 || true
        grep -q "there is no scene named" "$work/probe.txt" || fail "$name: exit 4 for \"$scene\", which the build has"
        echo "$name: stopped at \"$scene\", not built yet: $(cat "$work/$name-out.txt")"
    elif [ "$code" != 0 ]; then
        fail "$name exited $code ($(cat "$work/$name-out.txt"); $(head -c 2000 "$work/$name-err.txt"))"
    fi
}

# 1. ads on, timer scheme, three levels
play run1 --levels 3 --remote-config "$base/ads-on.json"
python3 - "$work/run1-events.jsonl" "$work/data/preferences.db" "$work/unlocked.txt" <<'PY' || fail "run 1: see above"
import json, sqlite3, sys
events = [json.loads(line) for line in open(sys.argv[1])]
def has(*prefix):
    return [e for e in events if e["data"][:len(prefix)] == list(prefix)]
def has_level(*rest):
    return [e for e in events if e["data"][0].startswith("LEVEL_") and e["data"][1:] == list(rest)]
applied = has("Monetization", "RemoteSettings", "Applied")
assert applied, "no applied fetch in the events"
settings = json.loads(applied[0]["data"][3])
assert settings["AdsOff"] == 1 and settings["IsFixOrTimerAds"] == 2, applied[0]
delay = settings["NextInterstitialDelay"]
levels = has_level("Next_Btn_Clicked")
assert len(levels) >= 2, f"only {len(levels)} level(s) finished"

# Interstitials on the game clock: at least two, each NextInterstitialDelay or more after the previous
# interstitial or rewarded ad shown.
shown = [(e["time"], e["data"][2]) for e in has("Monetization", "AdShown")
         if e["data"][2] in ("Interstitial", "Rewarded")]
inters = [t for t, f in shown if f == "Interstitial"]
assert len(inters) >= 2, f"{len(inters)} interstitial(s) shown: the spacing has nothing to compare"
for (a, fa), (b, fb) in zip(shown, shown[1:]):
    assert fb != "Interstitial" or b - a >= delay, \
        f"an interstitial at {b:.2f} s only {b - a:.2f} s after the {fa.lower()} ad at {a:.2f} s"

# The locked choices: each level's press asked for a rewarded ad that paid, and its option is stored.
asked = [e for e in events if e["data"][0].startswith("LEVEL_") and len(e["data"]) == 3
         and e["data"][2].endswith("_rewardedVideo")]
paid = has("Monetization", "RewardEarned")
assert asked and paid, f"{len(asked)} locked choice(s) asked for, {len(paid)} rewarded ad(s) paid"
# One locked choice a level at most (the unlock screen's claim counts as one).
per_level = {}
for e in asked + has_level("unlocking_sceen", "claim_btn_clicked"):
    per_level.setdefault(e["data"][0], []).append(e["data"][-1])
assert all(len(v) == 1 for v in per_level.values()), f"more than one locked choice in a level: {per_level}"
prefs = {row[0]: row[-1] for row in sqlite3.connect(sys.argv[2]).execute("select * from preferences")}
kept = [e["data"][2][: -len("_rewardedVideo")] for e in asked]
for o in kept:
    assert prefs.get(o + "_unlocked") == 1, f"{o} was paid for but is not stored as unlocked"
open(sys.argv[3], "w").write("\n".join(kept))
stored = json.loads(prefs["RemoteValues"])
assert stored["AdsOff"] == 1 and stored["IsFixOrTimerAds"] == 2, stored
assert str(prefs.get("IsFixOrTimerAds")) == "2", f"the stored scheme is {prefs.get('IsFixOrTimerAds')}"
print(f"run 1: {len(levels)} level(s); settings applied; interstitials at {[round(t, 2) for t in inters]} s "
      f"(delay {delay} s); {len(paid)} rewarded ad(s) paid; unlocked: {', '.join(kept)}")
PY

# 2. a restart served malformed JSON
play run2 --levels 1 --remote-config "$base/broken.json"
kept="$(grep -c 'keeping the cached settings' "$work/run2-log.txt" || true)"
[ "$kept" = 1 ] || fail "run 2: the log says $kept times that it keeps the cached settings"
python3 - "$work/data/preferences.db" "$work/unlocked.txt" <<'PY' || fail "run 2: see above"
import json, sqlite3, sys
prefs = {row[0]: row[-1] for row in sqlite3.connect(sys.argv[1]).execute("select * from preferences")}
assert json.loads(prefs["RemoteValues"])["AdsOff"] == 1, prefs["RemoteValues"]
for o in open(sys.argv[2]).read().split():
    assert prefs.get(o + "_unlocked") == 1, f"{o} is no longer unlocked after the restart"
print("run 2: malformed document, the stored settings and the unlocks kept")
PY
echo "remote-config-run: ok"
