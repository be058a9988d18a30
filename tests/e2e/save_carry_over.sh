#!/bin/bash
# A headless run on an empty data folder makes a new game and saves it; a second run on the same
# folder loads that save (credit, factories) and measures the time away from the quit moment.
# Usage: bash save_carry_over.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
BIN="$BUILD_DIR/app/beltbay"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DATA="$WORK/save"
DB="$DATA/prefs.sqlite"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# field FILE KEY: one field of a JSON report, as text.
field() {
    python3 -c 'import json,sys; v=json.load(open(sys.argv[1]))[sys.argv[2]]; print(json.dumps(v) if isinstance(v,bool) else v)' "$1" "$2"
}
pref() {
    sqlite3 "$DB" "SELECT value FROM prefs WHERE key = '$1'"
}
expect() {
    [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"
}

# First launch: splash 2.5 s, then the chain; 20 s of game time includes a pass of the save loop.
"$BIN" --headless --sim-seconds 20 --data-dir "$DATA" --report "$WORK/first.json" 2>"$WORK/first.log" \
    || fail "first run exited with $?"
expect "first run initialised" "$(field "$WORK/first.json" initialised)" true
expect "first run tuning" "$(field "$WORK/first.json" tuning_source)" packaged
# The start credit of 20 plus what the trucks paid in those seconds.
EARNED1=$(field "$WORK/first.json" credit_earned)
CREDIT1=$(field "$WORK/first.json" credit)
expect "first run credit" "$CREDIT1" "$((20 + EARNED1))"
expect "first run factories" "$(field "$WORK/first.json" factory_unlocked)" 1
expect "first run offline minutes" "$(field "$WORK/first.json" offline_minutes)" 0
grep -q "first time saving" "$WORK/first.log" || fail "the first run did not create a new game"
[ -f "$DB" ] || fail "no prefs.sqlite in the data folder"
[ "$(stat -c %a "$DB")" = 600 ] || fail "prefs.sqlite is not owner-only"
expect "FirstTimeKey" "$(pref FirstTimeKey)" 0
expect "FactoryUnlocked" "$(pref FactoryUnlocked)" 1
expect "PlayerCredit" "$(pref PlayerCredit)" "$CREDIT1"
expect "TruckCapacity" "$(pref TruckCapacity)" "7|7|7|7|7|7|7"
[ -n "$(pref PauseTime)" ] || fail "the quit did not store PauseTime"

# Between the runs: a richer player who left twelve minutes ago.
CREDIT=123456789012345678901234567890
AWAY=$(date -u -d '-12 minutes -30 seconds' +%Y-%m-%dT%H:%M:%SZ)
sqlite3 "$DB" "UPDATE prefs SET value = '$CREDIT' WHERE key = 'PlayerCredit';
               UPDATE prefs SET value = '$AWAY' WHERE key = 'PauseTime';"

"$BIN" --headless --sim-seconds 20 --data-dir "$DATA" --report - >"$WORK/second.json" 2>"$WORK/second.log" \
    || fail "second run exited with $?"
expect "second run initialised" "$(field "$WORK/second.json" initialised)" true
# The saved credit, the offline earnings of twelve minutes at the candy factory's estimate (rate
# 20: a fifth, as the estimate is a whole multiple of 5 here) and what the trucks paid.
CPM=$(field "$WORK/second.json" credit_per_min)
[ "$CPM" -gt 0 ] || fail "second run: no credit per minute"
EARNED2=$(field "$WORK/second.json" credit_earned)
CREDIT2=$(field "$WORK/second.json" credit)
expect "second run credit" "$CREDIT2" "$(python3 -c "print($CREDIT + $CPM * 12 // 5 + $EARNED2)")"
expect "second run factories" "$(field "$WORK/second.json" factory_unlocked)" 1
expect "second run offline minutes" "$(field "$WORK/second.json" offline_minutes)" 12
if grep -q "first time saving" "$WORK/second.log"; then
    fail "the second run started a new game instead of loading the save"
fi
expect "PlayerCredit after the second run" "$(pref PlayerCredit)" "$CREDIT2"
[ "$(pref PauseTime)" != "$AWAY" ] || fail "the second quit did not store a new PauseTime"
echo "save carried over: credit $CREDIT, 12 minutes away"
