#!/usr/bin/env bash
# Sets up the machine, builds, and loads wintab32.dll in a Wine process.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
bash tools/setup.sh
bash tools/build.sh

export WINEPREFIX="${WINEPREFIX:-$repo/.wine}" WINEDEBUG=-all WINEDLLOVERRIDES=wintab32=n
bin="$repo/build/win32/bin"
wine "$bin/wtexports.exe" "$(winepath -w "$bin/wintab32.dll")"
