#!/usr/bin/env bash
# Creates the Wine prefix $WINEPREFIX as the tests need it: the null display
# driver, and no crash debugger. Exits non-zero when the prefix cannot be made.
#
#   WINEPREFIX=DIR bash tools/make-prefix.sh [win64|win32]
# win64 (the default) runs 64-bit and 32-bit programs, as 64-bit Windows
# does; win32 runs 32-bit programs only, as 32-bit Windows does.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEDEBUG=-all WINEARCH="${1:-win64}"
case "$WINEARCH" in win64|win32) ;; *) echo "make-prefix: win64 or win32, not '$WINEARCH'" >&2; exit 2 ;; esac
# The crash debugger setting exists once for 64-bit and once for 32-bit
# programs; a 32-bit prefix has the one.
views=(/reg:32)
[ "$WINEARCH" = win64 ] && views=(/reg:64 /reg:32)

mkdir -p "$WINEPREFIX"
# Wine says why a boot failed only in its own output, so it is kept.
log="$WINEPREFIX/make-prefix.log"
: > "$log" 2>/dev/null || log=/dev/null
free_space() { df -Ph "$WINEPREFIX" 2>/dev/null | awk 'NR == 2 { print $4 " free on " $6 }'; }
# A first boot can race its own start-up; try again rather than fail.
attempts=4
for attempt in $(seq "$attempts"); do
    wineboot -i >>"$log" 2>&1 || true
    # The null display driver gives windows, a foreground window and message
    # queues without an X server; a crashing test process ends instead of
    # waiting in a debugger.
    ready=yes
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$log" 2>&1 || ready=no
    for view in "${views[@]}"; do
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d false /f "$view" \
            >>"$log" 2>&1 || ready=no
    done
    # The server and desktop that booted the prefix keep the display driver
    # they started with, and make no window until they end; a server left by
    # a failed boot must not serve the next attempt either.
    wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 || true
    [ "$ready" = yes ] && exit 0
    [ "$attempt" -lt "$attempts" ] || break
    echo "make-prefix: Wine prefix not ready (attempt $attempt, $(free_space)), retrying"
    sleep $((3 * attempt))
done
echo "make-prefix: environment not ready: could not create the Wine prefix $WINEPREFIX ($(free_space));" \
     "Wine said:" >&2
tail -n 15 "$log" >&2 2>/dev/null || true
exit 1
