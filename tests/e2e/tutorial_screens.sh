#!/bin/bash
# The tutorial in the window, one step of each of its four lessons, each run with fixed frames:
#   onboarding  a new game; Bea's welcome is pressed at 12 s, then the first truck comes in slow
#               motion with the arrow over it (step 1; nobody presses its button);
#   vip         a stage saved in the VIP lesson: the VIP offer lit in the dimmed HUD, the hand on it
#               (step 9);
#   thief       a stage saved at the thief: the camera on the bay, zoomed in, the arrow over the
#               thief while the world runs slow (step 13);
#   angry       a stage saved at the angry customer: its step is pressed at 40 s, then the camera
#               flies to the first worker with the arrow over it (step 15);
#   whole       a new game whose automatic player follows every prompt as a player would (press
#               the framed button, tap the thief, tap the worker) to the tutorial's end: the last
#               shot has no Bea, and the report says the tutorial is done.
# Every shot shows Bea's portrait beside her speech panel; the colours of known regions are
# checked, and the arrow by its orange-red head where the step puts it. With TUTORIAL_SHOTS=DIR
# the screenshots are kept in DIR.
# Builds nothing. Skips (exit 0, with a message) without xvfb-run.
# Usage: bash tutorial_screens.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
# shellcheck source=support/window_test.sh
source "$SOURCE_DIR/tests/e2e/support/window_test.sh"
[ -x "$BIN" ] || fail "$BIN is not built"

echo '{"tutorialState": 9}' >"$WORK/vip.json"
echo '{"tutorialState": 13}' >"$WORK/thief.json"
echo '{"tutorialState": 14}' >"$WORK/angry.json"
echo '[{"t": 12, "press": "Button"}]' >"$WORK/onboarding_script.json"
echo '[{"t": 40, "press": "Button"}]' >"$WORK/angry_script.json"

# run NAME SECONDS SHOT_AT [game arguments]: one window run, its screenshot and report in $WORK.
run() {
    local name=$1 seconds=$2 at=$3
    shift 3
    xvfb "$BIN" --sim-seconds "$seconds" --fixed-frames --data-dir "$WORK/$name" \
        --screenshot-at "$at:$WORK/$name.png" --report "$WORK/$name.report.json" "$@" \
        >"$WORK/$name.out" 2>"$WORK/$name.err" || echo "$name exited with $?" >>"$WORK/failed"
}
# The four runs at once: each is a separate game with its own save.
run onboarding 21 20 --script "$WORK/onboarding_script.json" &
run vip 15 14 --scenario "$WORK/vip.json" &
run thief 23 22 --scenario "$WORK/thief.json" &
run angry 45 44 --scenario "$WORK/angry.json" --script "$WORK/angry_script.json" &
run whole 150 149 --autoplay idle &
wait
[ ! -s "$WORK/failed" ] || fail "$(cat "$WORK/failed")"
for shot in onboarding vip thief angry whole; do
    [ -s "$WORK/$shot.png" ] || fail "no $shot screenshot: $(tail -3 "$WORK/$shot.err")"
done
if [ -n "${TUTORIAL_SHOTS:-}" ]; then
    mkdir -p "$TUTORIAL_SHOTS" && cp "$WORK"/*.png "$TUTORIAL_SHOTS"/
fi

# Bea's yellow hard hat at the top left and her white speech panel beside it, in every shot.
bea=("hat:0.08,0.12,0.23,0.16:yellow:0.4" "panel:0.35,0.12,0.95,0.19:white:0.6")
python3 "$REGIONS" "$WORK/onboarding.png" "${bea[@]}" \
    "arrow:0.30,0.43,0.45,0.51:red:0.05" "hud-hidden:0.04,0.91,0.22,0.97:yellow:<0.05" ||
    fail "the onboarding's truck step is not as expected"
# The VIP offer lit at the left edge, the production button dimmed in the bottom bar.
python3 "$REGIONS" "$WORK/vip.png" "${bea[@]}" "offer:0.01,0.33,0.17,0.40:blue:0.3" \
    "dimmed:0.04,0.91,0.22,0.97:yellow:<0.05" || fail "the VIP offer step is not as expected"
python3 "$REGIONS" "$WORK/thief.png" "${bea[@]}" "arrow:0.67,0.35,0.86,0.45:red:0.05" ||
    fail "the thief step is not as expected"
python3 "$REGIONS" "$WORK/angry.png" "${bea[@]}" "arrow:0.41,0.39,0.59,0.49:red:0.05" ||
    fail "the worker step is not as expected"

# After the whole tutorial: no hard hat, no speech panel, the HUD's buttons back.
python3 "$REGIONS" "$WORK/whole.png" "hat:0.08,0.12,0.23,0.16:yellow:<0.05" \
    "panel:0.35,0.12,0.95,0.19:white:<0.3" "hud:0.04,0.91,0.22,0.97:yellow:0.3" ||
    fail "the tutorial's end is not as expected"

# The reports: each run is in the step it was photographed in.
python3 - "$WORK" <<'PY' || fail "the tutorial is not where the shots say"
import json, sys
work = sys.argv[1]
want = {"onboarding": 1, "vip": 9, "thief": 13, "angry": 15}
ok = True
for name, state in want.items():
    r = json.load(open(f"{work}/{name}.report.json"))
    print(f"{name}: tutorial_state {r.get('tutorial_state')}, done {r.get('tutorial_done')}")
    ok = ok and r.get("tutorial_state") == state and r.get("tutorial_done") is False
r = json.load(open(f"{work}/whole.report.json"))
print(f"whole: tutorial_state {r.get('tutorial_state')}, done {r.get('tutorial_done')}")
ok = ok and r.get("tutorial_state") == 16 and r.get("tutorial_done") is True
sys.exit(0 if ok else 1)
PY
echo "tutorial screens: passed"
