#!/bin/bash
# The command line: bad arguments end with a message and exit code 2; tuning data comes from the
# configured address when it answers (the reference configuration server) and from the packaged
# texts when it does not.
# Usage: bash command_line.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
BIN="$BUILD_DIR/app/beltbay"
SERVER="$BUILD_DIR/tools/beltbay-config-server"
WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
    if [ -n "$SERVER_PID" ]; then
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
field() {
    python3 -c 'import json,sys; v=json.load(open(sys.argv[1]))[sys.argv[2]]; print(json.dumps(v) if isinstance(v,bool) else v)' "$1" "$2"
}

# bad_args MESSAGE ARGS...: the program refuses ARGS with exit code 2 and a message on stderr
# that contains MESSAGE.
bad_args() {
    local message=$1
    shift
    local rc=0
    "$BIN" "$@" >"$WORK/out" 2>"$WORK/err" || rc=$?
    [ "$rc" = 2 ] || fail "'$*' exited with $rc, not 2"
    grep -q -- "$message" "$WORK/err" || fail "'$*' did not say '$message': $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "'$*' wrote to standard output"
}
bad_args "--sim-seconds" --headless --sim-seconds -1 --data-dir "$WORK/d"
bad_args "--sim-seconds" --headless --sim-seconds soon --data-dir "$WORK/d"
bad_args "--bogus" --headless --bogus
bad_args "--config-url" --headless --config-url ftp://example.com/config --data-dir "$WORK/d"
bad_args "--set" --headless --set no_such_setting=1 --data-dir "$WORK/d"
bad_args "--set" --headless --set ad_sim_fill_rate=7 --data-dir "$WORK/d"
bad_args "--log-level" --headless --log-level loud
# Forms that can never work are refused before anything runs, in headless runs too.
for shot in abc :x.png 5: -1:x.png nan:x.png 3:x.jpg; do
    bad_args "--screenshot-at" --headless --sim-seconds 1 --screenshot-at "$shot" --data-dir "$WORK/d"
done
bad_args "remote_config_url" --headless --set remote_config_url=ftp://example.com/c --data-dir "$WORK/d"
touch "$WORK/plain-file"
bad_args "--data-dir" --headless --sim-seconds 1 --data-dir "$WORK/plain-file/save"
# Stage and script files: only regular files, of a bounded size, with fields of the right type.
mkfifo "$WORK/fifo"
bad_args "not a regular file" --headless --sim-seconds 1 --scenario "$WORK/fifo" --data-dir "$WORK/d"
bad_args "not a regular file" --headless --sim-seconds 1 --script "$WORK/fifo" --data-dir "$WORK/d"
echo '[{"t": 1, "drag": {"from": [0, 0], "to": [5, 5], "duration": "slow"}}]' >"$WORK/typed.json"
bad_args "step 0: \"drag\" field \"duration\"" --headless --sim-seconds 1 --script "$WORK/typed.json" --data-dir "$WORK/d"
python3 -c 'print("{\"credit\": \"" + "9" * 1000000 + "\"}")' >"$WORK/huge-credit.json"
bad_args "at most 20000 characters" --headless --sim-seconds 1 --scenario "$WORK/huge-credit.json" --data-dir "$WORK/d"

# The reference server on a free port, serving the table-mode sample.
"$SERVER" --dir "$SOURCE_DIR/assets/config/remote-sample" --port 0 >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
PORT=
for _ in $(seq 1 100); do
    PORT=$(sed -n 's/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$WORK/server.out")
    [ -n "$PORT" ] && break
    sleep 0.1
done
[ -n "$PORT" ] || fail "the configuration server did not start: $(cat "$WORK/server.err")"

# A long fetch timeout: on a loaded machine the local answer may take longer than the usual 5 s.
"$BIN" --headless --sim-seconds 5 --data-dir "$WORK/remote" --config-url "http://127.0.0.1:$PORT/" \
    --set remote_config_timeout_seconds=60 --report - >"$WORK/remote.json" 2>"$WORK/remote.log" || fail "remote run exited with $?"
[ "$(field "$WORK/remote.json" tuning_source)" = remote ] || fail "the served tuning data was not used"
[ "$(field "$WORK/remote.json" initialised)" = true ] || fail "the remote run did not initialise"

# Nothing listens there any more: the packaged texts.
kill "$SERVER_PID"
wait "$SERVER_PID" 2>/dev/null || true
SERVER_PID=
"$BIN" --headless --sim-seconds 5 --data-dir "$WORK/offline" --set "remote_config_url=http://127.0.0.1:$PORT/" \
    --report - >"$WORK/offline.json" 2>"$WORK/offline.log" || fail "offline run exited with $?"
[ "$(field "$WORK/offline.json" tuning_source)" = packaged ] || fail "the packaged texts were not used"
[ "$(field "$WORK/offline.json" initialised)" = true ] || fail "the offline run did not initialise"
echo "command line checked; remote tuning from port $PORT"
