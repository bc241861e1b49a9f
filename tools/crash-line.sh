#!/usr/bin/env bash
# Turns crash addresses in a released binary into function, source file and
# line, with the debug information that tools/package.sh kept beside it
# (NAME.debug, which the binary's debug link names).
#
#   bash tools/crash-line.sh out/release/win64/wintab32.dll OFFSET...
# OFFSET is the crash address less the address the module was loaded at, in
# hexadecimal as crash reports print it: 0x1a2b, 1a2b or wintab32.dll+0x1a2b.
# With several offsets, each answer starts with its offset ("0x1a2b: ...").
# Exit 2: an argument is not an offset inside the binary (nothing is looked
# up); exit 1: no source line was found for some offset.
set -euo pipefail
file="${1:?give the released binary, then one or more offsets}"
shift
[ $# -gt 0 ] || { echo "crash-line: give one or more offsets" >&2; exit 2; }
[ -f "$file" ] || { echo "crash-line: no file '$file'" >&2; exit 2; }
triplet=i686-w64-mingw32
x86_64-w64-mingw32-objdump -f "$file" 2>/dev/null | grep -q 'file format pei-x86-64' && triplet=x86_64-w64-mingw32
headers="$("$triplet-objdump" -p "$file" 2>/dev/null)" ||
    { echo "crash-line: '$file' is not a Windows binary" >&2; exit 2; }
# The debug information holds addresses at the image base the linker chose.
base="$(awk '/^ImageBase/ { print $2 }' <<< "$headers")"
size="$(awk '/^SizeOfImage/ { print $2 }' <<< "$headers")"
[ -n "$base" ] && [ -n "$size" ] || { echo "crash-line: '$file' has no image base or size" >&2; exit 2; }
module="$(basename "$file")"

# Prints the offset of one argument as 0x..., or why it is none.
offset_of() {
    local arg="$1" digits="$1"
    if [[ "$digits" == *+* ]]; then
        local name="${digits%%+*}"
        if [ "${name,,}" != "${module,,}" ]; then
            echo "'$arg' is an offset in $name, not in $module"
            return 1
        fi
        digits="${digits#*+}"
    fi
    digits="${digits#0[xX]}"
    if ! [[ "$digits" =~ ^[0-9a-fA-F]+$ ]]; then
        echo "'$arg' is not a hexadecimal offset (0x1a2b, 1a2b or $module+0x1a2b)"
        return 1
    fi
    digits="$(sed 's/^0*//' <<< "$digits")"
    if [ ${#digits} -gt 8 ] || [ $((0x${digits:-0})) -ge $((0x$size)) ]; then
        echo "'$arg' is not inside $module, whose image is 0x$(printf '%x' $((0x$size))) bytes"
        return 1
    fi
    printf '0x%x\n' $((0x${digits:-0}))
}

offsets=()
refused=0
for arg in "$@"; do
    if answer="$(offset_of "$arg")"; then
        offsets+=("$answer")
    else
        echo "crash-line: $answer" >&2
        refused=1
    fi
done
[ "$refused" -eq 0 ] || exit 2

unknown=0
for offset in "${offsets[@]}"; do
    line="$("$triplet-addr2line" -f -C -i -p -e "$file" "$(printf '0x%x' $((0x$base + offset)))")"
    [ ${#offsets[@]} -eq 1 ] || line="$offset: $line"
    echo "$line"
    # "?? ??:0" when nothing is known there, "NAME at ??:?" with no line.
    if [[ "$line" == *"??:"* ]]; then
        echo "crash-line: no source line for $offset in $module (is $module.debug beside it?)" >&2
        unknown=1
    fi
done
exit "$unknown"
