#!/bin/bash
# Steady play allocates nothing: the real game, headless, with the allocation counter of
# tools/alloc-count loaded, plays an hour of game time in eight runs, and no heap allocation may
# happen from the first second of play on (3 s of game time: the loading screen closes by then) to
# the last frame:
#   new          a new game, left alone: the tutorial waits at its first prompt, so no interstitial
#                comes (none may during the tutorial)
#   new_tutorial a new game whose player follows the tutorial's prompts and buys nothing: the
#                tutorial's steps, its new popups, the removal of its objects at its end, then the
#                interstitials on their clock
#   new_greedy   a new game whose player follows the tutorial, then buys the cheapest upgrade or
#                factory it can and takes every video (offers, boosts, hiring managers): the first
#                purchase of every upgrade, factories bought and opened, managers hired, the first
#                rate-us answer (its keys saved for the first time), and the save's first
#                write-ahead log checkpoint, half an hour in
#   new_payback  the same with the player that buys what pays back soonest
#   new_returning the game of a player coming back three hours after 400 s of new_greedy's play
#                (its save's pause moment set back): the save read and opened again, its backup
#                written, the welcome-back popup and its offline earnings, the rate-us popup asked
#                again after the "maybe later" answer, then an hour of buying as new_greedy
#   new_videos   a new game past its tutorial whose player takes every offer's video (VIP trucks,
#                boosts) and buys nothing; its factory has its manager already, so the player does
#                not hire one with videos
#   top          the top state (six factories at their top levels), left alone
#   top_videos   the top state whose player takes every video and buys what pays back: the
#                interstitials and the rewarded videos between them
# Each run must also have reached the ad paths it is there for (the report's ad counts), and the
# buying runs their purchases and the rate-us answer (the report and the saved preferences), so
# the check cannot pass by the game going quiet.
# Usage: bash allocations.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
BIN="$BUILD_DIR/app/beltbay"
COUNTER="$BUILD_DIR/tools/libbeltbay_alloc_count.so"
SCENARIOS="$SOURCE_DIR/tests/game/integration/scenarios"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -f "$COUNTER" ] || fail "no allocation counter at $COUNTER"
# Under the address sanitizer its own allocator is in charge: nothing to count.
if ldd "$BIN" | grep -q libasan; then
    echo "allocations: skipped (sanitizer build: its allocator cannot be counted)"
    exit 0
fi

# play NAME ARGS...: an hour of game time under the counter, counted from 3 s, in the background
play() {
    local name=$1
    shift
    mkdir -p "$WORK/$name"
    BELTBAY_ALLOC_FROM=3 BELTBAY_ALLOC_TO=3599.9 BELTBAY_ALLOC_SITES=20 LD_PRELOAD="$COUNTER" \
        "$BIN" --headless --sim-seconds 3600 --seed 7 --data-dir "$WORK/$name" --report "$WORK/$name.json" \
        --log-level "${LOG_LEVEL:-error}" "$@" 2>"$WORK/$name.err" &
    echo $! >"$WORK/$name.pid"
}

# ad_count NAME KEY: a count of the report's "ads"
ad_count() {
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["ads"][sys.argv[2]])' "$WORK/$1.json" "$2"
}

# check NAME AD_KEY...: the run ended well, counted its hour, allocated nothing, reached its ads
check() {
    local name=$1
    shift
    wait "$(cat "$WORK/$name.pid")" || fail "$name: the game failed: $(cat "$WORK/$name.err")"
    local line
    line=$(grep '^alloc-count: [0-9]* allocations' "$WORK/$name.err") ||
        fail "$name: the counter did not report (not loaded?)"
    echo "$name: $line"
    case "$line" in
        "alloc-count: 0 allocations"*) ;;
        *)
            # The busiest call sites, named (or the raw backtraces when they cannot be).
            python3 "$SOURCE_DIR/tools/alloc-count/summarise.py" "$WORK/$name.err" "$BIN" >&2 ||
                cat "$WORK/$name.err" >&2
            fail "$name allocates in play"
            ;;
    esac
    # The count covers the hour: the game reported its frames (else the count saw nothing).
    local first last
    first=$(echo "$line" | sed -n 's/.*frames \([0-9]*\) to \([0-9]*\).*/\1/p')
    last=$(echo "$line" | sed -n 's/.*frames \([0-9]*\) to \([0-9]*\).*/\2/p')
    [ -n "$first" ] && [ "$first" -gt 0 ] && [ $((last - first)) -ge $((215000 - 60 * 3)) ] ||
        fail "$name: the counter did not see the hour's frames: $line"
    local key n
    for key in "$@"; do
        n=$(ad_count "$name" "$key")
        [ "$n" -gt 0 ] || fail "$name: no $key in the hour; the ad path went unchecked"
        echo "  $key: $n"
    done
}

# bought NAME: the buying run opened a factory, hired a manager with videos, and answered the
# rate-us popup (its answer saved)
bought() {
    python3 - "$WORK/$1.json" "$WORK/$1/prefs.sqlite" <<'PY' || fail "$1: the buying paths went unchecked"
import json, sqlite3, sys
report = json.load(open(sys.argv[1]))
saved = dict(sqlite3.connect(sys.argv[2]).execute("SELECT key, value FROM prefs").fetchall())
bought = sum(f["total"] for f in report["upgrades_bought"])
print(f"  upgrades bought: {bought}, factories: {report['factory_unlocked']}, "
      f"managers hired: {report['offers']['managers_hired']}, rate-us answer: {saved.get('RateUsStars')}")
sys.exit(0 if report["tutorial_done"] and bought > 0 and report["factory_unlocked"] > 1
         and report["offers"]["managers_hired"] > 0 and "RateUsStars" in saved else 1)
PY
}

# returning NAME: a save of 400 s of buying play, left three hours ago (no counter)
returning() {
    mkdir -p "$WORK/$1"
    "$BIN" --headless --sim-seconds 400 --seed 7 --data-dir "$WORK/$1" --report "$WORK/$1.first.json" \
        --log-level error --autoplay greedy --autoplay-videos 2>"$WORK/$1.first.err" ||
        fail "$1: the first session failed: $(cat "$WORK/$1.first.err")"
    python3 - "$WORK/$1/prefs.sqlite" <<'PY' || fail "$1: the first session's save is not as expected"
import datetime, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
saved = dict(db.execute("SELECT key, value FROM prefs").fetchall())
assert "PauseTime" in saved and "RateUsMaybeDate" in saved, sorted(saved)
away = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(hours=3)
db.execute("UPDATE prefs SET value = ? WHERE key = 'PauseTime'", (away.strftime("%Y-%m-%dT%H:%M:%SZ"),))
db.commit()
PY
}

# Two runs at a time keep the check short without taking the whole machine.
play new
play new_videos --scenario "$SCENARIOS/new_game_manager_hired.json" --autoplay idle --autoplay-videos
check new
[ "$(ad_count new interstitials_shown)" = 0 ] || fail "new: an interstitial came while the tutorial waited"
check new_videos rewarded_completed
play new_tutorial --autoplay idle
play new_greedy --autoplay greedy --autoplay-videos
check new_tutorial interstitials_shown
check new_greedy interstitials_shown rewarded_completed
bought new_greedy
play new_payback --autoplay payback --autoplay-videos
play top --scenario "$SCENARIOS/top_state.json"
check new_payback interstitials_shown rewarded_completed
bought new_payback
check top interstitials_shown
returning new_returning
LOG_LEVEL=info play new_returning --autoplay greedy --autoplay-videos
play top_videos --scenario "$SCENARIOS/top_state.json" --autoplay payback --autoplay-videos
check new_returning interstitials_shown rewarded_completed
grep -q 'Welcome back: 1[0-9][0-9] min away' "$WORK/new_returning.err" ||
    fail "new_returning: no welcome back for three hours away"
bought new_returning
check top_videos interstitials_shown rewarded_completed
echo "allocations: ok"
