#!/usr/bin/env bash
# Sets up the machine, builds both widths, and runs every test of both under
# Wine. Extra arguments go to both ctest runs (for example -R CrossWidth).
# Fails if either width fails; both always run. The 64-bit run also makes the
# release (tools/package.sh) and tests its installers in fresh Wine prefixes.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
bash tools/setup.sh
# Both before any test: the cross-width tests start the other build's programs.
bash tools/build.sh

source tools/wine-env.sh
wt_wine_start
trap wt_wine_stop EXIT

failed=()
for preset in win32 win64; do
    # The first process of a new prefix (and of each width) can be slow to
    # end; let it happen here, not inside a timed test discovery.
    timeout 300 wine "build/$preset/bin/wintab_tests.exe" --gtest_list_tests >/dev/null 2>&1 </dev/null || true
    echo "run-tests: $preset"
    ctest --preset "$preset" "$@" || failed+=("$preset")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "run-tests: FAILED in ${failed[*]}" >&2
    exit 1
fi
echo "run-tests: both widths passed"
