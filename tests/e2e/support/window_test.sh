# Sourced by the window tests after `set -euo pipefail`, with BUILD_DIR and SOURCE_DIR set: a work
# folder removed at exit, the game binary and the picture checker, fail(), the skip without
# xvfb-run, and xvfb() to run a command on a virtual 1080x1920 screen.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BIN="$BUILD_DIR/app/beltbay"
REGIONS="$SOURCE_DIR/tests/e2e/support/png_regions.py"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is not installed (Debian package xvfb); the window is not tested"
    exit 0
fi
xvfb() {
    xvfb-run -a -s "-screen 0 1080x1920x24" "$@"
}
# In a sanitizer build the leak check is off for these runs: the OpenGL driver and SDL's D-Bus
# connection keep memory until the process ends. Every other sanitizer check stays on.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
