#!/usr/bin/env bash
# The installers on a new machine: a fresh Wine prefix of one kind of Windows,
# the package for it installed with msiexec /qn, then what a painting program
# and a support person meet, an upgrade to the next version and the removal.
#
#   bash tests/installer/installer-test.sh win64|win32
# Needs the release that the release_package test makes in
# build/release-test/release and, one patch version later, in
# build/release-test/next, and wtinstallcheck.exe in build/win32/bin and build/win64/bin.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
windows="${1:?give win64 or win32}"
release="$repo/build/release-test/release"
next="$repo/build/release-test/next"
work="$repo/build/installer-test/$windows"

source "$repo/tests/support/checks.sh"
# check DESCRIPTION COMMAND...: one result line per check.
not_ready() {
    echo "installer-test: the environment is not ready: $*" >&2
    exit 1
}

case "$windows" in
    win64) arch=x64 other_arch=x86 ;;
    win32) arch=x86 other_arch=x64 ;;
    *) echo "installer-test: win64 or win32, not '$windows'" >&2; exit 2 ;;
esac
msi_of() { ls "$1"/wintab32-*-"$2".msi 2>/dev/null | head -n 1; }
package="$(msi_of "$release" "$arch")"
next_package="$(msi_of "$next" "$arch")"
refused_package="$(msi_of "$release" "$other_arch")"
[ -n "$package" ] && [ -n "$next_package" ] && [ -n "$refused_package" ] ||
    not_ready "no packages in $release and $next; run the release_package test"
version="$(basename "$package" | sed -E 's/^wintab32-(.*)-[a-z0-9]+\.msi$/\1/')"
next_version="$(basename "$next_package" | sed -E 's/^wintab32-(.*)-[a-z0-9]+\.msi$/\1/')"
for w in win32 win64; do
    for program in wtinstallcheck wtwindowcheck; do
        [ -f "$repo/build/$w/bin/$program.exe" ] || not_ready "build/$w/bin/$program.exe is missing; run tools/build.sh"
    done
done

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix"
source "$repo/tools/wine-env.sh"
bash "$repo/tools/make-prefix.sh" "$windows" > "$work/prefix.txt" 2>&1 ||
    not_ready "no fresh $windows Wine prefix could be made: $(tail -n 1 "$work/prefix.txt")"
wt_wine_start
trap wt_wine_stop EXIT
for w in $([ "$windows" = win64 ] && echo win32 win64 || echo win32); do
    timeout 120 "$wt_wine" "$repo/build/$w/bin/wtwindowcheck.exe" > "$work/windowcheck.txt" 2>&1 </dev/null ||
        not_ready "the fresh prefix makes no window for $w programs: $(tail -n 1 "$work/windowcheck.txt")"
done
drive="$WINEPREFIX/drive_c"
tools_folder="$drive/Program Files/Vorna Tablet"
settings_folder="$drive/Vorna Tablet"

# What each package puts where: installed file, then the file of the package's
# folder it must equal.
if [ "$windows" = win64 ]; then
    tools_width=win64
    installed=("windows/system32/wintab32.dll win64/wintab32.dll" "windows/syswow64/wintab32.dll win32/wintab32.dll")
    # A 32-bit and a 64-bit program each get the library of their width.
    clients=(win32 win64)
else
    tools_width=win32
    installed=("windows/system32/wintab32.dll win32/wintab32.dll")
    clients=(win32)
fi
for tool in "$release/$tools_width"/*.exe; do
    installed+=("Program Files/Vorna Tablet/$(basename "$tool") $tools_width/$(basename "$tool")")
done
installed+=("Program Files/Vorna Tablet/THIRD-PARTY-NOTICES.txt THIRD-PARTY-NOTICES.txt")
installed+=("Vorna Tablet/wintab32.ini wintab32.ini")

# msiexec ACTION PACKAGE LOG: exit code of a quiet install (/i) or removal (/x).
msiexec_run() {
    local rc=0
    timeout 300 "$wt_wine" msiexec "$1" "$(winepath -w "$2")" /qn /l*v "$(winepath -w "$work/$3.log")" \
        > "$work/$3.txt" 2>&1 || rc=$?
    return "$rc"
}
same_files() { # package folder: every installed file equals the package's
    local folder="$1" entry
    for entry in "${installed[@]}"; do
        cmp -s "$drive/${entry% *}" "$folder/${entry##* }" || { echo "  differs: ${entry% *}"; return 1; }
    done
}
none_installed() { # what the removal takes away is gone
    local entry
    for entry in "${installed[@]}"; do
        case "$entry" in "Vorna Tablet/"*) continue ;; esac
        [ ! -e "$drive/${entry% *}" ] || { echo "  still there: ${entry% *}"; return 1; }
    done
    [ ! -e "$tools_folder" ] || { echo "  still there: the tools folder"; return 1; }
}
registered_versions() { # the installed products' versions, one a line
    # The 64-bit view on 64-bit Windows: where a 64-bit package registers.
    local view=()
    [ "$windows" = win64 ] && view=(/reg:64)
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s "${view[@]}" \
        > "$work/uninstall.txt" 2>&1 || true
    tr -d '\r' < "$work/uninstall.txt" | awk '
        /^HKEY/ { name = ""; ver = "" }
        /DisplayName/ { sub(/.*REG_SZ +/, ""); name = $0 }
        /DisplayVersion/ { sub(/.*REG_SZ +/, ""); ver = $0 }
        name == "Vorna Tablet Wintab library" && ver != "" { print ver; name = "" }'
}
is_registered() { [ "$(registered_versions | tr '\n' ' ')" = "${1:+$1 }" ]; }

# wtinstallcheck of a width, run from a folder without a library of its own.
for w in win32 win64; do
    mkdir -p "$drive/check-$w"
    cp "$repo/build/$w/bin/wtinstallcheck.exe" "$drive/check-$w/"
done
install_check() { # width, then arguments; output without carriage returns
    timeout 120 "$wt_wine" "$drive/check-$1/wtinstallcheck.exe" "${@:2}" > "$work/check.txt" 2>&1 || true
    tr -d '\r' < "$work/check.txt"
}
loads_by_name() { # width version: "wintab32.dll" by name is this library of that width and version
    local out
    out="$(install_check "$1" load)"
    echo "$out" | grep -qx "width=${1#win}" && echo "$out" | grep -qx "qx_wintab_Init=yes" &&
        echo "$out" | grep -qx "version=$2" || { echo "$out" | sed 's/^/  /'; return 1; }
}
# A crash address in WTInfoW, as the running program saw it, turns into the
# function and its source file with the kept debug information.
crash_line_found() { # width
    local offset line
    offset="$(install_check "$1" load | sed -n 's/^WTInfoW=//p')"
    [ -n "$offset" ] || return 1
    line="$(bash "$repo/tools/crash-line.sh" "$release/$1/wintab32.dll" "$offset")"
    echo "  $1 wintab32.dll+$offset: $line"
    [[ "$line" =~ ^WTInfoW(@12)?\ at\ .*src/info/WTInfo\.cpp:[0-9]+$ ]]
}
version_resources_right() { # every installed binary names the product, its maker and the version
    local entry files=() out
    for entry in "${installed[@]}"; do
        case "$entry" in *.dll*|*.exe*) files+=("C:\\$(echo "${entry% *}" | tr / '\\')") ;; esac
    done
    out="$(install_check "$tools_width" version "${files[@]}")"
    [ "$(echo "$out" | grep -c .)" -eq "${#files[@]}" ] || { echo "$out"; return 1; }
    local name
    while IFS= read -r line; do
        name="${line%%: fixed=*}"
        name="${name##*\\}"
        for want in "fixed=$version" "FileVersion=$version" "ProductVersion=$version" "CompanyName=Vorna Tablet" \
                    "ProductName=Vorna Tablet" "OriginalFilename=$name"; do
            case "|${line#*: }|" in *"|$want|"*) ;; *) echo "  $line: no $want"; return 1 ;; esac
        done
        case "$line" in *"|FileDescription=|"*) echo "  $line: no description"; return 1 ;; esac
    done <<< "$out"
}

# The demo session through the installed library: the installed driver
# simulator and a probe of the given width (the installed one, or the
# package's 32-bit one from a folder of its own), joined by the installed
# summary tool.
demo_runs() { # probe width
    local probe="$tools_folder/wtprobe.exe"
    if [ "$1" != "$tools_width" ]; then
        mkdir -p "$drive/probe-$1"
        cp "$release/$1/wtprobe.exe" "$drive/probe-$1/"
        probe="$drive/probe-$1/wtprobe.exe"
    fi
    rm -f "$drive/sent.csv" "$drive/probe.csv"
    timeout 120 "$wt_wine" "$tools_folder/wtdrivesim.exe" --wait-context 60000 --sent 'C:\sent.csv' > "$work/sim.txt" 2>&1 &
    local sim=$!
    for _ in $(seq 600); do
        grep -q '^waiting' "$work/sim.txt" 2>/dev/null && break
        kill -0 "$sim" 2>/dev/null || break
        sleep 0.1
    done
    local probe_rc=0 sim_rc=0 summary_rc=0
    timeout 120 "$wt_wine" "$probe" record --idle 2000 --duration 60000 --csv 'C:\probe.csv' --png 'C:\probe.png' \
        > "$work/probe.txt" 2>&1 || probe_rc=$?
    wait "$sim" || sim_rc=$?
    timeout 120 "$wt_wine" "$tools_folder/wtsummary.exe" --sent 'C:\sent.csv' --received 'C:\probe.csv' \
        > "$work/summary.txt" 2>&1 || summary_rc=$?
    if grep -q 'environment not ready' "$work/probe.txt"; then
        echo "  $(grep -m 1 'environment not ready' "$work/probe.txt")"
        return 1
    fi
    head -n 2 "$work/sim.txt" | sed 's/^/  /'
    grep -m 1 '^loaded' "$work/probe.txt" | sed 's/^/  /'
    sed 's/^/  /' "$work/summary.txt"
    # Both start with their version and that of the library they loaded.
    local tool
    for tool in sim:wtdrivesim probe:wtprobe; do
        tr -d '\r' < "$work/${tool%%:*}.txt" | head -n 2 > "$work/start.txt"
        { grep -qx "${tool#*:} $version" "$work/start.txt" && grep -q "^loaded .*, version $version$" "$work/start.txt"; } ||
            { echo "  ${tool#*:} does not start with its version and the library's"; return 1; }
    done
    [ "$probe_rc" -eq 0 ] && [ "$sim_rc" -eq 0 ] && [ "$summary_rc" -eq 0 ] && grep -q ' lost=0 ' "$work/summary.txt"
}

echo "== $windows: the $other_arch package is refused, and leaves nothing"
refused() { ! msiexec_run /i "$refused_package" refused && [ ! -e "$tools_folder" ] && [ ! -e "$settings_folder" ]; }
check "$(basename "$refused_package") does not install on $windows" refused
if [ "$windows" = win64 ]; then
    # What a quiet install prints, and its log, say why.
    refusal_named() {
        grep -q "This package is for 32-bit Windows; on 64-bit Windows install the x64 package" "$work/refused.txt" &&
            tr -d '\r' < "$work/refused.log" | grep -q "install the x64 package (wintab32-$version-x64.msi)" ||
            { sed 's/^/  /' "$work/refused.txt"; return 1; }
    }
    check "the refusal names its reason" refusal_named
fi

echo "== $windows: $(basename "$package") installs"
check "msiexec /i $(basename "$package") /qn succeeds" msiexec_run /i "$package" install
check "the library, the tools and the example settings are in place" same_files "$release"
check "the product is registered at version $version" is_registered "$version"
for w in "${clients[@]}"; do
    check "a $w program that loads \"wintab32.dll\" by name gets this library" loads_by_name "$w" "$version"
    check "a crash address in the $w library turns into a source line" crash_line_found "$w"
done
check "every installed binary has its version resource" version_resources_right
for w in "${clients[@]}"; do
    check "the demo runs with the installed library: $tools_width driver, $w probe" demo_runs "$w"
done

echo "== $windows: $(basename "$next_package") replaces it and keeps the user's settings"
changed_settings=$'[log]\r\non=yes\r\n'
printf '%s' "$changed_settings" > "$settings_folder/wintab32.ini"
settings_kept() { cmp -s "$settings_folder/wintab32.ini" <(printf '%s' "$changed_settings"); }
# The settings file is the user's now.
kept=()
for entry in "${installed[@]}"; do [ "${entry% *}" = "Vorna Tablet/wintab32.ini" ] || kept+=("$entry"); done
installed=("${kept[@]}")
check "msiexec /i $(basename "$next_package") /qn succeeds" msiexec_run /i "$next_package" upgrade
check "every file is the newer package's" same_files "$next"
check "the changed settings file is kept" settings_kept
check "only version $next_version is registered" is_registered "$next_version"
for w in "${clients[@]}"; do
    check "a $w program now gets version $next_version" loads_by_name "$w" "$next_version"
done
check "the older package does not go back over it" eval '! msiexec_run /i "$package" downgrade && same_files "$next"'

echo "== $windows: removal takes what it installed and leaves what the user changed"
printf 'user data\r\n' > "$settings_folder/stroke.log"
check "msiexec /x $(basename "$next_package") /qn succeeds" msiexec_run /x "$next_package" remove
check "the libraries and the tools are gone" none_installed
check "the changed settings file and the user's log stay" eval 'settings_kept && [ -f "$settings_folder/stroke.log" ]'
check "no product is registered" is_registered ""

# An unchanged example goes with the package; the folder goes when nothing
# of the user's is left in it.
for case in "empty:" "with a log:performance.log"; do
    label="${case%%:*}" user_file="${case#*:}"
    rm -rf "$settings_folder"
    check "removal ($label): msiexec /i succeeds again" msiexec_run /i "$package" "install-$label"
    [ -z "$user_file" ] || printf 'user data\r\n' > "$settings_folder/$user_file"
    check "removal ($label): msiexec /x succeeds" msiexec_run /x "$package" "remove-$label"
    if [ -n "$user_file" ]; then
        check "removal ($label): the unchanged example goes, the user's file and folder stay" \
            eval '[ ! -e "$settings_folder/wintab32.ini" ] && [ -f "$settings_folder/$user_file" ]'
    else
        check "removal ($label): the unchanged example and its folder go" eval '[ ! -e "$settings_folder" ]'
    fi
done

echo "installer-test ($windows): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
