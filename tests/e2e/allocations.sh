#!/bin/bash
# Steady play allocates nothing: the real game, headless, with the allocation counter of
# tools/alloc-count loaded, plays an hour of game time from a new game and from the top state (six
# factories at their top levels); no heap allocation may happen from the first second of play on
# (the loading screen closes by 3 s of game time) to the last frame.
# Usage: bash allocations.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
BIN="$BUILD_DIR/app/beltbay"
COUNTER="$BUILD_DIR/tools/libbeltbay_alloc_count.so"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -f "$COUNTER" ] || fail "no allocation counter at $COUNTER"
# Under the address sanitizer its own allocator is in charge: nothing to count.
if ldd "$BIN" | grep -q libasan; then
    echo "allocations: skipped (sanitizer build)"
    exit 0
fi

# run NAME ARGS...: an hour of game time; prints the counter's line
run() {
    local name=$1
    shift
    mkdir -p "$WORK/$name"
    BELTBAY_ALLOC_FROM=3 BELTBAY_ALLOC_TO=3599.9 LD_PRELOAD="$COUNTER" \
        "$BIN" --headless --sim-seconds 3600 --seed 7 --data-dir "$WORK/$name" --report "$WORK/$name.json" \
        --log-level error "$@" 2>"$WORK/$name.err" || fail "$name: the game failed: $(cat "$WORK/$name.err")"
    local line
    line=$(grep '^alloc-count: [0-9]* allocations' "$WORK/$name.err") ||
        fail "$name: the counter did not report (not loaded?)"
    echo "$name: $line"
    case "$line" in
        "alloc-count: 0 allocations"*) ;;
        *)
            cat "$WORK/$name.err" >&2
            fail "$name allocates in play (name the addresses with: addr2line -f -C -e $BIN ADDRESS...)"
            ;;
    esac
    # The count covers the hour: the game reported its frames (else the count saw nothing).
    local first last
    first=$(echo "$line" | sed -n 's/.*frames \([0-9]*\) to \([0-9]*\).*/\1/p')
    last=$(echo "$line" | sed -n 's/.*frames \([0-9]*\) to \([0-9]*\).*/\2/p')
    [ -n "$first" ] && [ "$first" -gt 0 ] && [ $((last - first)) -ge 215000 ] ||
        fail "$name: the counter did not see the hour's frames: $line"
}

run new
run top --scenario "$SOURCE_DIR/tests/game/integration/scenarios/top_state.json"
echo "allocations: ok"
