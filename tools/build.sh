#!/usr/bin/env bash
# Configures and builds the 32-bit library, its tools and its tests.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
cmake --preset win32 >/dev/null
cmake --build --preset win32
