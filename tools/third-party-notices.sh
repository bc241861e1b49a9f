#!/usr/bin/env bash
# Writes the third-party notices of a release: what the shipped binaries
# contain that is not this project's, each with the Debian packages it was
# built from and their licence texts, as the build machine's copyright
# files (/usr/share/doc/PACKAGE/copyright) give them.
#   bash tools/third-party-notices.sh OUTPUT
set -euo pipefail
output="${1:?usage: third-party-notices.sh OUTPUT}"

# name | where it is | the Debian packages it comes from
components=(
    "spdlog|wintab32.dll and wtsettings.exe (the library's log)|libspdlog-dev"
    "fmt|wintab32.dll and wtsettings.exe (spdlog's formatting)|libfmt-dev"
    "stb (stb_image_write)|wtprobe.exe and wtsettings.exe (the PNG pictures)|libstb-dev"
    "GCC runtime libraries (libstdc++, libgcc), under the GCC Runtime Library Exception|every binary, linked statically|g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix"
    "MinGW-w64 runtime and winpthreads|every binary, linked statically|mingw-w64-common mingw-w64-i686-dev mingw-w64-x86-64-dev"
)

{
    echo "Third-party notices for wintab32.dll and its tools"
    echo
    echo "The binaries of this release contain the following software of others,"
    echo "compiled in from the Debian packages named. Each licence text follows"
    echo "as the package states it."
    for entry in "${components[@]}"; do
        IFS='|' read -r name where packages <<< "$entry"
        echo
        echo "================================================================"
        echo "$name"
        echo "  in: $where"
        for package in $packages; do
            version="$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null)" ||
                { echo "third-party-notices: $package is not installed" >&2; exit 1; }
            echo "  Debian package: $package $version"
        done
        echo "================================================================"
        # Packages built from one source share one copyright file: each text once.
        declare -A shown=()
        for package in $packages; do
            copyright="/usr/share/doc/$package/copyright"
            [ -f "$copyright" ] || { echo "third-party-notices: $copyright is missing" >&2; exit 1; }
            sum="$(sha256sum < "$copyright" | cut -d' ' -f1)"
            [ -n "${shown[$sum]:-}" ] && continue
            shown[$sum]=1
            echo
            echo "--- $copyright"
            cat "$copyright"
        done
        unset shown
    done
} > "$output"
