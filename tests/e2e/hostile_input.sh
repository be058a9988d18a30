#!/bin/bash
# The game against what a person or a crash can leave: 30 SIGKILLs at random moments of a headless
# run on one data folder (after each the store opens, passes the integrity check and no saved level
# went down), a stage with levels of 2^31-1, a -wal of another database beside the save, and a
# second game on a folder in use.
# Usage: bash hostile_input.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
BIN="$BUILD_DIR/app/beltbay"
WORK=$(mktemp -d)
RUNNING=
cleanup() {
    if [ -n "$RUNNING" ]; then
        kill -9 "$RUNNING" 2>/dev/null || true
        wait "$RUNNING" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
field() {
    python3 -c 'import json,sys; v=json.load(open(sys.argv[1]))[sys.argv[2]]; print(json.dumps(v) if isinstance(v,bool) else v)' "$1" "$2"
}
# levels DB: every saved level array, one entry a line ("Key index value"), sorted.
levels() {
    sqlite3 "$1" "SELECT key, value FROM prefs WHERE type = 'string' AND value LIKE '%|%'" |
        awk -F'|' '{ for (i = 2; i <= NF; i++) print $1, i - 2, $i }' | sort
}

# --- the kill soak -----------------------------------------------------------------------------
DATA="$WORK/soak"
cat >"$WORK/stage.json" <<'JSON'
{"factoryUnlocked": 2, "credit": "5000", "trucksCount": [3, 2], "truckCapacity": [9, 7]}
JSON
"$BIN" --headless --sim-seconds 5 --data-dir "$DATA" --scenario "$WORK/stage.json" >/dev/null 2>"$WORK/soak0.log" ||
    fail "the soak's first run exited with $?: $(tail -3 "$WORK/soak0.log")"
levels "$DATA/prefs.sqlite" >"$WORK/before"
[ -s "$WORK/before" ] || fail "no levels saved by the first run"
START=$SECONDS
for kill in $(seq 1 30); do
    [ $((SECONDS - START)) -lt 240 ] || fail "the soak took longer than 240 s"
    "$BIN" --headless --sim-seconds 120 --data-dir "$DATA" --seed "$kill" >/dev/null 2>"$WORK/soak.log" &
    RUNNING=$!
    # A random moment from the start-up to the middle of play.
    sleep "$(python3 -c 'import random; print(random.uniform(0.02, 1.5))')"
    kill -9 "$RUNNING" 2>/dev/null || true
    wait "$RUNNING" 2>/dev/null || true
    RUNNING=
    [ -f "$DATA/prefs.sqlite" ] || fail "kill $kill: no store left"
    CHECK=$(sqlite3 "$DATA/prefs.sqlite" "PRAGMA integrity_check")
    [ "$CHECK" = ok ] || fail "kill $kill: integrity check says $CHECK"
    levels "$DATA/prefs.sqlite" >"$WORK/after"
    # Each level is where it was or higher.
    join <(awk '{print $1"#"$2, $3}' "$WORK/before" | sort) <(awk '{print $1"#"$2, $3}' "$WORK/after" | sort) |
        awk -v k="$kill" '$3 < $2 { print "kill " k ": " $1 " went down from " $2 " to " $3; bad = 1 } END { exit bad }' ||
        fail "a saved level went down"
    [ "$(wc -l <"$WORK/after")" -ge "$(wc -l <"$WORK/before")" ] || fail "kill $kill: saved levels were lost"
    cp "$WORK/after" "$WORK/before"
done
# After all that, a run still starts from the save.
"$BIN" --headless --sim-seconds 5 --data-dir "$DATA" --report "$WORK/soak.json" 2>"$WORK/soak-end.log" ||
    fail "the run after the soak exited with $?"
[ "$(field "$WORK/soak.json" factory_unlocked)" = 2 ] || fail "the run after the soak lost the open factories"
echo "kill soak: 30 kills in $((SECONDS - START)) s, store whole after each"

# --- a stage with levels no tuning reaches ---------------------------------------------------
cat >"$WORK/huge.json" <<'JSON'
{"factoryUnlocked": 1, "trucksCount": [2147483647], "truckCapacity": [2147483647],
 "workerCapacity": [2147483647], "processUnitSpeed": [2147483647], "truckLoadSpeed": [2147483647]}
JSON
timeout 120 "$BIN" --headless --sim-seconds 10 --data-dir "$WORK/huge" --scenario "$WORK/huge.json" \
    --report "$WORK/huge-report.json" 2>"$WORK/huge.log" || fail "the huge stage exited with $? (or hung)"
[ "$(field "$WORK/huge-report.json" initialised)" = true ] || fail "the huge stage did not start"
grep -q 'holds levels the tuning cannot reach' "$WORK/huge.log" || fail "no line says the levels were clamped"
[ "$(sqlite3 "$WORK/huge/prefs.sqlite" "SELECT value FROM prefs WHERE key = 'TruckCount'" | cut -d'|' -f1)" -lt 1000 ] ||
    fail "the clamped truck count was not saved"

# --- a -wal of another database beside the save ----------------------------------------------
echo '{"factoryUnlocked": 6}' >"$WORK/six.json.in"
"$BIN" --headless --sim-seconds 5 --data-dir "$WORK/six" --scenario "$WORK/six.json.in" >/dev/null 2>&1 ||
    fail "the six-factory run exited with $?"
# Long enough to be still running (and its -wal still there) when it is copied; it is killed.
"$BIN" --headless --sim-seconds 10000000 --data-dir "$WORK/other" >/dev/null 2>&1 &
RUNNING=$!
# A loaded machine can take a while to start a game: wait up to 30 s.
for _ in $(seq 1 600); do
    [ -s "$WORK/other/prefs.sqlite-wal" ] && break
    sleep 0.05
done
cp "$WORK/other/prefs.sqlite-wal" "$WORK/six/prefs.sqlite-wal" 2>/dev/null || fail "the other game left no -wal"
kill -9 "$RUNNING" 2>/dev/null || true
wait "$RUNNING" 2>/dev/null || true
RUNNING=
"$BIN" --headless --sim-seconds 5 --data-dir "$WORK/six" --report "$WORK/six.json" 2>"$WORK/six.log" ||
    fail "the run beside a foreign -wal exited with $?"
[ "$(field "$WORK/six.json" factory_unlocked)" = 6 ] || fail "a foreign -wal replaced the save: $(grep -i wal "$WORK/six.log")"
grep -q 'belongs to another database' "$WORK/six.log" || fail "no line says the -wal was set aside"

# --- two games on one data folder ------------------------------------------------------------
"$BIN" --headless --sim-seconds 10000000 --data-dir "$WORK/shared" >/dev/null 2>&1 &
RUNNING=$!
for _ in $(seq 1 600); do
    [ -f "$WORK/shared/beltbay.lock" ] && break
    sleep 0.05
done
rc=0
"$BIN" --headless --sim-seconds 1 --data-dir "$WORK/shared" >/dev/null 2>"$WORK/second.err" || rc=$?
kill -9 "$RUNNING" 2>/dev/null || true
wait "$RUNNING" 2>/dev/null || true
RUNNING=
[ "$rc" = 2 ] || fail "a second game on a folder in use exited with $rc, not 2"
grep -q "another game is running" "$WORK/second.err" || fail "the second game did not say why: $(cat "$WORK/second.err")"
# Another program holding the save's write lock: the game says so and does not play unsaved.
# The lock is held long enough for a slow start to meet it, and let go once the game has ended.
(echo "BEGIN IMMEDIATE;"
 for _ in $(seq 1 1200); do [ -f "$WORK/release" ] && break; sleep 0.05; done
 echo "ROLLBACK;") | sqlite3 "$WORK/six/prefs.sqlite" &
HOLDER=$!
sleep 0.5
rc=0
"$BIN" --headless --sim-seconds 1 --data-dir "$WORK/six" >/dev/null 2>"$WORK/held.err" || rc=$?
touch "$WORK/release"
wait "$HOLDER" 2>/dev/null || true
[ "$rc" = 2 ] || fail "a game on a save held by another program exited with $rc, not 2"
grep -q "in use by another" "$WORK/held.err" || fail "the game did not say the save is held: $(cat "$WORK/held.err")"
echo "hostile input: 5 passed, 0 failed"
