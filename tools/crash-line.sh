#!/usr/bin/env bash
# Turns crash addresses in a released binary into function, source file and
# line, with the debug information that tools/package.sh kept beside it
# (NAME.debug, which the binary's debug link names).
#
#   bash tools/crash-line.sh out/release/win64/wintab32.dll OFFSET...
# OFFSET is the crash address less the address the module was loaded at, as
# a crash report gives it: "wintab32.dll+0x1a2b" is 0x1a2b.
set -euo pipefail
file="${1:?give the released binary, then one or more offsets}"
shift
[ $# -gt 0 ] || { echo "crash-line: give one or more offsets" >&2; exit 2; }
triplet=i686-w64-mingw32
x86_64-w64-mingw32-objdump -f "$file" | grep -q 'file format pei-x86-64' && triplet=x86_64-w64-mingw32
# The debug information holds addresses at the image base the linker chose.
base="$("$triplet-objdump" -p "$file" | awk '/^ImageBase/ { print $2 }')"
for offset in "$@"; do
    "$triplet-addr2line" -f -C -i -p -e "$file" "$(printf '0x%x' $((0x$base + offset)))"
done
