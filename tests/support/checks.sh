# The tally of the release, installer and SDK scripts: `check WHAT COMMAND...`
# runs the command and counts it passed or failed; `ok` and `bad` count one
# outcome found otherwise. Sourced.
passed=0
failed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
bad() { echo "FAIL: $*"; failed=$((failed + 1)); }
check() {
    local what="$1"
    shift
    if "$@"; then ok "$what"; else bad "$what"; fi
}
