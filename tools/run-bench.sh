#!/usr/bin/env bash
# Sets up the machine, builds, runs every benchmark under Wine and writes the
# table with the machine it ran on to bench/RESULTS.md.
#
#   bash tools/run-bench.sh [put] [packets] [latency] [sustained] [contention] [handoff] [logging]
# WT_BENCH_WIDTH=win64 runs the 64-bit build (default win32).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
bash tools/setup.sh
bash tools/build.sh

export WINEPREFIX="${WINEPREFIX:-$repo/.wine}" WINEDEBUG=-all WINEDLLOVERRIDES=wintab32=n
wineserver -p 2>/dev/null || true  # already running is fine
trap 'wineserver -k 2>/dev/null || true' EXIT

table="$(mktemp)"
timeout 900 wine "build/${WT_BENCH_WIDTH:-win32}/bin/wtbench.exe" "$@" >"$table"

cpu="$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
{
    echo "# Benchmark results"
    echo
    echo "Written by \`tools/run-bench.sh\`; each benchmark measures the library and its floor in the same run,"
    echo "interleaved and repeated."
    echo
    echo "- Machine: ${cpu:-unknown CPU}, $(nproc) cores"
    echo "- Wine: $(wine --version)"
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- Commit: $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src bench ':!bench/RESULTS.md' || echo ' (with local changes)')"
    echo
    cat "$table"
} >bench/RESULTS.md
rm -f "$table"
echo "run-bench: wrote bench/RESULTS.md"
