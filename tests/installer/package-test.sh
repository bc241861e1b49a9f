#!/usr/bin/env bash
# Makes the release with tools/package.sh and checks what it left; at the
# same time, the same release one patch version later, for the installer
# tests' upgrade. Both build in folders of their own under
# build/release-test, never where tools/package.sh builds and leaves the
# release by default (out/release, build/release-win32, build/release-win64),
# so someone can make a release while the tests run; the two runs at once
# prove that neither touches the other's files.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$repo"
root="$repo/build/release-test"
release="$root/release"
next="$root/next"

source "$repo/tests/support/checks.sh"

# What the default release looks like before: it must look the same after.
default_release() {
    { find "$repo/out/release" "$repo/build/release-win32" "$repo/build/release-win64" -printf '%p %s %T@\n' \
        2>/dev/null || true; } | LC_ALL=C sort | sha1sum
}
default_before="$(default_release)"

version="$(sed -n 's/^project(.* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
IFS=. read -r major minor patch <<< "$version"
next_version="$major.$minor.$((patch + 1))"
mkdir -p "$root"
# Both at once, each with its own output and build folders.
bash tools/package.sh --out "$release" --build-dir "$root/build" > "$root/release.log" 2>&1 &
release_pid=$!
bash tools/package.sh --version "$next_version" --out "$next" --build-dir "$root/build-next" \
    > "$root/next.log" 2>&1 &
next_pid=$!
release_rc=0
next_rc=0
wait "$release_pid" || release_rc=$?
wait "$next_pid" || next_rc=$?
for run in release next; do
    echo "package-test: tools/package.sh for $run (log $root/$run.log):"
    grep '^package: ' "$root/$run.log" | sed 's/^/  /' || true
done
if [ "$release_rc" -ne 0 ] || [ "$next_rc" -ne 0 ]; then
    tail -n 40 "$root/release.log" "$root/next.log"
    echo "FAIL: tools/package.sh exited $release_rc (release) and $next_rc (next release)"
    exit 1
fi
built_version="$(sed -n 's/^version //p' "$root/build/release-win64/release-files.txt")"
[ "$built_version" = "$version" ] ||
    { echo "FAIL: the release tree names version '$built_version', CMakeLists.txt $version"; exit 1; }

# Each release has only its own files, whole: its sums match, its packages
# carry its version, and what its build tree lists lies in that tree.
release_is_its_own() { # folder build-folder version
    (cd "$1" && sha256sum --quiet -c SHA256SUMS) || return 1
    [ -f "$1/wintab32-$3-x64.msi" ] && [ -f "$1/wintab32-$3-x86.msi" ] &&
        [ "$(ls "$1"/*.msi | wc -l)" -eq 2 ] || { echo "  $1 holds other packages than version $3"; return 1; }
    local width
    for width in win32 win64; do
        grep -qx "version $3" "$2/release-$width/release-files.txt" || return 1
        if awk '$1 != "version" { print $2 }' "$2/release-$width/release-files.txt" | grep -v "^$2/release-$width/" |
            grep .; then
            echo "  $2/release-$width lists files outside it"; return 1
        fi
    done
}
check "two releases made at once are each whole and their own" \
    eval 'release_is_its_own "$release" "$root/build" "$version" && release_is_its_own "$next" "$root/build-next" "$next_version"'
check "the default release (out/release, build/release-win*) is untouched" \
    eval '[ "$(default_release)" = "$default_before" ]'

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

# The released, stripped library and its kept debug information turn the
# exports' offsets into their names and source lines.
for width in win32 win64; do
    check "crash-line.sh answers for the released $width/wintab32.dll" \
        bash tests/tools/crash-line-test.sh "$release/$width/wintab32.dll" "$release/$width/wintab32.dll.debug"
done

echo "package-test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
