#!/usr/bin/env bash
# The launcher starts a program again only when Wine failed to start it at
# all, keeps the exit code of a program that ran, and fails, saying so, when
# every start failed. A stand-in for wine fails its first starts on demand.
set -u
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/wine" <<'STUB'
#!/usr/bin/env bash
n=$(cat "$STUB_COUNT" 2>/dev/null || echo 0)
echo $((n + 1)) > "$STUB_COUNT"
if [ "$n" -lt "$STUB_FAILS" ]; then
    # Wine's start.exe says it on standard output; the launcher looks at both.
    if [ "$STUB_STREAM" = err ]; then exec 1>&2; fi
    echo "Application could not be started, or no application associated with the specified file."
    echo "ShellExecuteEx failed: Internal error."
    exit 1
fi
echo "ran $*"
[ -n "$STUB_SAYS" ] && echo "$STUB_SAYS" >&2
exit "$STUB_RC"
STUB
chmod +x "$work/wine"

failures=0
# failed starts | the stream Wine says it on | program's exit code | what the program says on stderr |
# expected exit code | starts | ran
while IFS='|' read -r fails stream rc says want_rc want_starts want_ran; do
    rm -f "$work/count"
    STUB_COUNT="$work/count" STUB_FAILS="$fails" STUB_STREAM="$stream" STUB_RC="$rc" STUB_SAYS="$says" PATH="$work:$PATH" \
        bash "$repo/tools/wine-launch.sh" prog.exe --flag >"$work/out" 2>"$work/err"
    got_rc=$?
    starts=$(cat "$work/count")
    ran=$(grep -c '^ran prog.exe --flag$' "$work/out")
    said=$(grep -c '^environment not ready' "$work/err")
    case_name="fails=$fails on $stream rc=$rc says='$says'"
    if [ "$got_rc" != "$want_rc" ] || [ "$starts" != "$want_starts" ] || [ "$ran" != "$want_ran" ]; then
        echo "FAILED $case_name: exit $got_rc (want $want_rc), starts $starts (want $want_starts), ran $ran (want $want_ran)"
        failures=$((failures + 1))
    elif [ "$fails" -gt 0 ] && [ "$said" -lt 1 ]; then
        echo "FAILED $case_name: a failed start was not reported"
        failures=$((failures + 1))
    else
        echo "ok $case_name"
    fi
done <<'CASES'
0|out|0||0|1|1
0|out|3||3|1|1
0|out|1|ShellExecuteEx failed: from the program itself|1|1|1
1|out|0||0|2|1
1|err|0||0|2|1
2|out|5||5|3|1
3|out|0||1|3|0
CASES
[ "$failures" -eq 0 ]
