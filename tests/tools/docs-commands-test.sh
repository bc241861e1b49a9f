#!/usr/bin/env bash
# Every command shown in README.md and docs/*.md is either run here or taken
# from a script that a test (or the CI job) runs, so the pages cannot show a
# command that no longer works. How a page marks its blocks, and when a
# command counts as taken from a script: docs/contributing.md, "The commands
# in these pages".
#
#   bash tests/tools/docs-commands-test.sh
# Needs both builds (tools/build.sh). Runs the demo, so it leaves
# out/demo.csv and out/demo.png; its own files go to build/docs-test.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$repo"
work="$repo/build/docs-test"
rm -rf "$work"
mkdir -p "$work/bat"
source tools/wine-env.sh
export wt_wine
parse() { awk -v mode="$1" -f "$repo/tests/tools/docs-commands.awk" "${@:2}"; }

# The commands run here, as a page shows them: page kind, command, how it is
# run ("=" as shown, "driver" as shown with the simulator playing for it, or
# the quick form of the same command, or "sdk_release" for the guide's
# commands that the SDK's test runs as shown in the unpacked SDK), and the
# exit code it must give.
# bat commands run as `wine COMMAND` in an empty folder, with the 64-bit
# build's tools on Wine's path and the example settings file in place.
runs=(
    "sh|x86_64-w64-mingw32-gcc -Iinclude examples/minimal_driver.c -Llib/x64 -lwintab32 -o minimal_driver.exe|sdk_release|0"
    "sh|i686-w64-mingw32-gcc -Iinclude examples/minimal_app.c lib/x86/wintab32.lib -o minimal_app.exe|sdk_release|0"
    "sh|bash tools/run-demo.sh|=|0"
    "sh|bash tools/run-demo.sh win32 win64|=|0"
    "sh|bash tools/crash-line.sh build/win64/bin/wintab32.dll zz|=|2"
    "sh|bash tools/run-bench.sh|WT_BENCH_WIDTH=win64 bash tools/run-bench.sh memory|0"
    "sh|WT_BENCH_WIDTH=win64 bash tools/run-bench.sh memory|=|0"
    "sh|wine build/win32/bin/wtstress.exe --seconds 600 --seed 1|wine build/win32/bin/wtstress.exe --seconds 5 --seed 1|0"
    "sh|wine build/win32/bin/wtstress.exe --seconds 300 --seed 2|wine build/win32/bin/wtstress.exe --seconds 5 --seed 2|0"
    "sh|wine build/win32/bin/wtstress.exe --hostile --seconds 600 --seed 1|wine build/win32/bin/wtstress.exe --hostile --seconds 5 --seed 1|0"
    "bat|wtsettings.exe --help|=|0"
    "bat|wtprobe.exe --help|=|0"
    "bat|wtdrivesim.exe --help|=|0"
    "bat|wtsummary.exe --help|=|0"
    "bat|wtsettings.exe check|=|0"
    "bat|wtsettings.exe curve --png curve.png|=|0"
    "bat|wtprobe.exe info|=|0"
    "bat|wtprobe.exe record --idle 3000 --csv probe.csv --png probe.png|driver|0"
)

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
not_ready() { echo "docs-commands: environment not ready: $*" >&2; exit 1; }

# The pages' commands; a block that does not say what it holds fails.
pages=(README.md docs/*.md)
parse doc "${pages[@]}" > "$work/commands.txt"
grep '^!' "$work/commands.txt" | sed 's/^!/FAIL: /'
failed=$((failed + $(grep -c '^!' "$work/commands.txt")))
grep -v '^!' "$work/commands.txt" > "$work/shown.txt"
[ -s "$work/shown.txt" ] || fail "no command found in ${pages[*]}"

# The tested scripts: those CTest runs and the CI job, with this test's
# own (it runs the demo and the benchmarks), and every script they start.
scripts=(.ci/run tools/run-demo.sh tools/run-bench.sh)
for list in tests/CMakeLists.txt tests/*/CMakeLists.txt; do
    folder="$(dirname "$list")"
    while IFS= read -r script; do
        script="${script//\$\{CMAKE_CURRENT_SOURCE_DIR\}/$folder}"
        scripts+=("${script//\$\{CMAKE_SOURCE_DIR\}\//}")
    done < <(grep -o 'COMMAND bash [^ )]*\.sh' "$list" | sed 's/^COMMAND bash //')
done
declare -A seen
: > "$work/script-commands.txt"
for ((k = 0; k < ${#scripts[@]}; k++)); do
    script="${scripts[k]}"
    [ -z "${seen[$script]:-}" ] || continue
    seen[$script]=1
    [ -f "$script" ] || { fail "a test runs $script, which is not there"; continue; }
    parse script "$script" >> "$work/script-commands.txt"
    while IFS= read -r started; do scripts+=("$started"); done < <(
        parse script "$script" | cut -f2 | awk -F'\037' '$1 == "bash" || $1 == "source" || $1 == "." { print $2 }' |
            grep -oE '(tools|tests)/[A-Za-z0-9_./-]*\.sh$' || true)
done

# Which shown commands this test runs, and which must come from a script.
declare -A run_as expected
for entry in "${runs[@]}"; do
    IFS='|' read -r kind command how code <<< "$entry"
    run_as["$kind|$command"]="$how"
    expected["$kind|$command"]="$code"
done
: > "$work/from-scripts.txt"
to_run=()
declare -A shown_run
while IFS=$'\t' read -r where kind command words; do
    if [ -n "${run_as["$kind|$command"]:-}" ]; then
        to_run+=("$where|$kind|$command")
        shown_run["$kind|$command"]=1
    else
        printf '%s\t%s\t%s\t%s\n' "$where" "$kind" "$command" "$words" >> "$work/from-scripts.txt"
    fi
done < "$work/shown.txt"
for key in "${!run_as[@]}"; do
    [ -n "${shown_run[$key]:-}" ] || fail "the table of commands run here names one no page shows: ${key#*|}"
done

# A script's words match a page's when each of the page's words matches the
# script's word in the same place ($variables and $(...) match any text);
# the page may leave off the script's last words, and "$@" takes the rest
# after two plain words. A script command whose words after the first are
# all variables says nothing about a page's command.
awk -F'\t' '
    function pattern(t,    r, k, c) {
        r = "^"
        for (k = 1; k <= length(t); k++) {
            c = substr(t, k, 1)
            if (c == "\001") {
                if (substr(t, k + 1, 1) == "/") { r = r "(.*/)?"; k++ } else r = r ".*"
            } else if (c ~ /[][\\.^$*+?(){}|]/) r = r "\\" c
            else r = r c
        }
        return r "$"
    }
    function plain(t) { gsub(/[\001\002]/, "", t); return t != "" }
    FNR == NR {
        m = split($2, w, "\037")
        if (!plain(w[1])) next
        informative = (m == 1)
        for (k = 2; k <= m; k++) if (plain(w[k])) informative = 1
        if (!informative) next
        ns++; len[ns] = m
        for (k = 1; k <= m; k++) { word[ns, k] = w[k]; re[ns, k] = pattern(w[k]) }
        next
    }
    {
        n = split($4, d, "\037")
        found = 0
        for (s = 1; s <= ns && !found; s++) {
            ok = 1; plainSeen = 0
            for (k = 1; k <= n; k++) {
                if (k > len[s]) { ok = 0; break }
                if (word[s, k] == "\002" && plainSeen >= 2) break
                if (d[k] !~ re[s, k]) { ok = 0; break }
                if (plain(word[s, k])) plainSeen++
            }
            found = ok
        }
        if (!found) printf "FAIL: %s: `%s` is not run by a test: no tested script has it, and this test does not run it\n", $1, $3
    }' "$work/script-commands.txt" "$work/from-scripts.txt" > "$work/unmatched.txt"
cat "$work/unmatched.txt"
failed=$((failed + $(grep -c . "$work/unmatched.txt")))

# The settings file the bat commands see is the example; whatever was there
# is put back.
settings_folder="$WINEPREFIX/drive_c/Vorna Tablet"
kept="$work/kept"
mkdir -p "$kept"
[ -d "$settings_folder" ] && cp -a "$settings_folder/." "$kept/"
had_folder=$([ -d "$settings_folder" ] && echo yes || echo no)
cp bench/RESULTS.md "$work/RESULTS.md.kept" 2>/dev/null
put_back() {
    [ -f "$work/RESULTS.md.kept" ] && cp "$work/RESULTS.md.kept" bench/RESULTS.md
    rm -rf "$settings_folder"
    if [ "$had_folder" = yes ]; then mkdir -p "$settings_folder" && cp -a "$kept/." "$settings_folder/"; fi
}
trap put_back EXIT
mkdir -p "$settings_folder"
cp tools/installer/wintab32.ini "$settings_folder/wintab32.ini"
bin_path="$(winepath -w "$repo/build/win64/bin" 2>/dev/null)" || not_ready "winepath does not run"

# run N KIND COMMAND: its exit code; output in $work/run-N.txt.
run() {
    local n="$1" kind="$2" command="$3"
    # Wine goes through the launcher, which starts a program again when Wine
    # failed to start it.
    [[ "$command" == "wine "* ]] && command="\"\$wt_wine\" ${command#wine }"
    if [ "$kind" = bat ]; then
        (cd "$work/bat" && WINEPATH="$bin_path" timeout 600 bash -c "\"\$wt_wine\" $command") \
            > "$work/run-$n.txt" 2>&1 < /dev/null
    else
        timeout 900 bash -c "$command" > "$work/run-$n.txt" 2>&1 < /dev/null
    fi
}
# The simulator, waiting for a program's context, for a command that needs
# a driver.
start_driver() {
    "$wt_wine" build/win64/bin/wtdrivesim.exe --wait-context 60000 > "$work/driver.txt" 2>&1 < /dev/null &
    driver=$!
    for _ in $(seq 600); do
        grep -q '^waiting' "$work/driver.txt" 2>/dev/null && return 0
        kill -0 "$driver" 2>/dev/null || break
        sleep 0.1
    done
    wait "$driver"
    grep -q 'environment not ready' "$work/driver.txt" && not_ready "$(grep -m 1 'environment not ready' "$work/driver.txt")"
    fail "the simulator did not start for the probe: $(tail -n 3 "$work/driver.txt")"
    return 1
}

declare -A done_already
n=0
for item in "${to_run[@]}"; do
    IFS='|' read -r where kind command <<< "$item"
    how="${run_as["$kind|$command"]}"
    if [ "$how" = sdk_release ]; then
        # That test takes the commands from the guide it ships.
        if grep -q 'driver-guide.md' tests/sdk/sdk-test.sh; then echo "ok: $where: run by sdk_release"
        else fail "$where: tests/sdk/sdk-test.sh no longer runs the guide's commands"; fi
        continue
    fi
    form="$command"
    [ "$how" = "=" ] || [ "$how" = driver ] || form="$how"
    [ -z "${done_already["$kind|$form"]:-}" ] || continue
    done_already["$kind|$form"]=1
    n=$((n + 1))
    driver=""
    if [ "$how" = driver ]; then start_driver || continue; fi
    rc=0
    run "$n" "$kind" "$form" || rc=$?
    [ -z "$driver" ] || wait "$driver" || true
    want="${expected["$kind|$command"]}"
    if [ "$rc" -eq "$want" ]; then
        echo "ok: $where: $form (exit $rc)"
    elif grep -q 'environment not ready' "$work/run-$n.txt"; then
        not_ready "$where: $form: $(grep -m 1 'environment not ready' "$work/run-$n.txt")"
    else
        fail "$where: \`$form\` exited $rc, not $want; its last lines:"
        tail -n 15 "$work/run-$n.txt" | sed 's/^/    /'
    fi
done

echo "docs-commands: $(grep -c . "$work/shown.txt") commands shown, $n run here, $failed failures"
[ "$failed" -eq 0 ]
