#!/usr/bin/env bash
# Sets up the machine, builds both widths, and runs every test of both under
# Wine. Extra arguments go to both ctest runs (for example -R CrossWidth).
# Fails if either width fails; both always run. The 64-bit run also makes a
# release of its own (in build/release-test) and tests its installers in
# fresh Wine prefixes.
#
# One line per phase, with its time; each phase's own output goes to a log
# in build/run-tests/, shown when the phase fails.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
logs="$repo/build/run-tests"
mkdir -p "$logs"
started=$SECONDS

# phase LOG COMMAND...: runs the command into the log, its time in
# phase_seconds; true when it succeeded.
phase() {
    local log="$1" begun=$SECONDS rc=0
    shift
    "$@" > "$log" 2>&1 < /dev/null || rc=$?
    phase_seconds=$((SECONDS - begun))
    return "$rc"
}
# A phase that must succeed for the rest to run: its line, or why it failed.
needed_phase() {
    local name="$1" log="$2" rc=0
    shift 2
    phase "$log" "$@" || rc=$?
    if [ "$rc" -eq 0 ]; then
        echo "run-tests: $name done in ${phase_seconds} s"
        return
    fi
    echo "run-tests: $name FAILED after ${phase_seconds} s (exit $rc); the end of ${log#"$repo"/}:"
    tail -n 80 "$log" | sed 's/^/  /'
    exit 1
}

needed_phase "set-up" "$logs/setup.log" bash tools/setup.sh
# Both before any test: the cross-width tests start the other build's programs.
for preset in win32 win64; do
    needed_phase "$preset build" "$logs/build-$preset.log" bash tools/build.sh "$preset"
done

source tools/wine-env.sh
wt_wine_start
trap wt_wine_stop EXIT

# The output ctest gave for each test that did not pass.
failed_output() {
    awk '/^ *Start +[0-9]+: / { show = 0 }
         /\*\*\*(Failed|Exception|Timeout|Not Run)|\*\*\*\*\*\*\*/ { show = 1; shown = 0 }
         show && shown++ < 200 { print "  " $0 }' "$1"
    sed -n '/^The following tests FAILED:/,$p' "$1" | sed 's/^/  /'
}

# ctest with a first run of the test program, whose first process of a new
# prefix (and of each width) can be slow to end: here, not inside a timed
# test discovery.
width_tests() {
    timeout 300 wine "build/$1/bin/wintab_tests.exe" --gtest_list_tests >/dev/null 2>&1 </dev/null || true
    ctest --preset "$@"
}

failed=()
for preset in win32 win64; do
    log="$logs/tests-$preset.log"
    rc=0
    phase "$log" width_tests "$preset" "$@" || rc=$?
    summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)"
    if [[ "$summary" =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        counts="$((BASH_REMATCH[2] - BASH_REMATCH[1])) passed, ${BASH_REMATCH[1]} failed"
    else
        counts="no test ran"
    fi
    if [ "$rc" -eq 0 ]; then
        echo "run-tests: $preset tests: $counts in ${phase_seconds} s"
    elif [ -n "$summary" ]; then
        echo "run-tests: $preset tests: $counts in ${phase_seconds} s; what the failing tests wrote:"
        failed_output "$log"
        failed+=("$preset")
    else
        echo "run-tests: $preset tests: $counts (exit $rc); the end of ${log#"$repo"/}:"
        tail -n 40 "$log" | sed 's/^/  /'
        failed+=("$preset")
    fi
done
echo "run-tests: logs in ${logs#"$repo"/}/ (setup.log, build-win32.log, build-win64.log, tests-win32.log," \
     "tests-win64.log); $((SECONDS - started)) s in all"
if [ ${#failed[@]} -gt 0 ]; then
    echo "run-tests: FAILED in ${failed[*]}" >&2
    exit 1
fi
echo "run-tests: both widths passed"
