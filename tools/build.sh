#!/usr/bin/env bash
# Configures and builds the library, its tools and its tests in both widths:
# build/win32 (32-bit) and build/win64 (64-bit).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
for preset in win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done
