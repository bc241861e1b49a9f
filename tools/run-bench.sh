#!/usr/bin/env bash
# Sets up the machine, builds, runs the benchmarks under Wine in both widths
# and writes a table per width, with the machine it ran on, to
# bench/RESULTS.md.
#
#   bash tools/run-bench.sh [put] [packets] [latency] [sustained] [contention] [handoff] [logging] [memory]
# WT_BENCH_WIDTH=win32 or win64 runs that width only; the other width's
# section of RESULTS.md is kept as it was.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
bash tools/setup.sh
bash tools/build.sh

source tools/wine-env.sh
wt_wine_start
trap wt_wine_stop EXIT

results=bench/RESULTS.md
widths="${WT_BENCH_WIDTH:-win32 win64}"
cpu="$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
# The model name alone may not tell one processor generation from the next,
# whose copies and system calls differ in speed.
family="$(lscpu | sed -n 's/^CPU family: *//p' | head -n 1)"
model="$(lscpu | sed -n 's/^Model: *//p' | head -n 1)"
[ -n "$family" ] && cpu="${cpu:-unknown CPU} (family $family, model ${model:-?})"

# The section of one width: between its two marker lines.
section() {
    local width="$1"
    [ -f "$results" ] || return 0
    sed -n "/^<!-- $width -->\$/,/^<!-- \/$width -->\$/p" "$results"
}

declare -A sections
for width in win32 win64; do sections[$width]="$(section "$width")"; done
for width in $widths; do
    table="$(mktemp)"
    load="$(cut -d' ' -f1-3 /proc/loadavg)"
    timeout 1800 "$wt_wine" "build/$width/bin/wtbench.exe" "$@" >"$table"
    case "$width" in win32) title="32-bit build (win32)" ;; *) title="64-bit build (win64)" ;; esac
    sections[$width]="$(
        echo "<!-- $width -->"
        echo "## $title"
        echo
        echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'); load average before the run: $load"
        echo "- Commit: $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src bench ':!bench/RESULTS.md' || echo ' (with local changes)')"
        echo
        cat "$table"
        echo "<!-- /$width -->"
    )"
    rm -f "$table"
done

{
    echo "# Benchmark results"
    echo
    echo "Written by \`tools/run-bench.sh\`; each benchmark measures the library and its floor in the same run,"
    echo "interleaved and repeated, in both widths."
    echo
    echo "- Machine: ${cpu:-unknown CPU}, $(nproc) cores, shared with other work"
    echo "- Wine: $(wine --version)"
    echo
    cat bench/GOALS.md
    for width in win32 win64; do
        echo
        echo "${sections[$width]}"
    done
} >"$results.new"
mv "$results.new" "$results"
echo "run-bench: wrote $results"
