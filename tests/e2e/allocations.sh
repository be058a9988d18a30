#!/bin/bash
# Steady play allocates nothing: the real game, headless, with the allocation counter of
# tools/alloc-count loaded, plays an hour of game time in four runs, and no heap allocation may
# happen from the first second of play on (the loading screen closes by 3 s of game time) to the
# last frame:
#   new        a new game, left alone: the tutorial waits at its first prompt, so no interstitial
#              comes (none may during the tutorial)
#   new_tutorial a new game whose player follows the tutorial's prompts and buys nothing, counted
#              from 140 s, once the tutorial is over (its one-off first steps, new popups and the
#              removal of its objects, are not steady play): interstitials come on their clock
#   new_videos a new game past its tutorial whose player takes every offer's video (VIP trucks,
#              boosts) and buys nothing; its factory has its manager already, so the player does
#              not hire one with videos (a hire saves the factory's record, a purchase)
#   top        the top state (six factories at their top levels), left alone
#   top_videos the top state whose player takes every video and buys what pays back: the
#              interstitials and the rewarded videos between them
# Each run must also have reached the ad paths it is there for (the report's ad counts), so the
# check cannot pass by the ads going quiet.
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

# play NAME ARGS...: an hour of game time under the counter, in the background (counted from
# ALLOC_FROM seconds of game time, 3 unless set)
play() {
    local name=$1
    shift
    mkdir -p "$WORK/$name"
    BELTBAY_ALLOC_FROM=${ALLOC_FROM:-3} BELTBAY_ALLOC_TO=3599.9 BELTBAY_ALLOC_SITES=20 LD_PRELOAD="$COUNTER" \
        "$BIN" --headless --sim-seconds 3600 --seed 7 --data-dir "$WORK/$name" --report "$WORK/$name.json" \
        --log-level error "$@" 2>"$WORK/$name.err" &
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
    [ -n "$first" ] && [ "$first" -gt 0 ] && [ $((last - first)) -ge $((215000 - 60 * ${ALLOC_FROM:-3})) ] ||
        fail "$name: the counter did not see the hour's frames: $line"
    local key n
    for key in "$@"; do
        n=$(ad_count "$name" "$key")
        [ "$n" -gt 0 ] || fail "$name: no $key in the hour; the ad path went unchecked"
        echo "  $key: $n"
    done
}

# Two runs at a time keep the check short without taking the whole machine.
play new
play new_videos --scenario "$SCENARIOS/new_game_manager_hired.json" --autoplay idle --autoplay-videos
check new
[ "$(ad_count new interstitials_shown)" = 0 ] || fail "new: an interstitial came while the tutorial waited"
check new_videos rewarded_completed
ALLOC_FROM=140 play new_tutorial --autoplay idle
ALLOC_FROM=140 check new_tutorial interstitials_shown
play top --scenario "$SCENARIOS/top_state.json"
play top_videos --scenario "$SCENARIOS/top_state.json" --autoplay payback --autoplay-videos
check top interstitials_shown
check top_videos interstitials_shown rewarded_completed
echo "allocations: ok"
