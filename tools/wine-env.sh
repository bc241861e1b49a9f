# The Wine environment of the run scripts; sourced, not run:
#   source tools/wine-env.sh
# Keeps a WINEPREFIX the caller set (else the worktree's .wine), turns Wine's
# own output off and makes every program load our wintab32.dll, never a
# built-in one. wt_wine_start starts one persistent wineserver for the whole
# run (one already running serves instead), which keeps process starts
# cheap; wt_wine_stop ends it. "$wt_wine" PROGRAM.exe ARGS starts a program
# as `wine` does, again if Wine failed to start it at all.
wt_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
wt_wine="$wt_repo/tools/wine-launch.sh"
export WINEPREFIX="${WINEPREFIX:-$wt_repo/.wine}" WINEDEBUG=-all WINEDLLOVERRIDES=wintab32=n

wt_wine_start() { wineserver -p 2>/dev/null || true; }
wt_wine_stop() { wineserver -k 2>/dev/null || true; }
