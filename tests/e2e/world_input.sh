#!/bin/bash
# Playing in the window: under a virtual X server the real game is panned with a finger (the
# mouse), zoomed with the wheel and a truck on the road is tapped; screenshots at set times are
# checked by the colours of known regions (the candy factory's pink shop, the road, the fields),
# and the run's report shows the tap and where the camera went. A second run opens all six
# factories, presses the Map button and checks the map view's picture, its draw calls (at most 60
# a frame) and that the frame figures are reported.
# Both runs step the game by fixed frames (--fixed-frames): the script's times and the screenshots'
# are game times, and where a truck is at 8 s must not depend on how busy the machine is.
# Builds nothing. Skips (exit 0, with a message) without xvfb-run.
# Usage: bash world_input.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
# shellcheck source=support/window_test.sh
source "$SOURCE_DIR/tests/e2e/support/window_test.sh"
[ -x "$BIN" ] || fail "$BIN is not built"
# A new game whose tutorial is over: its overlays would take the taps and the camera.
TUTORIAL_DONE="$SOURCE_DIR/tests/game/integration/scenarios/tutorial_done.json"

# ---- a new game: tap a truck, pan, zoom ----
# Screen points are window pixels (540x960) from the bottom left. The drag moves the finger up,
# so the world follows it up; three wheel steps zoom in by 15. The tap is held over a few fixed
# steps (trucks read taps there). A truck that waits behind another takes no tap: in a new game the
# first "Truck 1" on screen is driving in or loading at the bay from about 5 s to 7.9 s, and from
# 8 s it is one waiting behind the truck at the bay, so the tap falls in the middle of that stretch.
cat >"$WORK/play.json" <<'JSON'
[{"t": 6.5, "tap_object": "Truck 1 (up to 12 packages)", "hold": 0.3},
 {"t": 9, "drag": {"from": [270, 250], "to": [270, 650], "duration": 0.8}},
 {"t": 11.5, "pinch": 3}]
JSON
rc=0
xvfb "$BIN" --sim-seconds 13.5 --fixed-frames --data-dir "$WORK/play" --script "$WORK/play.json" \
    --scenario "$TUTORIAL_DONE" \
    --screenshot-at "7.5:$WORK/start.png" --screenshot-at "11:$WORK/panned.png" \
    --screenshot-at "13:$WORK/zoomed.png" --report "$WORK/play_report.json" \
    >"$WORK/play.out" 2>"$WORK/play.err" || rc=$?
[ "$rc" = 0 ] || fail "the game exited with $rc: $(tail -5 "$WORK/play.err")"
for shot in start panned zoomed; do
    [ -s "$WORK/$shot.png" ] || fail "no $shot screenshot: $(grep -i screenshot "$WORK/play.err" | tail -3)"
done

# The candy factory's shot: its pink shop right of the centre, the road below it, fields around.
python3 "$REGIONS" "$WORK/start.png" \
    "shop:0.62,0.39,0.74,0.47:pink:0.2" "road:0.45,0.72,0.55,0.76:grey:0.4" \
    "fields:0.70,0.55,0.95,0.85:green:0.8" || fail "the candy factory's shot is not as expected"

python3 - "$WORK" "$REGIONS" <<'PY' || fail "pan, zoom or tap did not show"
import json, subprocess, sys
work, regions = sys.argv[1], sys.argv[2]

def stats(name):
    # The 3D view between the HUD's top banner and bottom bar (the badges are red and white).
    out = subprocess.run([sys.executable, regions, "--stats", f"{work}/{name}.png", "0,0.09,1,0.88"],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)

start, panned, zoomed = stats("start"), stats("panned"), stats("zoomed")
pink = lambda s: s.get("pink", {"share": 0, "cx": 0, "cy": 0})
print(f"pink shop: share {pink(start)['share']:.4f} at y {pink(start)['cy']:.2f}; "
      f"panned {pink(panned)['share']:.4f} at y {pink(panned)['cy']:.2f}; "
      f"zoomed {pink(zoomed)['share']:.4f}")
ok = True
if not pink(panned)["cy"] < pink(start)["cy"] - 0.05:
    print("the pan did not move the factory up the screen"); ok = False
if not pink(zoomed)["share"] > 1.25 * pink(panned)["share"]:
    print("the zoom did not make the factory bigger"); ok = False

report = json.load(open(f"{work}/play_report.json"))
cam = report["camera"]
candy = report["factories"][0]
print(f"report: camera at {[round(v, 1) for v in cam['position']]} size {cam['size']}, "
      f"truck taps {candy['truck_taps']}, current factory {report['current_factory']}")
# The candy factory's shot puts the camera at (-96, 346.4, -200) with size 70.
dx, dz = cam["position"][0] + 96.0, cam["position"][2] + 200.0
if (dx * dx + dz * dz) ** 0.5 < 5.0:
    print("the camera did not pan away from the factory's shot"); ok = False
if abs(cam["size"] - 55.0) > 1e-3:
    print(f"three wheel steps should give size 55, not {cam['size']}"); ok = False
if candy["truck_taps"] < 1:
    print("the tap on the truck did not count (a truck waiting behind another takes none: was the "
          "first Truck 1 on screen driving or loading at 6.5 s?)"); ok = False
if report["current_factory"] != 0 or cam["map_view"]:
    print("the camera should still be on the candy factory"); ok = False
# On fixed frames game time is the frame count at 60 a second (13.5 s: 810 frames).
if report["frames"] != 810 or abs(report["sim_seconds"] - report["frames"] / 60.0) > 1e-6:
    print(f"fixed frames: {report['frames']} frames for {report['sim_seconds']} s of game time"); ok = False
sys.exit(0 if ok else 1)
PY

# ---- six factories, the map view ----
cat >"$WORK/map.json" <<'JSON'
[{"t": 8, "press": "Map"}]
JSON
rc=0
xvfb "$BIN" --sim-seconds 11 --fixed-frames --data-dir "$WORK/map" \
    --scenario "$SOURCE_DIR/tests/game/integration/scenarios/top_state.json" --script "$WORK/map.json" \
    --screenshot-at "10:$WORK/map.png" --frame-stats --report "$WORK/map_report.json" \
    >"$WORK/map.out" 2>"$WORK/map.err" || rc=$?
[ "$rc" = 0 ] || fail "the map run exited with $rc: $(tail -5 "$WORK/map.err")"
# The whole row from above, between the HUD's bars: six lots in a column right of the road,
# fields either side, the candy factory's pink shop at the bottom.
python3 "$REGIONS" "$WORK/map.png" \
    "lots:0.44,0.17,0.60,0.90:grey:0.4" "road:0.385,0.1,0.425,0.88:grey:0.6" \
    "fields:0.05,0.1,0.30,0.9:green:0.8" "candy:0.58,0.86,0.62,0.90:pink:0.2" ||
    fail "the map view's picture is not as expected"
python3 - "$WORK/map_report.json" <<'PY' || fail "the map view's figures are not as expected"
import json, sys
r = json.load(open(sys.argv[1]))
stats, cam = r["frame_stats"], r["camera"]
print(f"map view: {len(r['factories'])} factories, size {cam['size']}, draw calls max "
      f"{stats['draw_calls']['max']} median {stats['draw_calls']['median']}, frame ms p50 "
      f"{stats['frame_ms']['p50']} p95 {stats['frame_ms']['p95']}, work ms p50 {stats['work_ms']['p50']} "
      f"p95 {stats['work_ms']['p95']}")
ok = len(r["factories"]) == 6 and cam["map_view"] and abs(cam["size"] - 150.0) < 1e-3
ok = ok and 0 < stats["draw_calls"]["max"] <= 60
sys.exit(0 if ok else 1)
PY
echo "world input: passed"
