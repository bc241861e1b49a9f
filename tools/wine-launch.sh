#!/usr/bin/env bash
# Starts a Windows program under Wine: the tests' launcher, also used by the
# run scripts.
#   bash tools/wine-launch.sh PROGRAM.exe [ARGS...]
# Now and then Wine fails to start a program at all and says "ShellExecuteEx
# failed" (its start.exe says it on standard output); the program never ran,
# so that says nothing about it. Such a start is retried, and each retry is
# said on stderr; if every attempt fails, the run fails as not ready. A
# program that did run is never started again: its exit code is the
# launcher's.
set -u
attempts=3
# Wine's own words for a program it could not start at all.
startFailedIn() { grep -q "^Application could not be started" "$1" && grep -q "^ShellExecuteEx failed" "$1"; }
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
for ((attempt = 1; ; attempt++)); do
    # Both streams go to files, not pipes: Wine's background services,
    # started by the first program of a prefix, would hold a pipe open after
    # it ends. Standard output is passed on as it comes, until Wine ends.
    : >"$out"
    wine "$@" <&0 >"$out" 2>"$err" &
    pid=$!
    tail -n +1 -s 0.2 -f --pid="$pid" "$out"
    wait "$pid"
    rc=$?
    cat "$err" >&2
    # 139: the Wine process itself was ended by SIGSEGV, which a fault of the
    # program would not do (Wine turns that into a Windows exception).
    if [ "$rc" -eq 139 ]; then
        echo "wine-launch: the Wine process running $1 ended on a segmentation fault of its own (not an exception in the program)" >&2
    fi
    if [ "$rc" -eq 0 ] || { ! startFailedIn "$out" && ! startFailedIn "$err"; }; then
        exit "$rc"
    fi
    if [ "$attempt" -ge "$attempts" ]; then
        echo "environment not ready: Wine could not start $1 in $attempts attempts (not a fault of the program)" >&2
        exit 1
    fi
    echo "environment not ready: Wine could not start $1 (attempt $attempt of $attempts); starting it again" >&2
    sleep 1
done
