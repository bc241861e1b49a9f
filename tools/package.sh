#!/usr/bin/env bash
# Builds a release of both widths and leaves in out/release/:
#   win32/, win64/       the stripped library, tools and installer action of
#                        that width, each with its debug information beside
#                        it (NAME.debug, named by the binary's debug link)
#   wintab32.ini         the example settings file the installer puts in place
#   sdk/                 headers, import libraries of both widths, examples
#                        and the driver guide, for driver and application
#                        developers; wintab32-sdk-V.zip holds the same
#   THIRD-PARTY-NOTICES.txt  what the binaries contain of others, with the
#                        licences (also in the SDK and both installers)
#   wintab32-V-x64.msi   the installer for 64-bit Windows (both libraries)
#   wintab32-V-x86.msi   the installer for 32-bit Windows
#   SHA256SUMS           the SHA-256 of every other file (sha256sum -c)
#
#   bash tools/package.sh [--version X.Y.Z] [--out DIR] [--build-dir DIR]
# --version stamps another version than the project's, for a test build of a
# later release; --out puts the files elsewhere than out/release; --build-dir
# builds in DIR/release-win32 and DIR/release-win64 instead of build/, so
# that another release can be made at the same time.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

version_override=""
out="$repo/out/release"
build_root="$repo/build"
while [ $# -gt 0 ]; do
    case "$1" in
        --version) version_override="${2:?--version needs a value}"; shift 2 ;;
        --out) out="$(mkdir -p "${2:?--out needs a folder}" && cd "$2" && pwd)"; shift 2 ;;
        --build-dir) build_root="$(mkdir -p "${2:?--build-dir needs a folder}" && cd "$2" && pwd)"; shift 2 ;;
        *) echo "package: unknown argument $1" >&2; exit 2 ;;
    esac
done
if [ -n "$version_override" ] && ! [[ "$version_override" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    echo "package: the version must be MAJOR.MINOR.PATCH, not '$version_override'" >&2
    exit 2
fi

# The folder is emptied: it may hold nothing but (part of) an earlier release.
if [ -d "$out" ] && find "$out" -mindepth 1 -maxdepth 1 ! -name win32 ! -name win64 ! -name 'wintab32-*.msi' \
        ! -name wintab32.ini ! -name SHA256SUMS ! -name sdk ! -name 'wintab32-sdk-*.zip' \
        ! -name THIRD-PARTY-NOTICES.txt | grep -q .; then
    echo "package: $out holds other files than a release; give an empty folder" >&2
    exit 2
fi

bash tools/setup.sh
for tool in wixl msibuild sha256sum; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing; run bash tools/setup.sh" >&2; exit 1; }
done

# Release trees build only what ships, and fail on a warning in our code.
for width in win32 win64; do
    cmake --preset "release-$width" -B "$build_root/release-$width" -DWT_VERSION="$version_override" >/dev/null
    cmake --build "$build_root/release-$width" --target wt_release
done

rm -rf "$out"
mkdir -p "$out"
version=""
sdk_trees=()

# Copies a binary stripped of its debug information, which goes into
# NAME.debug beside it; the binary's debug link names that file.
strip_into() {
    local triplet="$1" source="$2" folder="$3"
    local name
    name="$(basename "$source")"
    "$triplet-objcopy" --only-keep-debug "$source" "$folder/$name.debug"
    "$triplet-objcopy" --strip-all "$source" "$folder/$name"
    (cd "$folder" && "$triplet-objcopy" --add-gnu-debuglink="$name.debug" "$name")
}

for width in win32 win64; do
    triplet=i686-w64-mingw32
    [ "$width" = win64 ] && triplet=x86_64-w64-mingw32
    mkdir -p "$out/$width"
    while read -r kind path; do
        case "$kind" in
            version) version="$path" ;;
            library|tool|action) strip_into "$triplet" "$path" "$out/$width" ;;
            settings) cp "$path" "$out/wintab32.ini" ;;
            sdk) sdk_trees+=("$path") ;;
        esac
    done < "$build_root/release-$width/release-files.txt"
done

[ -n "$version" ] || { echo "package: the release trees name no version" >&2; exit 1; }

bash tools/third-party-notices.sh "$out/THIRD-PARTY-NOTICES.txt"

# The SDK: one width's tree with the other's import libraries beside its own,
# and the notices; the zip unpacks into wintab32-sdk-VERSION/.
[ ${#sdk_trees[@]} -eq 2 ] || { echo "package: the release trees name no SDK" >&2; exit 1; }
mkdir -p "$out/sdk"
cp -r "${sdk_trees[0]}/." "$out/sdk/"
cp -r "${sdk_trees[1]}/lib/." "$out/sdk/lib/"
cp "$out/THIRD-PARTY-NOTICES.txt" "$out/sdk/"
sdk_stage="$(mktemp -d)"
cp -r "$out/sdk" "$sdk_stage/wintab32-sdk-$version"
(cd "$sdk_stage" && find "wintab32-sdk-$version" | LC_ALL=C sort | zip -qX "$out/wintab32-sdk-$version.zip" -@)
rm -rf "$sdk_stage"

# The installer's tool components, written as wixl includes.
tool_includes() {
    local arch="$1" width="$2" folder="$3" win64=no
    [ "$arch" = x64 ] && win64=yes
    {
        echo '<?xml version="1.0" encoding="utf-8"?>'
        echo '<Include>'
        for tool in "$out/$width"/*.exe; do
            local name id
            name="$(basename "$tool")"
            id="Tool_${name%.exe}"
            echo "  <Component Id=\"$id\" Guid=\"*\" Win64=\"$win64\">"
            echo "    <File Id=\"$id\" Name=\"$name\" Source=\"$width/$name\"/>"
            echo "  </Component>"
        done
        echo '</Include>'
    } > "$folder/tools.wxi"
    {
        echo '<?xml version="1.0" encoding="utf-8"?>'
        echo '<Include>'
        for tool in "$out/$width"/*.exe; do
            local name
            name="$(basename "$tool")"
            echo "  <ComponentRef Id=\"Tool_${name%.exe}\"/>"
        done
        echo '</Include>'
    } > "$folder/tool-refs.wxi"
}

# What wixl cannot express, set in the built package: the file versions of
# the binaries (so the installer compares versions, not dates), a settings
# file that is never replaced nor removed by the installer itself, and the
# removal of an unchanged example settings file on uninstall, found by an
# immediate custom action (wixl makes every action deferred).
finish_msi() {
    local msi="$1" arch="$2" width="$3"
    local settings_attributes=144 # permanent, never overwrite
    [ "$arch" = x64 ] && settings_attributes=400 # and 64-bit
    local queries=()
    local files=(Library32)
    [ "$arch" = x64 ] && files+=(Library64)
    for tool in "$out/$width"/*.exe; do
        local name
        name="$(basename "$tool")"
        files+=("Tool_${name%.exe}")
    done
    for id in "${files[@]}"; do
        queries+=(-q "UPDATE \`File\` SET \`Version\`='$version.0', \`Language\`='1033' WHERE \`File\`='$id'")
    done
    queries+=(-q "UPDATE \`CustomAction\` SET \`Type\`=65 WHERE \`Action\`='FindUnchangedSettings'") # DLL, return ignored
    [ "$arch" = x86 ] && queries+=(-q "UPDATE \`CustomAction\` SET \`Type\`=1 WHERE \`Action\`='RefuseThisWindows'") # DLL
    queries+=(-q "UPDATE \`Component\` SET \`Attributes\`=$settings_attributes WHERE \`Component\`='Settings'")
    queries+=(-q "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`)
                  VALUES ('UnchangedSettings', 'SettingsFolder', 'wintab32.ini', 'UNCHANGEDSETTINGS', 2)")
    msibuild "$msi" "${queries[@]}"
}

includes="$(mktemp -d)"
trap 'rm -rf "$includes"' EXIT
for arch in x64 x86; do
    width=win32
    [ "$arch" = x64 ] && width=win64
    mkdir -p "$includes/$arch"
    tool_includes "$arch" "$width" "$includes/$arch"
    msi="$out/wintab32-$version-$arch.msi"
    # wixl finds files only by paths relative to where it runs.
    (cd "$out" && wixl -a "$arch" -D Version="$version" -D Arch="$arch" -D Stage=. -I "$includes/$arch" \
        -o "$msi" "$repo/tools/installer/wintab32.wxs")
    finish_msi "$msi" "$arch" "$width"
done

(cd "$out" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum > SHA256SUMS)

echo "package: version $version in $out"
for width in win32 win64; do
    echo "package: $width/wintab32.dll $(stat -c %s "$out/$width/wintab32.dll") bytes, its debug information $(stat -c %s "$out/$width/wintab32.dll.debug") bytes"
done
ls "$out"/*.msi
