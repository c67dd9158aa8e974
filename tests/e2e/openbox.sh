#!/usr/bin/env bash
# The controls under a reparenting window manager, as most users run
# Roomwalk: openbox on an X server of the test's own, so that the frames it
# puts around windows and the focus it hands out are real. Walking, mouse
# look, another program with the focus (also while Roomwalk's window is
# resized), the focus coming back, and the full-screen program covering the
# screen.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
roomwalk="$(realpath "$1")"
windowed="$(realpath "$2")"
xkey="$(realpath "$3")"
wm=openbox
source "$(dirname "${BASH_SOURCE[0]}")/lib/input.bash"

ownServer openbox || { fail "openbox never started"; finish openbox; }

checkWalk "under openbox: W for a second" 15 1 w
checkMouseLook
checkFocusElsewhere

# geometry ID: prints "X Y WIDTH HEIGHT" of a window, in root coordinates.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# The full-screen program asks the window manager for the whole screen, and
# its anchor is the screen's centre.
if start "$roomwalk"; then
    covered=""
    for _ in $(seq 600); do
        [ "$(geometry "$window")" = "0 0 1280 1024" ] && { covered=1; break; }
        sleep 0.1
    done
    [ -n "$covered" ] && pass "roomwalk covers the whole screen" ||
        fail "roomwalk: window at $(geometry "$window"), expected 0 0 1280 1024"
    waitForPointer 640 512 && pass "roomwalk: pointer on the screen's centre" ||
        fail "roomwalk: pointer at $(pointer), expected 640 512"
    stop
fi

finish openbox
