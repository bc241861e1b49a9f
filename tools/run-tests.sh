#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test under Wine.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
bash tools/setup.sh
bash tools/build.sh

export WINEPREFIX="${WINEPREFIX:-$repo/.wine}" WINEDEBUG=-all WINEDLLOVERRIDES=wintab32=n
# One persistent wineserver for the whole run keeps process starts cheap.
wineserver -p 2>/dev/null || true  # already running is fine
trap 'wineserver -k 2>/dev/null || true' EXIT
# The first process of a new prefix can be slow to end; let it happen here,
# not inside a timed test discovery.
timeout 300 wine build/win32/bin/wintab_tests.exe --gtest_list_tests >/dev/null 2>&1 || true
ctest --preset win32 "$@"
