#!/usr/bin/env bash
# The SDK of a made release: unpacked from its zip into an empty folder, the
# examples build from it alone in both widths and, linked against its import
# libraries, the driver's stroke reaches the application under Wine; every
# function of the headers links; the import libraries hold exactly the DLL's
# exports; and the third-party notices name every library the build links.
#   bash tests/sdk/sdk-test.sh [RELEASE [TREE...]]
# RELEASE defaults to out/release, the release trees it was built in to
# build/release-win32 and build/release-win64.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
release="$(cd "${1:-$repo/out/release}" && pwd)"
trees=("${@:2}")
[ ${#trees[@]} -gt 0 ] || trees=("$repo/build/release-win32" "$repo/build/release-win64")
source "$repo/tools/wine-env.sh"

source "$repo/tests/support/checks.sh"
not_ready() { echo "sdk-test: environment not ready: $*" >&2; exit 1; }

zips=("$release"/wintab32-sdk-*.zip)
[ -f "${zips[0]}" ] || { echo "FAIL: no wintab32-sdk-*.zip in $release (run tools/package.sh)"; exit 1; }
version="$(basename "${zips[0]}" .zip)"
version="${version#wintab32-sdk-}"
work="$(mktemp -d "${TMPDIR:-/tmp}/wintab32-sdk-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
(cd "$work" && unzip -q "${zips[0]}")
sdk="$work/wintab32-sdk-$version"

unpacked_whole() {
    local file
    for file in include/wintab32_driver.h include/wintab32_version.h include/wintab.h include/pktdef.h \
                lib/x86/libwintab32.dll.a lib/x86/wintab32.lib lib/x64/libwintab32.dll.a lib/x64/wintab32.lib \
                examples/minimal_driver.c examples/minimal_app.c docs/driver-guide.md THIRD-PARTY-NOTICES.txt; do
        [ -f "$sdk/$file" ] || { echo "  the zip lacks $file"; return 1; }
    done
    grep -qx "#define WINTAB32_VERSION_TEXT \"$version\"" "$sdk/include/wintab32_version.h" ||
        { echo "  wintab32_version.h does not say $version"; return 1; }
    diff -r "$release/sdk" "$sdk" > "$work/sdk.diff" || { echo "  the zip differs from sdk/:"; head "$work/sdk.diff"; return 1; }
}
check "the zip unpacks into wintab32-sdk-$version/ with the headers, both widths' libraries, the examples and the guide, as sdk/ holds them" unpacked_whole

triplet_of() { [ "$1" = x64 ] && echo x86_64-w64-mingw32 || echo i686-w64-mingw32; }
width_of() { [ "$1" = x64 ] && echo win64 || echo win32; }

# Builds in a folder of its own, from the unpacked SDK only: the compiler's
# own paths and the SDK's, nothing of the source tree.
build_examples() { # arch
    local arch="$1" triplet out
    triplet="$(triplet_of "$arch")"
    out="$work/run-$arch"
    mkdir -p "$out"
    (cd "$sdk" &&
        "$triplet-gcc" -std=c99 -Wall -Wextra -Werror -Iinclude examples/minimal_driver.c -Llib/"$arch" -lwintab32 \
            -o "$out/minimal_driver.exe" &&
        "$triplet-gcc" -std=c99 -Wall -Wextra -Werror -Iinclude examples/minimal_app.c lib/"$arch"/wintab32.lib \
            -o "$out/minimal_app.exe") > "$work/build-$arch.txt" 2>&1 || { cat "$work/build-$arch.txt"; return 1; }
    cp "$release/$(width_of "$arch")/wintab32.dll" "$out/"
}

# The application in front, then the driver's stroke: every report is stored
# and the application reads each packet, the time-out's one too.
pair_runs() { # arch
    local arch="$1" out="$work/run-$1" app_pid reports=40
    (cd "$out" && exec timeout 120 "$wt_wine" minimal_app.exe > app.txt 2>&1 </dev/null) &
    app_pid=$!
    for _ in $(seq 1 600); do
        grep -q '^ready' "$out/app.txt" 2>/dev/null && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if grep -q "no window could be created" "$out/app.txt"; then
        wait "$app_pid" || true
        not_ready "minimal_app ($arch): $(cat "$out/app.txt")"
    fi
    grep -q '^ready' "$out/app.txt" || { kill "$app_pid" 2>/dev/null; echo "  the app did not open its context:"; cat "$out/app.txt"; return 1; }
    (cd "$out" && timeout 120 "$wt_wine" minimal_driver.exe "$reports" > driver.txt 2>&1 </dev/null) || true
    wait "$app_pid" || true
    tr -d '\r' < "$out/driver.txt" | grep -qx "driver: $reports reports, $reports stored, 0 dropped" &&
        tr -d '\r' < "$out/app.txt" | grep -qx "app: $((reports + 1)) packets, 0 missed" ||
        { echo "  driver:"; cat "$out/driver.txt"; echo "  app:"; cat "$out/app.txt"; return 1; }
}

# Every function the headers declare, taken by address, in a program linked
# against each import library: each links, and the program imports it from
# wintab32.dll under its undecorated name.
every_function_links() { # arch
    local arch="$1" triplet names lib imported
    triplet="$(triplet_of "$arch")"
    names="$(sed -n 's/^[A-Z]* WINAPI \([A-Za-z_0-9]*\)(.*/\1/p' "$sdk/include/wintab.h" "$sdk/include/wintab32_driver.h" | sort)"
    {
        echo '#include "wintab32_driver.h"'
        echo '#include "wintab.h"'
        echo 'void* volatile functions[] = {'
        for name in $names; do echo "    (void*)&$name,"; done
        echo '};'
        echo 'int main(void) { return functions[0] == 0; }'
    } > "$work/every-$arch.c"
    for lib in libwintab32.dll.a wintab32.lib; do
        (cd "$sdk" && "$triplet-gcc" -std=c99 -Iinclude "$work/every-$arch.c" "lib/$arch/$lib" -o "$work/every-$arch.exe") \
            > "$work/every.txt" 2>&1 || { echo "  $arch $lib:"; head -20 "$work/every.txt"; return 1; }
        imported="$("$triplet-objdump" -p "$work/every-$arch.exe" |
            sed -n '/DLL Name: wintab32.dll/,/^$/p' | awk 'NF == 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }' | sort)"
        [ "$imported" = "$names" ] || { echo "  $arch $lib: imports differ:"; diff <(echo "$names") <(echo "$imported") | head; return 1; }
    done
}

# The import libraries' symbols against the DLL's export table: the same
# names, no more and no fewer; in 32-bit code each decorated as stdcall.
libraries_list_the_exports() { # arch
    local arch="$1" triplet exports lib symbols
    triplet="$(triplet_of "$arch")"
    exports="$("$triplet-objdump" -p "$release/$(width_of "$arch")/wintab32.dll" |
        sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[/ { print $NF }' | sort)"
    [ "$(echo "$exports" | wc -l)" -eq "$(grep -c '@' "$repo/src/dll/wintab32.def")" ] ||
        { echo "  the DLL's export table does not hold the list's names"; return 1; }
    for lib in libwintab32.dll.a wintab32.lib; do
        symbols="$(llvm-nm "$sdk/lib/$arch/$lib" 2>/dev/null | awk '{ print $NF }' | sed -n 's/^__imp_//p' | sort -u)"
        if [ "$arch" = x86 ]; then
            if echo "$symbols" | grep -qv '^_[A-Za-z_0-9]*@[0-9]*$'; then
                echo "  $lib: symbols without stdcall decoration:"; echo "$symbols" | grep -v '@' | head -3; return 1
            fi
            symbols="$(echo "$symbols" | sed 's/^_//; s/@[0-9]*$//' | sort)"
        fi
        [ "$symbols" = "$exports" ] || { echo "  $arch $lib:"; diff <(echo "$exports") <(echo "$symbols") | head; return 1; }
    done
}

# The build commands the guide shows, as shown, in the unpacked SDK folder.
guide_commands_build() {
    local commands line
    commands="$(awk '/^```/ { inside = !inside; next } inside && /^(i686|x86_64)-w64-mingw32-gcc /' \
        "$sdk/docs/driver-guide.md")"
    [ "$(echo "$commands" | grep -c .)" -eq 2 ] || { echo "  the guide shows no two build commands"; return 1; }
    while read -r line; do
        (cd "$sdk" && eval "$line") > "$work/guide.txt" 2>&1 || { echo "  $line:"; cat "$work/guide.txt"; return 1; }
        [ -f "$sdk/${line##* }" ] || { echo "  $line made nothing"; return 1; }
        rm -f "$sdk/${line##* }"
    done <<< "$commands"
}
check "the guide's build commands work in the unpacked SDK as shown" guide_commands_build

for arch in x86 x64; do
    if check "the examples build from the unpacked SDK alone ($arch)" build_examples "$arch"; then
        check "the minimal driver's stroke reaches the minimal application, every packet ($arch)" pair_runs "$arch"
    fi
    check "every function of the headers links against both import libraries, as the undecorated export ($arch)" \
        every_function_links "$arch"
    check "both import libraries list exactly the DLL's exports ($arch)" libraries_list_the_exports "$arch"
done

# What the release trees link statically (the archives the linker takes
# members from, found by linking each shipped binary again with a trace) and
# compile in (the headers of others their objects include), by Debian
# package: each must be named in the notices of the release, the SDK and the
# installers.
linked_packages() {
    local tree kind path target command files="$work/linked-files.txt"
    : > "$files"
    for tree in "${trees[@]}"; do
        while read -r kind path; do
            case "$kind" in library|tool|action) ;; *) continue ;; esac
            target="${path#"$tree"/}"
            command="$(ninja -C "$tree" -t commands "$target" | tail -1)"
            command="$(echo "$command" |
                sed "s|^: && ||; s| && :\$||; s| -o $target | -o $work/relinked.bin |; s| -Wl,--out-implib,[^ ]*||")"
            case "$command" in *" -o $work/relinked.bin "*) ;; *) echo "  no link command for $target" >&2; return 1 ;; esac
            (cd "$tree" && eval "$command -Wl,--trace") > "$work/trace.txt" 2>&1 ||
                { echo "  linking $target again failed:" >&2; head "$work/trace.txt" >&2; return 1; }
            sed 's/^(//' "$work/trace.txt" | grep -o '^[^()]*\.a' |
                while read -r archive; do (cd "$tree" && readlink -f "$archive"); done >> "$files"
        done < "$tree/release-files.txt"
        ninja -C "$tree" -t deps | awk '/^    \// { print $1 }' >> "$files"
    done
    sort -u "$files" | while read -r file; do
        case "$(readlink -f "$file")" in "$repo"/*) continue ;; esac
        dpkg -S "$(readlink -f "$file")" 2>/dev/null | cut -d: -f1
    done | tr ', ' '\n\n' | grep . | sort -u
}
notices_name_every_package() {
    local packages package file
    packages="$(linked_packages)" || return 1
    [ -n "$packages" ] || { echo "  found no package at all"; return 1; }
    echo "$packages" | grep -qx libspdlog-dev || { echo "  the search did not find spdlog"; return 1; }
    echo "$packages" | grep -qx mingw-w64-x86-64-dev || { echo "  the search did not find the MinGW runtime"; return 1; }
    for file in "$release/THIRD-PARTY-NOTICES.txt" "$sdk/THIRD-PARTY-NOTICES.txt"; do
        for package in $packages; do
            grep -q "Debian package: $package " "$file" || { echo "  $file does not name $package"; return 1; }
        done
    done
    for msi in "$release"/wintab32-*.msi; do
        msiinfo export "$msi" File | cut -f3 | grep -qx THIRD-PARTY-NOTICES.txt || { echo "  $msi lacks the notices"; return 1; }
    done
}
check "the notices of the release, the SDK and both installers name every package the binaries are built from" \
    notices_name_every_package

echo "sdk-test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
