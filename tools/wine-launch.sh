#!/usr/bin/env bash
# Starts a Windows program under Wine: the tests' launcher, also used by the
# run scripts.
#   bash tools/wine-launch.sh PROGRAM.exe [ARGS...]
# Now and then Wine fails to start a program at all and says "ShellExecuteEx
# failed"; the program never ran, so that says nothing about it. Such a start
# is retried, and each retry is said on stderr; if every attempt fails, the
# run fails as not ready. A program that did run is never started again: its
# exit code is the launcher's.
set -u
attempts=3
err="$(mktemp)"
trap 'rm -f "$err"' EXIT
for ((attempt = 1; ; attempt++)); do
    # stderr goes to a file, not a pipe: Wine's background services, started
    # by the first program of a prefix, would hold a pipe open after it ends.
    wine "$@" 2>"$err"
    rc=$?
    cat "$err" >&2
    # 139: the Wine process itself was ended by SIGSEGV, which a fault of the
    # program would not do (Wine turns that into a Windows exception).
    if [ "$rc" -eq 139 ]; then
        echo "wine-launch: the Wine process running $1 ended on a segmentation fault of its own (not an exception in the program)" >&2
    fi
    if [ "$rc" -eq 0 ] || ! grep -q "^Application could not be started" "$err" ||
        ! grep -q "^ShellExecuteEx failed" "$err"; then
        exit "$rc"
    fi
    if [ "$attempt" -ge "$attempts" ]; then
        echo "environment not ready: Wine could not start $1 in $attempts attempts (not a fault of the program)" >&2
        exit 1
    fi
    echo "environment not ready: Wine could not start $1 (attempt $attempt of $attempts); starting it again" >&2
    sleep 1
done
