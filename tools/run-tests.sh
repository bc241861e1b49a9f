#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test under Wine.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
bash tools/setup.sh
bash tools/build.sh

export WINEPREFIX="${WINEPREFIX:-$repo/.wine}" WINEDEBUG=-all WINEDLLOVERRIDES=wintab32=n
# One persistent wineserver for the whole run keeps process starts cheap.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
ctest --preset win32 "$@"
