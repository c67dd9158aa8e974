# Shared by the end-to-end scripts: a temporary folder removed on exit, the
# programs started there stopped on exit, failures counted, and waiting for
# a program's window. Scripts may set cleanupExtra to a command run first.
set -euo pipefail

work="$(mktemp -d)"
pids=()
failures=0
cleanupExtra=:
cleanup() {
    eval "$cleanupExtra"
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# finish NAME: the script's result from the failures counted.
finish() {
    [ "$failures" -eq 0 ] || exit 1
    echo "$1: all checks passed"
}

# waitForWindow PID: prints the id of the program's "Roomwalk" window once it
# exists; fails when the program ends first or after ten seconds.
waitForWindow() {
    local pid="$1" id
    for _ in $(seq 100); do
        id="$(xdotool search --pid "$pid" --name '^Roomwalk$' 2>/dev/null | head -n 1)" || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

pointer() { xdotool getmouselocation | sed -E 's/x:([0-9]+) y:([0-9]+).*/\1 \2/'; }
