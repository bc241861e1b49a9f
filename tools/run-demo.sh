#!/usr/bin/env bash
# The end-to-end demo: sets up, builds, then a painting program (the probe)
# and a driver (the simulator) meet in wintab32.dll under Wine. Leaves
# out/demo.csv and out/demo.png and prints what was sent, what arrived and
# how long each packet took from the put to its receipt. Exits 0 when every
# packet arrived.
#
#   bash tools/run-demo.sh [driver width] [application width]
# Widths are win32 (the default) or win64; the two may differ, as a 64-bit
# painting program meets a 32-bit driver in the same shared regions.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
# The arguments first: a wrong one is told before minutes of set-up and builds.
[ $# -le 2 ] || { echo "demo: at most two widths, the driver's and the application's, not '$*'" >&2; exit 2; }
driver_width="${1:-win32}"
app_width="${2:-$driver_width}"
for w in "$driver_width" "$app_width"; do
    case "$w" in win32|win64) ;; *) echo "demo: width must be win32 or win64, not '$w'" >&2; exit 2 ;; esac
done
bash tools/setup.sh
bash tools/build.sh

source tools/wine-env.sh
bin="$repo/build/$driver_width/bin"
app_bin="$repo/build/$app_width/bin"
out="$repo/out"
# The tools' own output and the simulator's sent file.
work="$repo/build/demo"
mkdir -p "$out" "$work"
rm -f "$out/demo.csv" "$out/demo.png" "$work"/*.txt "$work/sent.csv"

wt_wine_start
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    wt_wine_stop
}
trap cleanup EXIT

dll="$(winepath -w "$bin/wintab32.dll")"
app_dll="$(winepath -w "$app_bin/wintab32.dll")"
echo "== driver: $driver_width, application: $app_width"
win_out="$(winepath -w "$out")"
win_work="$(winepath -w "$work")"
# Wine output goes to files: a pipe would stay open as long as Wine's own
# services run.
echo "== the library"
timeout 300 "$wt_wine" "$bin/wtexports.exe" "$dll" > "$work/exports.txt" 2>&1
head -n 1 "$work/exports.txt"
tail -n 1 "$work/exports.txt"

# The simulator comes first: the probe's first WTInfo call must find the
# tablet described.
echo "== the driver simulator describes its tablet and waits for an application"
timeout 120 "$wt_wine" "$bin/wtdrivesim.exe" --dll "$dll" --wait-context 60000 --sent "$win_work\\sent.csv" \
    > "$work/drivesim.txt" 2>&1 &
sim_pid=$!
for _ in $(seq 600); do
    grep -q '^waiting' "$work/drivesim.txt" 2>/dev/null && break
    if ! kill -0 "$sim_pid" 2>/dev/null; then break; fi
    sleep 0.1
done
if ! grep -q '^waiting' "$work/drivesim.txt"; then
    cat "$work/drivesim.txt"
    echo "demo: the simulator did not start" >&2
    exit 1
fi
cat "$work/drivesim.txt"

echo "== the probe opens a context in its foreground window and records"
probe_rc=0
timeout 120 "$wt_wine" "$app_bin/wtprobe.exe" record --dll "$app_dll" --idle 2000 --duration 60000 \
    --csv "$win_out\\demo.csv" --png "$win_out\\demo.png" > "$work/probe.txt" 2>&1 || probe_rc=$?
sim_rc=0
wait "$sim_pid" || sim_rc=$?
sim_pid=""

echo "== what the simulator sent"
tail -n +$(( $(grep -n '^waiting' "$work/drivesim.txt" | cut -d: -f1) + 1 )) "$work/drivesim.txt"
echo "== what the probe received"
cat "$work/probe.txt"
if [ -f "$out/demo.csv" ]; then
    echo "== first lines of out/demo.csv"
    head -n 12 "$out/demo.csv"
fi
if [ "$probe_rc" -ne 0 ] || [ "$sim_rc" -ne 0 ]; then
    echo "demo: no session arrived (probe exit $probe_rc, simulator exit $sim_rc)" >&2
    exit 1
fi

echo "== files"
echo "picture: out/demo.png"
echo "record:  out/demo.csv"
echo "== summary"
summary_rc=0
timeout 120 "$wt_wine" "$bin/wtsummary.exe" --sent "$win_work\\sent.csv" --received "$win_out\\demo.csv" \
    > "$work/summary.txt" 2>&1 || summary_rc=$?
cat "$work/summary.txt"
if [ "$summary_rc" -ne 0 ]; then
    echo "demo: not every packet arrived (summary exit $summary_rc)" >&2
    exit 1
fi
echo "demo: a session went from the driver through wintab32.dll to the application"
