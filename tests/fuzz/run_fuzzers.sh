#!/usr/bin/env bash
# Runs every fuzz target of the `fuzz` preset for a fixed time each, from its seed corpus in
# corpus/<target>/ with fuzz.dict; new inputs go to a scratch folder, never into the repository.
# A crash, a sanitizer report or a leak fails the run and leaves the input in the scratch folder.
#   tests/fuzz/run_fuzzers.sh [SECONDS_EACH] [TARGET...]     (default 20 s, every target)
# For a long run: tests/fuzz/run_fuzzers.sh 36000 fuzz_stage
# BELTBAY_FUZZ_RUNS=N also stops each target after N inputs, from a fixed seed (as CI runs them),
# so that a run is the same every time on a fast machine and bounded in time on a slow one.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${BELTBAY_FUZZ_BUILD:-$HERE/../../build/fuzz}/tests/fuzz"
SECONDS_EACH="${1:-20}"
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
    TARGETS=(fuzz_money fuzz_save fuzz_tuning fuzz_stage fuzz_script fuzz_scene fuzz_remote_config
             fuzz_command_line)
fi
RUNS=()
if [ -n "${BELTBAY_FUZZ_RUNS:-}" ]; then
    RUNS=(-runs="$BELTBAY_FUZZ_RUNS" -seed=1)
fi
SCRATCH="$(mktemp -d)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$HERE/../lsan.supp}"
failed=()
for target in "${TARGETS[@]}"; do
    mkdir -p "$SCRATCH/$target"
    log="$SCRATCH/$target.log"
    if "$BUILD/$target" "${RUNS[@]}" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -dict="$HERE/fuzz.dict" -artifact_prefix="$SCRATCH/$target-" -print_final_stats=1 \
        "$SCRATCH/$target" "$HERE/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        echo "$target: ${runs:-?} runs (at most ${SECONDS_EACH} s), clean"
    else
        echo "$target: FAILED (input and log in $SCRATCH)"
        tail -40 "$log"
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing: ${#failed[@]} of ${#TARGETS[@]} targets failed: ${failed[*]}"
    exit 1
fi
rm -rf "$SCRATCH"
echo "fuzzing: ${#TARGETS[@]} passed, 0 failed"
