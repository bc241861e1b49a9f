#!/usr/bin/env bash
# Prepares a Debian machine to build and test wintab32.dll: installs what is
# missing, and creates the private Wine prefix. Safe to run again.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$repo/.wine}"
export WINEDEBUG=-all

packages=(cmake ninja-build g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64
          libspdlog-dev libfmt-dev googletest libstb-dev msitools wixl)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
    fi
    as_root apt-get update -q
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Both widths of the library are tested, so the prefix must run 64-bit and
# 32-bit programs (a WoW64 prefix); a 32-bit-only prefix cannot be used.
if grep -qx '#arch=win32' "$WINEPREFIX/system.reg" 2>/dev/null; then
    echo "setup: $WINEPREFIX is a 32-bit-only Wine prefix; move it away and run again" >&2
    exit 1
fi

# Bump when the prefix needs other settings; an older prefix is set up again.
prefix_version=3
if [ "$(cat "$WINEPREFIX/.wintab-ready" 2>/dev/null)" != "$prefix_version" ]; then
    echo "setup: creating Wine prefix $WINEPREFIX"
    bash "$repo/tools/make-prefix.sh" win64 || exit 1
    echo "$prefix_version" > "$WINEPREFIX/.wintab-ready"
fi
mkdir -p "$WINEPREFIX/drive_c/Vorna Tablet"
echo "setup: ready (WINEPREFIX=$WINEPREFIX)"
