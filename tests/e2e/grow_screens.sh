#!/bin/bash
# Growing the game through its popups in the window, scripted:
#  1. a stage with enough credit taps the next factory's lot, the purchase popup opens, the
#     second factory is bought and built; the report shows two open factories and a credit that
#     is exactly the start credit plus the earnings minus the price the game logged;
#  2. six manager videos hire the candy factory's manager (the package value doubles), after
#     which the popup offers no seventh;
#  3. a save whose player left two hours ago opens the welcome back with the offline amount; its
#     video pays it once more; two boost videos give 7,198 s; music and vibration are switched
#     off; all of it is in the save after the quit, and a restart ten minutes later (the grant's
#     moment moved back) resumes the boost with 600 s less;
#  4. with the rating prompt due two seconds after start-up, it shows five lit stars, a tap on the
#     second leaves two lit, and "Maybe later" is saved.
# Screenshots are checked by the colours of known regions. With GROW_SHOTS=DIR they are kept in DIR.
# Builds nothing. Skips (exit 0, with a message) without xvfb-run or sqlite3.
# Usage: bash grow_screens.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
# shellcheck source=support/window_test.sh
source "$SOURCE_DIR/tests/e2e/support/window_test.sh"
if ! command -v sqlite3 >/dev/null 2>&1; then
    echo "SKIP: sqlite3 is not installed; the growing game's popups are not tested in the window"
    exit 0
fi
[ -x "$BIN" ] || fail "$BIN is not built"
# Videos that are always there and short, so a run watches several.
ADS=(--set ad_sim_fill_rate=1 --set ad_sim_load_failure_rate=0 --set ad_sim_display_failure_rate=0
     --set ad_sim_load_latency_seconds=0.3 --set ad_sim_rewarded_duration_seconds=1.5)
window() {
    xvfb "$BIN" --fixed-frames "$@"
}
keep() {
    if [ -n "${GROW_SHOTS:-}" ]; then
        mkdir -p "$GROW_SHOTS" && cp "$WORK"/*.png "$GROW_SHOTS"/
    fi
}
trap 'keep; rm -rf "$WORK"' EXIT
echo '{"factoryUnlocked": 1, "credit": "100000", "tutorialState": 100}' >"$WORK/stage.json"

# ---- 1. buying the second factory from its lot ----
echo '[{"t": 6, "tap_object": "Placeholder", "hold": 0.1}, {"t": 8, "press": "yesFactory"}]' >"$WORK/buy.json"
window --sim-seconds 26 --data-dir "$WORK/buy" --scenario "$WORK/stage.json" --script "$WORK/buy.json" \
    --screenshot-at "7.5:$WORK/purchase.png" --screenshot-at "10.5:$WORK/building.png" \
    --screenshot-at "25.5:$WORK/working.png" --report "$WORK/buy_report.json" \
    >"$WORK/buy_out.txt" 2>"$WORK/buy_err.txt" || fail "the purchase run exited with $?: $(tail -3 "$WORK/buy_err.txt")"
# The purchase popup: the watch factory's blue title over the white card, the green build button.
python3 "$REGIONS" "$WORK/purchase.png" "title:0.15,0.29,0.75,0.34:blue:0.5" "card:0.15,0.55,0.85,0.6:white:0.6" \
    "build:0.35,0.64,0.65,0.68:green:0.5" || fail "the purchase popup is not as expected"
python3 - "$WORK/buy_report.json" "$WORK/buy_err.txt" <<'PY' || fail "the purchase is not as expected"
import json, re, sys
r = json.load(open(sys.argv[1]))
price = re.findall(r"Factory 1: built for (\d+)", open(sys.argv[2]).read())
credit, earned = int(r["credit"]), int(r["credit_earned"])
print(f"purchase: price {price}, credit {credit}, earned {earned}, open {len(r['factories'])}")
ok = len(price) == 1 and r["factory_unlocked"] == 2 and len(r["factories"]) == 2
ok = ok and credit == 100000 + earned - int(price[0]) and r["current_factory"] == 1
ok = ok and r["factories"][1]["packages_made"] > 0
sys.exit(0 if ok else 1)
PY

# ---- 2. six manager videos ----
python3 - "$WORK/manager.json" <<'PY'
import json, sys
steps = [{"t": 5, "press": "ManagerButton"}]
steps += [{"t": 6 + 3 * i, "press": "yesManager", "until": 8 + 3 * i} for i in range(6)]
steps += [{"t": 25, "press": "yesManager"}, {"t": 26, "press": "Back"}]
json.dump(steps, open(sys.argv[1], "w"))
PY
window --sim-seconds 40 --data-dir "$WORK/manager" --scenario "$WORK/stage.json" --script "$WORK/manager.json" \
    "${ADS[@]}" --screenshot-at "5.8:$WORK/hire.png" --screenshot-at "25.5:$WORK/hired.png" \
    --screenshot-at "39.5:$WORK/manager_at_work.png" --report "$WORK/manager_report.json" \
    >"$WORK/manager_out.txt" 2>"$WORK/manager_err.txt" || fail "the manager run exited with $?"
python3 "$REGIONS" "$WORK/hire.png" "title:0.15,0.31,0.75,0.36:blue:0.5" "watch:0.35,0.63,0.65,0.67:blue:0.5" "card:0.1,0.4,0.9,0.45:white:0.6" ||
    fail "the hire popup is not as expected"
python3 - "$WORK/manager_report.json" "$WORK/manager_err.txt" <<'PY' || fail "the manager is not as expected"
import json, sys
r = json.load(open(sys.argv[1]))
log = open(sys.argv[2]).read()
candy = r["factories"][0]
videos = log.count('Rewarded video for "manager" earned')
print(f"manager: videos earned {videos}, package value {candy['package_value']}, levels {candy['levels']}")
ok = videos == 6 and int(candy["package_value"]) == 22 and "no button named 'yesManager'" in log
sys.exit(0 if ok else 1)
PY

# ---- 3. welcome back, the boost and the settings, then a restart ----
"$BIN" --headless --sim-seconds 8 --data-dir "$WORK/away" --scenario "$WORK/stage.json" \
    >/dev/null 2>"$WORK/first_err.txt" || fail "the first run exited with $?"
DB="$WORK/away/prefs.sqlite"
AWAY=$(date -u -d '-2 hours' +%Y-%m-%dT%H:%M:%SZ)
sqlite3 "$DB" "UPDATE prefs SET value = '$AWAY' WHERE key = 'PauseTime';"
python3 - "$WORK/back.json" <<'PY'
import json, sys
# The splash and the loading screen take the first 6 s of a launch without a stage.
steps = [{"t": 10, "press": "watchVideo"}, {"t": 14.5, "press": "Back"}, {"t": 15, "press": "BoostButton"},
         {"t": 16, "press": "yesVideo"}, {"t": 19, "press": "yesVideo"}, {"t": 22, "press": "Back"},
         {"t": 24, "press": "Settings"}, {"t": 25, "press": "MusicToggle"}, {"t": 25.5, "press": "VibrationToggle"},
         {"t": 27, "press": "Back"}]
json.dump(steps, open(sys.argv[1], "w"))
PY
window --sim-seconds 29 --data-dir "$WORK/away" --script "$WORK/back.json" "${ADS[@]}" \
    --screenshot-at "9.5:$WORK/welcome.png" --screenshot-at "14:$WORK/welcome_doubled.png" \
    --screenshot-at "21.5:$WORK/boost.png" --screenshot-at "23:$WORK/boost_running.png" \
    --screenshot-at "26.5:$WORK/settings.png" --report "$WORK/back_report.json" \
    >"$WORK/back_out.txt" 2>"$WORK/back_err.txt" || fail "the welcome-back run exited with $?"
python3 "$REGIONS" "$WORK/welcome.png" "title:0.15,0.24,0.85,0.29:green:0.5" "collect:0.3,0.69,0.7,0.73:green:0.5" ||
    fail "the welcome back is not as expected"
python3 "$REGIONS" "$WORK/boost.png" "title:0.15,0.28,0.75,0.33:yellow:0.5" || fail "the boost popup is not as expected"
python3 "$REGIONS" "$WORK/settings.png" "title:0.15,0.25,0.75,0.30:blue:0.5" || fail "the settings are not as expected"
python3 - "$WORK/back_report.json" "$WORK/back_err.txt" <<'PY' || fail "the welcome back or the boost is not as expected"
import json, re, sys
r = json.load(open(sys.argv[1]))
log = open(sys.argv[2]).read()
paid = re.findall(r"Welcome back: (\d+) min away, (\d+) paid", log)
again = re.findall(r"Welcome back: doubled, (\d+) paid once more", log)
boost = re.findall(r"2x boost: (\d+) s remaining", log)
print(f"welcome back: {paid}, doubled {again}, boost {boost}, offline minutes now {r['offline_minutes']}")
ok = len(paid) == 1 and paid[0][0] == "120" and int(paid[0][1]) > 0 and again == [paid[0][1]]
# The second video adds 3,599 s to what is left of the first (it ran a few seconds meanwhile).
ok = ok and len(boost) == 2 and boost[0] == "3599" and 7198 - 10 <= int(boost[1]) <= 7198
ok = ok and r["offline_minutes"] == 0
sys.exit(0 if ok else 1)
PY
pref() {
    sqlite3 "$DB" "SELECT value FROM prefs WHERE key = '$1'"
}
[ "$(pref MusicVol)" = 0 ] && [ "$(pref VibVol)" = 0 ] && [ "$(pref SoundVol)" = 1 ] ||
    fail "the settings were not saved: music $(pref MusicVol), vibration $(pref VibVol), sound $(pref SoundVol)"
SAVED=$(pref TotalBoostTime)
[ "$SAVED" -ge 7188 ] && [ "$SAVED" -le 7198 ] || fail "the boost was not saved: $SAVED"
GRANTED=$(pref BoostTime)
EARLIER=$(date -u -d "$(echo "$GRANTED" | sed 's/T/ /; s/Z$//') UTC - 10 minutes" +%Y-%m-%dT%H:%M:%SZ)
sqlite3 "$DB" "UPDATE prefs SET value = '$EARLIER' WHERE key = 'BoostTime';"
"$BIN" --headless --sim-seconds 6 --data-dir "$WORK/away" >/dev/null 2>"$WORK/again_err.txt" ||
    fail "the restart exited with $?"
python3 - "$WORK/again_err.txt" "$SAVED" <<'PY' || fail "the boost did not resume with ten minutes less"
import re, sys
saved = int(sys.argv[2])
resumed = [int(s) for s in re.findall(r"2x boost resumed: (\d+) s remaining", open(sys.argv[1]).read())]
print(f"boost resumed: {resumed} ({saved} s saved, less 600 s and the few seconds between the runs)")
sys.exit(0 if len(resumed) == 1 and saved - 600 - 60 <= resumed[0] <= saved - 600 else 1)
PY
# ---- 4. the rating prompt ----
# The packaged assets with the prompt two seconds after start-up instead of minutes.
mkdir -p "$WORK/rate_assets"
for entry in "$(cd "$SOURCE_DIR" && pwd)"/assets/*; do
    [ "$(basename "$entry")" = config ] || ln -s "$entry" "$WORK/rate_assets/"
done
cp -r "$SOURCE_DIR/assets/config" "$WORK/rate_assets/config"
python3 - "$WORK/rate_assets/config/GameData.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["RateUsPopUpDelay"] = 2
json.dump(d, open(sys.argv[1], "w"), indent=2)
PY
echo '[{"t": 8, "press": "Star2"}, {"t": 9, "press": "MaybeLater"}]' >"$WORK/rate.json"
BELTBAY_ASSETS="$WORK/rate_assets" window --sim-seconds 10 --data-dir "$WORK/rate" --scenario "$WORK/stage.json" \
    --script "$WORK/rate.json" --screenshot-at "7.5:$WORK/rate_us.png" --screenshot-at "8.5:$WORK/rate_two.png" \
    >"$WORK/rate_out.txt" 2>"$WORK/rate_err.txt" || fail "the rating run exited with $?: $(tail -3 "$WORK/rate_err.txt")"
# The orange title, five lit stars on the white card, the green rate button.
python3 "$REGIONS" "$WORK/rate_us.png" "title:0.1,0.3,0.8,0.34:yellow:0.6" "stars:0.16,0.47,0.84,0.52:yellow:0.2" \
    "card:0.1,0.36,0.9,0.38:white:0.8" "rate:0.3,0.58,0.7,0.62:green:0.7" || fail "the rating prompt is not as expected"
# Two stars tapped: the first two lit, the last two not.
python3 "$REGIONS" "$WORK/rate_two.png" "lit:0.14,0.47,0.38,0.52:yellow:0.2" "unlit:0.58,0.47,0.86,0.52:yellow:<0.05" ||
    fail "the tapped stars do not show"
DB="$WORK/rate/prefs.sqlite"
[ "$(pref RateUsStars)" = -2 ] || fail "maybe-later was not saved: $(pref RateUsStars)"

echo "grow screens: passed"
