#!/usr/bin/env bash
# Configures and builds the library, its tools and its tests in both widths:
# build/win32 (32-bit) and build/win64 (64-bit); or in the widths named.
#
#   bash tools/build.sh [win32] [win64]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
for preset in "$@"; do
    case "$preset" in win32|win64) ;; *) echo "build: win32 or win64, not '$preset'" >&2; exit 2 ;; esac
done
[ $# -gt 0 ] || set -- win32 win64
for preset in "$@"; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done
