#!/usr/bin/env bash
# The end-to-end demo: sets up, builds, then a painting program (the probe)
# and a driver (the simulator) meet in wintab32.dll under Wine. Exits 0 when
# the probe received packets.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
bash tools/setup.sh
bash tools/build.sh

export WINEPREFIX="${WINEPREFIX:-$repo/.wine}" WINEDEBUG=-all WINEDLLOVERRIDES=wintab32=n
bin="$repo/build/win32/bin"
out="$repo/build/demo"
mkdir -p "$out"
rm -f "$out"/probe.csv "$out"/probe.png "$out"/*.txt

wineserver -p 2>/dev/null || true  # one persistent server for every step
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

dll="$(winepath -w "$bin/wintab32.dll")"
# Wine output goes to files: a pipe would stay open as long as Wine's own
# services run.
echo "== the library"
timeout 300 wine "$bin/wtexports.exe" "$dll" > "$out/exports.txt" 2>&1
head -n 1 "$out/exports.txt"
tail -n 1 "$out/exports.txt"

echo "== the driver simulator describes its tablet and waits for an application"
timeout 120 wine "$bin/wtdrivesim.exe" --dll "$dll" --wait-context 60000 > "$out/drivesim.txt" 2>&1 &
sim_pid=$!
for _ in $(seq 600); do
    grep -q '^waiting' "$out/drivesim.txt" 2>/dev/null && break
    if ! kill -0 "$sim_pid" 2>/dev/null; then break; fi
    sleep 0.1
done
if ! grep -q '^waiting' "$out/drivesim.txt"; then
    cat "$out/drivesim.txt"
    echo "demo: the simulator did not start" >&2
    exit 1
fi
cat "$out/drivesim.txt"

echo "== the probe opens a context in its foreground window and records"
probe_rc=0
timeout 120 wine "$bin/wtprobe.exe" record --dll "$dll" --idle 2000 --duration 60000 \
    --csv "$(winepath -w "$out")\\probe.csv" --png "$(winepath -w "$out")\\probe.png" \
    > "$out/probe.txt" 2>&1 || probe_rc=$?
sim_rc=0
wait "$sim_pid" || sim_rc=$?
sim_pid=""

echo "== what the simulator sent"
tail -n +$(( $(grep -n '^waiting' "$out/drivesim.txt" | cut -d: -f1) + 1 )) "$out/drivesim.txt"
echo "== what the probe received"
cat "$out/probe.txt"
if [ -f "$out/probe.csv" ]; then
    echo "== first lines of $out/probe.csv"
    head -n 12 "$out/probe.csv"
fi
echo "== files"
echo "picture: $out/probe.png"
echo "record:  $out/probe.csv"

if [ "$probe_rc" -ne 0 ] || [ "$sim_rc" -ne 0 ]; then
    echo "demo: no session arrived (probe exit $probe_rc, simulator exit $sim_rc)" >&2
    exit 1
fi
echo "demo: a session went from the driver through wintab32.dll to the application"
