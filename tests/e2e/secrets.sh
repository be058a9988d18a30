#!/bin/bash
# Secrets stay secret: headless runs at the debug log level, one with the packaged keys and one
# with keys given through the environment and the command line, trucks tapped and the HUD's
# buttons pressed so that their events are written too. Neither the ad SDK key, nor the attribution API key, nor
# any leaderboard identifier appears in the log, the event file (and its older part) or the
# report; the event file has the run's events. A third run plays a new game through the tutorial,
# buying and taking every video, with the packaged keys.
# Usage: bash secrets.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
BIN="$BUILD_DIR/app/beltbay"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -x "$BIN" ] || fail "$BIN is not built"
# A new game whose tutorial is over: the HUD's buttons answer from the start.
TUTORIAL_DONE="$SOURCE_DIR/tests/game/integration/scenarios/tutorial_done.json"

# The secret values of the packaged settings, one a line.
python3 - "$SOURCE_DIR/assets/config/settings.json" >"$WORK/packaged_secrets" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
keys = ["ad_sdk_key", "attribution_api_key"] + [f"leaderboard_id_{i}" for i in range(4)]
for key in keys:
    value = settings.get(key, "")
    if not value:
        sys.exit(f"{key} is not set in the packaged settings")
    print(value)
PY
[ "$(wc -l <"$WORK/packaged_secrets")" = 6 ] || fail "expected six packaged secrets"

cat >"$WORK/tap.json" <<'JSON'
[{"t": 6.5, "tap_object": "Truck 1 (up to 12 packages)", "hold": 0.3},
 {"t": 12, "tap_object": "Truck 2 (up to 12 packages)", "hold": 0.3},
 {"t": 14, "press": "Upgrade", "until": 16},
 {"t": 16.5, "press": "Back", "until": 18},
 {"t": 19, "press": "Distribution", "until": 21},
 {"t": 21.5, "press": "Back", "until": 23},
 {"t": 24, "press": "Map", "until": 26},
 {"t": 27, "press": "Map", "until": 29}]
JSON

# check_run NAME SECRETS_FILE: nothing of the run holds any line of SECRETS_FILE.
check_run() {
    local name=$1 secrets=$2
    local files=("$WORK/$name.err" "$WORK/$name.report.json" "$WORK/$name/events.jsonl")
    [ -f "$WORK/$name/events.jsonl.1" ] && files+=("$WORK/$name/events.jsonl.1")
    [ -s "$WORK/$name/events.jsonl" ] || fail "$name: no events were written"
    grep -q '\[debug\]' "$WORK/$name.err" || fail "$name: the log has no debug lines"
    grep -q 'analytics event played_consecutive_days' "$WORK/$name.err" ||
        fail "$name: the debug log does not name the events"
    while IFS= read -r secret; do
        for file in "${files[@]}"; do
            if grep -qF -- "$secret" "$file"; then
                fail "$name: a secret (${#secret} characters) is in $(basename "$file")"
            fi
        done
    done <"$secrets"
}

# ---- the packaged keys ----
"$BIN" --headless --sim-seconds 40 --log-level debug --data-dir "$WORK/packaged" --script "$WORK/tap.json" --scenario "$TUTORIAL_DONE" \
    --report "$WORK/packaged.report.json" >"$WORK/packaged.out" 2>"$WORK/packaged.err" ||
    fail "the packaged run failed: $(tail -5 "$WORK/packaged.err")"
check_run packaged "$WORK/packaged_secrets"
grep -q '"name":"played_consecutive_days"' "$WORK/packaged/events.jsonl" ||
    fail "the day count is not in the event file"
grep -q '"name":"tap_to_increase_truck_speed"\|"name":"tap_to_increase_truck_loading"' "$WORK/packaged/events.jsonl" ||
    fail "the truck tap is not in the event file"
for event in production_button_click distribution_button_click map_button_click; do
    grep -q "\"name\":\"$event\"" "$WORK/packaged/events.jsonl" || fail "$event is not in the event file"
    grep -q "analytics event $event" "$WORK/packaged.err" || fail "no debug line names $event"
done
grep -q '"service":"attribution"' "$WORK/packaged/events.jsonl" ||
    grep -q 'attribution connected' "$WORK/packaged.err" || fail "attribution did not connect"

# ---- keys from the environment and the command line ----
cat >"$WORK/given_secrets" <<'EOF'
ENVSDKKEY-do-not-leak-0123456789
CLIATTRIBUTIONKEY000000000000042
ENVBOARD000000000A
CLIBOARD000000000B
EOF
BELTBAY_AD_SDK_KEY=ENVSDKKEY-do-not-leak-0123456789 BELTBAY_LEADERBOARD_ID_0=ENVBOARD000000000A \
    "$BIN" --headless --sim-seconds 20 --log-level debug --data-dir "$WORK/given" \
    --set attribution_api_key=CLIATTRIBUTIONKEY000000000000042 --set leaderboard_id_3=CLIBOARD000000000B \
    --script "$WORK/tap.json" --scenario "$TUTORIAL_DONE" --report "$WORK/given.report.json" >"$WORK/given.out" 2>"$WORK/given.err" ||
    fail "the run with given keys failed: $(tail -5 "$WORK/given.err")"
check_run given "$WORK/given_secrets"
check_run given "$WORK/packaged_secrets"

# ---- a new game played through the tutorial, buying and watching every video ----
"$BIN" --headless --sim-seconds 600 --log-level debug --data-dir "$WORK/tutorial" --autoplay greedy \
    --autoplay-videos --report "$WORK/tutorial.report.json" >"$WORK/tutorial.out" 2>"$WORK/tutorial.err" ||
    fail "the tutorial run failed: $(tail -5 "$WORK/tutorial.err")"
check_run tutorial "$WORK/packaged_secrets"
python3 -c 'import json, sys; sys.exit(0 if json.load(open(sys.argv[1]))["tutorial_done"] else 1)' "$WORK/tutorial.report.json" ||
    fail "tutorial run: the tutorial did not finish"
for event in started_onboarding_tutorial completed_onboarding_tutorial completed_vip_customer_tutorial \
    completed_thief_tutorial upgrade_feature rewarded_video_shown; do
    grep -q "\"name\":\"$event\"" "$WORK/tutorial/events.jsonl" || fail "tutorial run: $event is not in the event file"
done
echo "no secret in the logs, event files or reports of three runs"
