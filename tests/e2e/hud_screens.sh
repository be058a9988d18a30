#!/bin/bash
# Playing a new game through the HUD in the window: the game earns, the production screen opens,
# the product upgrade is bought as soon as it is affordable (the script presses its buy button the
# first frame the button is enabled), then the distribution screen opens
# and the truck-capacity upgrade is bought the same way. Screenshots of the HUD and both screens
# are checked by the colours of known regions; the report shows the raised levels, a credit that
# is exactly the start credit plus the earnings minus the prices paid (the game logs each price),
# and the HUD's credit text equal to the report's credit.
# With HUD_SHOTS=DIR the screenshots are kept in DIR.
# Builds nothing. Skips (exit 0, with a message) without xvfb-run.
# Usage: bash hud_screens.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
# shellcheck source=support/window_test.sh
source "$SOURCE_DIR/tests/e2e/support/window_test.sh"
[ -x "$BIN" ] || fail "$BIN is not built"
# A new game whose tutorial is over: the HUD's buttons answer from the start.
TUTORIAL_DONE="$SOURCE_DIR/tests/game/integration/scenarios/tutorial_done.json"

# The script: open the production screen at 8 s, press its product button the first frame it is
# enabled (from 9 s, by 20 s at the latest), leave, open the distribution screen, press truck
# capacity the same way (from 22 s, by 33 s), leave.
python3 - "$WORK/script.json" <<'PY'
import json, sys
steps = [{"t": 8, "press": "Upgrade"}, {"t": 9, "press": "yesProduct", "until": 20},
         {"t": 20.5, "press": "Back"}, {"t": 21.5, "press": "Distribution"},
         {"t": 22, "press": "yesTruckCapacity", "until": 33}, {"t": 34, "press": "Back"}]
json.dump(steps, open(sys.argv[1], "w"))
PY

rc=0
xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --sim-seconds 36 --data-dir "$WORK/data" \
    --script "$WORK/script.json" --scenario "$TUTORIAL_DONE" --screenshot-at "7.5:$WORK/hud.png" \
    --screenshot-at "20.2:$WORK/production.png" --screenshot-at "33.5:$WORK/distribution.png" \
    --screenshot-at "35.9:$WORK/hud_end.png" --report "$WORK/report.json" \
    >"$WORK/out.txt" 2>"$WORK/err.txt" || rc=$?
[ "$rc" = 0 ] || fail "the game exited with $rc: $(tail -5 "$WORK/err.txt")"
for shot in hud production distribution hud_end; do
    [ -s "$WORK/$shot.png" ] || fail "no $shot screenshot"
done
if [ -n "${HUD_SHOTS:-}" ]; then
    mkdir -p "$HUD_SHOTS" && cp "$WORK"/*.png "$HUD_SHOTS"/
fi

# The HUD: the dark banner at the top with the gold coin, the bottom bar's orange production and
# blue distribution buttons, the factory between them.
python3 "$REGIONS" "$WORK/hud.png" "banner:0.35,0.0,0.8,0.06:blue:0.8" "coin:0.04,0.02,0.12,0.07:yellow:0.3" \
    "production:0.04,0.91,0.22,0.97:yellow:0.4" "trucks:0.30,0.91,0.46,0.97:blue:0.4" \
    "fields:0.70,0.55,0.95,0.80:green:0.6" || fail "the HUD is not as expected"
# The production screen: the candy factory's pink title bar over the white card, a green buy button
# is not required (the credit was just spent), the dimmed world at the sides.
python3 "$REGIONS" "$WORK/production.png" "title:0.2,0.09,0.8,0.13:pink:0.6" "card:0.1,0.35,0.9,0.85:white:0.5" ||
    fail "the production screen is not as expected"
python3 "$REGIONS" "$WORK/distribution.png" "title:0.2,0.27,0.8,0.32:pink:0.6" "card:0.1,0.36,0.9,0.70:white:0.5" ||
    fail "the distribution screen is not as expected"

python3 - "$WORK/report.json" "$WORK/err.txt" <<'PY' || fail "the purchases are not as expected"
import json, re, sys
r = json.load(open(sys.argv[1]))
log = open(sys.argv[2]).read()
bought = re.findall(r"candy: bought (.+?) for (\d+)", log)
print(f"bought: {bought}")
levels = r["factories"][0]["levels"]
credit, earned = int(r["credit"]), int(r["credit_earned"])
spent = sum(int(p) for _, p in bought)
start = 20  # a new game's credit
print(f"report: credit {credit}, earned {earned}, spent {spent}, levels {levels}, hud {r.get('hud')}")
ok = [k for k, _ in bought] == ["product value", "truck capacity"]
ok = ok and levels["sub_product"] == 2 and levels["truck_capacity"] == 8
ok = ok and credit == start + earned - spent
# Below 1000 the display text is the plain number.
ok = ok and credit < 1000 and r["hud"]["credit_text"] == str(credit)
ok = ok and r["hud"]["credit_per_min_text"] == r["credit_per_min"] + "/m"
sys.exit(0 if ok else 1)
PY
echo "hud screens: passed"
