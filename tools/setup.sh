#!/usr/bin/env bash
# Prepares a Debian machine to build and test wintab32.dll: installs what is
# missing, and creates the private Wine prefix. Safe to run again.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$repo/.wine}"
export WINEDEBUG=-all

packages=(cmake ninja-build g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64
          libspdlog-dev libfmt-dev googletest libstb-dev msitools wixl llvm zip unzip)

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
export WINEARCH=win64

wine_server_ended() {
    wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 || true
}

# The prefix and both builds take about 6 GiB; on a fuller disk Wine fails
# to boot with no word of why.
free_kib="$(df -Pk "$repo" | awk 'NR == 2 { print $4 }')"
if [ "${free_kib:-0}" -lt $((6 * 1024 * 1024)) ]; then
    echo "setup: only $((free_kib / 1024)) MiB free on the disk of $repo; the prefix and both builds need about 6 GiB" >&2
fi

# Bump when the prefix needs other settings; an older prefix is set up again.
prefix_version=4
if [ "$(cat "$WINEPREFIX/.wintab-ready" 2>/dev/null)" != "$prefix_version" ]; then
    echo "setup: creating Wine prefix $WINEPREFIX"
    bash "$repo/tools/make-prefix.sh" win64 || exit 1
fi

# Proof that the prefix can make windows, in both widths: a small program,
# built here (nothing else may be built yet) and kept in the prefix until its
# source changes.
check_dir="$WINEPREFIX/wintab-check"
check_sources=("$repo/tools/windowcheck/wtwindowcheck.cpp" "$repo/tools/common/NotReady.h"
               "$repo/tools/common/PlainWindow.h")
check_stamp="$(cat "${check_sources[@]}" | sha1sum | cut -d' ' -f1)"
mkdir -p "$check_dir"
for arch in i686 x86_64; do
    check="$check_dir/wtwindowcheck-$arch.exe"
    if [ ! -f "$check" ] || [ "$(cat "$check.source" 2>/dev/null)" != "$check_stamp" ]; then
        "$arch-w64-mingw32-g++-posix" -std=c++17 -O1 -I"$repo/tools" -static -municode \
            -o "$check" "${check_sources[0]}"
        echo "$check_stamp" > "$check.source"
    fi
done
windows_made() {
    for arch in i686 x86_64; do
        timeout 120 wine "$check_dir/wtwindowcheck-$arch.exe" >"$check_dir/last.log" 2>&1 </dev/null || return 1
    done
}
ready=no
for attempt in 1 2 3 4; do
    if windows_made; then
        ready=yes
        break
    fi
    echo "setup: no window could be made yet (attempt $attempt): $(tail -n 1 "$check_dir/last.log")"
    # A server that started before the settings were written is ended, and
    # the next one reads them.
    wine_server_ended
    sleep $((2 * attempt))
done
if [ "$ready" != yes ]; then
    echo "setup: the Wine prefix $WINEPREFIX cannot make windows, so no test could run;" \
         "remove it and run the set-up again" >&2
    cat "$check_dir/last.log" >&2
    exit 1
fi
echo "$prefix_version" > "$WINEPREFIX/.wintab-ready"
mkdir -p "$WINEPREFIX/drive_c/Vorna Tablet"
echo "setup: ready (WINEPREFIX=$WINEPREFIX)"
