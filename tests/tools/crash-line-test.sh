#!/usr/bin/env bash
# tools/crash-line.sh against a built DLL: the forms of offset crash reports
# print, several at once, the arguments it must refuse (exit 2, naming the
# argument, nothing looked up) and the addresses it finds no line for
# (exit 1). The offsets are the exports' own, from the DLL's symbol table;
# the first result is the example the docs show.
#
#   bash tests/tools/crash-line-test.sh PATH/wintab32.dll [SYMBOLS]
# SYMBOLS is the file with the symbol table, for a stripped DLL its
# wintab32.dll.debug; by default the DLL itself.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
dll="${1:?give the built wintab32.dll}"
symbols="${2:-$dll}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

triplet=i686-w64-mingw32
x86_64-w64-mingw32-objdump -f "$dll" | grep -q 'file format pei-x86-64' && triplet=x86_64-w64-mingw32
base="$("$triplet-objdump" -p "$dll" | awk '/^ImageBase/ { print $2 }')"
size="$("$triplet-objdump" -p "$dll" | awk '/^SizeOfImage/ { print $2 }')"
# An export's offset: its address in the symbol table less the image base.
# The 32-bit names carry the stdcall decoration.
offset_of() {
    local address
    address="$("$triplet-nm" "$symbols" | awk -v a="$1" -v b="_$1@" '$2 == "T" && ($3 == a || index($3, b) == 1) { print $1; exit }')"
    [ -n "$address" ] || { echo "crash-line-test: $1 is not in the symbol table of $symbols" >&2; exit 1; }
    printf '%x' $((0x$address - 0x$base))
}
info="$(offset_of WTInfoW)"
open="$(offset_of WTOpenW)"
get="$(offset_of WTPacketsGet)"
# What the answer for an export's entry names: the export, in its source file.
line_of() { echo "$1(@[0-9]+)? at .*/src/$2:[0-9]+"; }
info_line="$(line_of WTInfoW info/WTInfo.cpp)"
open_line="$(line_of WTOpenW contexts/OpenClose.cpp)"
get_line="$(line_of WTPacketsGet delivery/PacketFunctions.cpp)"

passed=0
failed=0
# run EXIT STDOUT-PATTERN STDERR-PATTERN ARG...: the whole output must match.
run() {
    local want_rc="$1" want_out="$2" want_err="$3" rc=0
    shift 3
    bash "$repo/tools/crash-line.sh" "$dll" "$@" > "$work/out" 2> "$work/err" || rc=$?
    local out err
    out="$(cat "$work/out")"
    err="$(cat "$work/err")"
    if [ "$rc" -eq "$want_rc" ] && [[ "$out" =~ ^$want_out$ ]] && [[ "$err" =~ ^$want_err$ ]]; then
        echo "ok: crash-line $* -> exit $rc"
        passed=$((passed + 1))
    else
        echo "FAIL: crash-line $*: exit $rc (want $want_rc)"
        echo "  stdout: $out"
        echo "  stderr: $err"
        failed=$((failed + 1))
    fi
}

width=win32
[ "$triplet" = x86_64-w64-mingw32 ] && width=win64
echo "example: bash tools/crash-line.sh out/release/$width/wintab32.dll wintab32.dll+0x$info"
echo "example: $(bash "$repo/tools/crash-line.sh" "$dll" "wintab32.dll+0x$info" || true)"

# The forms an offset comes in, each read as hexadecimal.
run 0 "$info_line" "" "0x$info"
run 0 "$info_line" "" "$info"
run 0 "$info_line" "" "0X${info^^}"
run 0 "$info_line" "" "wintab32.dll+0x$info"
run 0 "$info_line" "" "WINTAB32.DLL+$info"
run 0 "$info_line" "" "0x000$info"
# Several at once: one answer each, in order, led by its offset.
nl=$'\n'
run 0 "0x$open: $open_line${nl}0x$get: $get_line${nl}0x$info: $info_line" "" \
    "0x$open" "wintab32.dll+0x$get" "$info"

# Refused before anything is looked up: exit 2, nothing on stdout, and the
# message names the argument.
image_end="$(printf '%x' $((0x$size)))"
for bad in zz "" 0x "0x$info-2" -1 1.5 "$image_end" "ffffffff$info" "123456789abcdef01" \
           "other.dll+0x$info" "wintab32.dll+" "wintab32.dll+zz" "+0x$info"; do
    run 2 "" "crash-line: '${bad//[\[\].+*?()|^$]/.}' [^$nl]*" "$bad"
done
run 2 "" "crash-line: 'zz' [^$nl]*" "0x$info" zz

# Inside the image but no line there: exit 1, addr2line's "??" shown.
run 1 '\?\? \?\?:0' "crash-line: no source line for 0x0 [^$nl]*" 0
# A stripped copy without its debug file finds no line for the export.
"$triplet-objcopy" --strip-all "$dll" "$work/wintab32.dll"
stripped_rc=0
bash "$repo/tools/crash-line.sh" "$work/wintab32.dll" "0x$info" > "$work/out" 2> "$work/err" || stripped_rc=$?
if [ "$stripped_rc" -eq 1 ] && grep -q 'is wintab32.dll.debug beside it' "$work/err"; then
    echo "ok: a stripped DLL without its debug file finds no line (exit 1)"
    passed=$((passed + 1))
else
    echo "FAIL: a stripped DLL without its debug file: exit $stripped_rc, $(cat "$work/out" "$work/err")"
    failed=$((failed + 1))
fi

echo "crash-line-test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
