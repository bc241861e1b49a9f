#!/usr/bin/env bash
# Makes the release with tools/package.sh and checks what it left in
# out/release; then makes the same release one patch version later in
# build/release-next, for the installer tests' upgrade.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$repo"
release="$repo/out/release"

passed=0
failed=0
check() {
    local what="$1"
    shift
    if "$@"; then echo "ok: $what"; passed=$((passed + 1)); else echo "FAIL: $what"; failed=$((failed + 1)); fi
}

bash tools/package.sh
version="$(sed -n 's/^version //p' build/release-win64/release-files.txt)"

sums_cover_every_file() {
    (cd "$release" && sha256sum --quiet -c SHA256SUMS) &&
        [ "$(cd "$release" && find . -type f ! -name SHA256SUMS | wc -l)" -eq "$(wc -l < "$release/SHA256SUMS")" ]
}
check "SHA256SUMS holds every file of the release, and they match" sums_cover_every_file

# Each shipped binary: no debug information of its own, a debug link to
# NAME.debug beside it, which holds it.
stripped_with_link() {
    local binary triplet name
    for binary in "$release"/win*/*.dll "$release"/win*/*.exe; do
        triplet=i686-w64-mingw32
        case "$binary" in */win64/*) triplet=x86_64-w64-mingw32 ;; esac
        name="$(basename "$binary")"
        if "$triplet-objdump" -h "$binary" | grep -q ' \.debug_'; then echo "  $name keeps debug sections"; return 1; fi
        # The link's text, from the dump's character column.
        if ! "$triplet-objdump" -s -j .gnu_debuglink "$binary" | sed -n 's/^ [0-9a-f]* .\{35\}  //p' |
            tr -d '\n' | grep -q "^$name\.debug\."; then
            echo "  $name has no debug link to $name.debug"; return 1
        fi
        "$triplet-objdump" -h "$binary.debug" | grep -q ' \.debug_info' || { echo "  $name.debug has none"; return 1; }
    done
}
check "every binary is stripped and links to its debug information" stripped_with_link

# Each installer carries every tool of its width (whichever this tree builds).
carries_every_tool() {
    local arch width tool files
    for arch in x64 x86; do
        width=win32
        [ "$arch" = x64 ] && width=win64
        files="$(msiinfo export "$release/wintab32-$version-$arch.msi" File | cut -f 3)"
        for tool in "$release/$width"/*.exe; do
            grep -qx "$(basename "$tool")" <<< "$files" || { echo "  $arch lacks $(basename "$tool")"; return 1; }
        done
    done
}
check "each installer carries the tools of its width" carries_every_tool

IFS=. read -r major minor patch <<< "$version"
bash tools/package.sh --version "$major.$minor.$((patch + 1))" --out build/release-next

echo "package-test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
