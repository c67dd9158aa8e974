#!/usr/bin/env bash
# Other programs' windows come and go while Roomwalk walks, as pop-ups,
# menus and closing programs do all day on a desktop. Roomwalk asks the
# server about the windows that have the focus or the pointer, and such a
# window may be gone by the time the question arrives. Under openbox,
# e2e_churn (churn.cpp) opens and ends ROUNDS (default 300) windows of
# other programs, each shown, focused or hovered and then killed, cut off
# or closed. Afterwards Roomwalk must still be walking: a key moves the
# view, it has printed nothing more, and Esc ends it with status 1.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
roomwalk="$(realpath "$1")"
windowed="$(realpath "$2")"
xkey="$(realpath "$3")"
churn="$(dirname "$xkey")/e2e_churn"
wm=openbox
source "$(dirname "${BASH_SOURCE[0]}")/lib/input.bash"
rounds="${ROUNDS:-300}"

ownServer openbox || { fail "openbox never started"; finish window_churn; }
start || finish window_churn
"$churn" "$rounds" || fail "the other windows did not come and go"
if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    fail "Roomwalk ended, status $status: $(cat "$work/stderr")"
    finish window_churn
fi
pass "Roomwalk still runs after $rounds other windows came and went"

focusWindow "$window"
stableShot "$work/after-churn.png"
"$xkey" down w
changedShot "$work/after-churn.png" "$work/walked.png" && pass "after the churn: W walks"
"$xkey" up w
[ "$(cat "$work/stderr")" = "$startLines" ] && pass "after the churn: no message" ||
    fail "after the churn: stderr was [$(cat "$work/stderr")]"
xdotool key Escape
ended=""
timeout 60 tail --pid="$pid" -f /dev/null && ended=1
[ -n "$ended" ] || fail "Esc did not end Roomwalk"
status=0
kill "$pid" 2>/dev/null || true
wait "$pid" || status=$?
[ "$status" -eq 1 ] && pass "Esc: exit status 1" || fail "Esc: exit status $status, expected 1"
finish window_churn
