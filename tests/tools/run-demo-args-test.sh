#!/usr/bin/env bash
# tools/run-demo.sh tells a wrong width before it sets up or builds
# anything: a stand-in for bash on the PATH records whether the script got
# as far as its set-up, and stops it there.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/bash" <<STUB
#!/bin/sh
echo "\$*" >> "$work/called"
exit 1
STUB
chmod +x "$work/bin/bash"

passed=0
failed=0
# Arguments, then what must happen: "refused WORD" (exit 2 naming WORD, no
# set-up) or "set-up" (the arguments pass and the set-up starts).
cases=("win16|refused win16" "win32 win16|refused win16" "x86|refused x86" "win32 win64 win32|refused win32 win64 win32"
       "|set-up" "win64|set-up" "win32 win64|set-up")
for case in "${cases[@]}"; do
    args="${case%%|*}" want="${case#*|}"
    rm -f "$work/called"
    rc=0
    # shellcheck disable=SC2086
    PATH="$work/bin:$PATH" /bin/bash "$repo/tools/run-demo.sh" $args > "$work/out" 2>&1 || rc=$?
    called="$(cat "$work/called" 2>/dev/null || true)"
    if [ "$want" = set-up ]; then
        [[ "$called" == "tools/setup.sh" ]] && [ "$rc" -ne 2 ] && ok=yes || ok=no
    else
        [ "$rc" -eq 2 ] && [ -z "$called" ] && grep -q "'${want#refused }'" "$work/out" && ok=yes || ok=no
    fi
    if [ "$ok" = yes ]; then
        echo "ok: run-demo.sh $args: $want"
        passed=$((passed + 1))
    else
        echo "FAIL: run-demo.sh $args: want $want, got exit $rc, set-up called: '${called}'"
        sed 's/^/  /' "$work/out"
        failed=$((failed + 1))
    fi
done
echo "run-demo-args-test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
