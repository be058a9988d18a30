#!/bin/bash
# The window: under a virtual X server (Mesa's software OpenGL) the game's window opens, draws and
# saves screenshots of the letterboxed 9:16 picture at the asked game times. render-check then
# draws a known scene with the same back end and checks colours, culling, batching, particles,
# the user interface and the bars.
# Builds nothing. Skips (exit 0, with a message) without xvfb-run or without the window back end.
# Usage: bash window_smoke.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
# shellcheck source=support/window_test.sh
source "$SOURCE_DIR/tests/e2e/support/window_test.sh"

# png_check FILE WIDTH HEIGHT: FILE is a PNG of that size whose pixels are not all one colour.
png_check() {
    python3 - "$@" <<'PY'
import struct, sys, zlib
path, want_w, want_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit(f"{path}: not a PNG")
pos, idat, w, h, ctype = 8, b"", 0, 0, 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
if (w, h) != (want_w, want_h):
    sys.exit(f"{path}: {w}x{h}, expected {want_w}x{want_h}")
channels = {2: 3, 6: 4}.get(ctype)
if channels is None:
    sys.exit(f"{path}: colour type {ctype} not expected")
raw = zlib.decompress(idat)
stride = w * channels
colours = set()
for y in range(0, h, 16):
    row = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
    for x in range(0, w, 16):
        colours.add(row[x * channels:x * channels + 3])
# Rows are filtered, so these are not exact colours, but a flat picture gives very few values.
if len(colours) < 8:
    sys.exit(f"{path}: the picture is nearly one colour ({len(colours)} values)")
print(f"{path}: {w}x{h}, {len(colours)} sampled values")
PY
}

if true; then
    BIN="$BUILD_DIR/app/beltbay"
    [ -x "$BIN" ] || fail "$BIN is not built"
    rc=0
    xvfb "$BIN" --sim-seconds 4 --data-dir "$WORK/data" --frame-stats \
        --screenshot-at "3:$WORK/early.png" --screenshot-at "3.9:$WORK/late.png" \
        >"$WORK/out" 2>"$WORK/err" || rc=$?
    [ "$rc" = 0 ] || fail "the game exited with $rc: $(tail -5 "$WORK/err")"
    png_check "$WORK/early.png" 540 960 || fail "early screenshot"
    png_check "$WORK/late.png" 540 960 || fail "late screenshot"
    grep -q '"frame_stats"' "$WORK/out" || fail "no frame figures on standard output: $(cat "$WORK/out")"
    echo "window: the game ran 4 s in its window; $(grep -o '"frame_ms":{[^}]*}' "$WORK/out")"
fi

CHECK="$BUILD_DIR/tools/render-check"
if [ ! -x "$CHECK" ]; then
    echo "SKIP: render-check is not built"
    exit 0
fi
rc=0
xvfb "$CHECK" --out "$WORK/check.png" >"$WORK/check.out" 2>"$WORK/check.err" || rc=$?
if [ "$rc" = 4 ]; then
    echo "SKIP: render-check is built without the window back end"
    exit 0
fi
cat "$WORK/check.out"
[ "$rc" = 0 ] || fail "render-check exited with $rc: $(tail -5 "$WORK/check.err")"
png_check "$WORK/check.png" 540 960 || fail "render-check picture"

# A window wider than 9:16: the picture keeps its shape between black bars.
rc=0
xvfb "$CHECK" --window 900 700 --out "$WORK/wide.png" >"$WORK/wide.out" 2>"$WORK/wide.err" || rc=$?
cat "$WORK/wide.out"
[ "$rc" = 0 ] || fail "render-check in a wide window exited with $rc: $(tail -5 "$WORK/wide.err")"
png_check "$WORK/wide.png" 393 700 || fail "letterboxed picture"
echo "window smoke: passed"
