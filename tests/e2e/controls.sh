#!/usr/bin/env bash
# The controls as a user drives them on a bare X server, where the window
# under the pointer gets the keys: keys by keycode and the mouse through
# xdotool, the view measured from screenshots of a known scene
# (lib/input.bash). openbox.sh runs the same checks under a window manager.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
roomwalk="$(realpath "$1")"
windowed="$(realpath "$2")"
xkey="$(realpath "$3")"
wm=""
source "$(dirname "${BASH_SOURCE[0]}")/lib/input.bash"

checkWalk "W for a second" 15 1 w
checkWalk "Up with the left Shift" 5.25 2 Shift_L Up
checkWalk "W with the right Shift" 5.25 2 Shift_R w
checkWalk "W with the left Ctrl" 3.75 2 Control_L w

# Crouching, with the right Ctrl alone: while it is held the eye drops from
# 6 to 3 world units, so the wall's top edge (11 units up, 60 ahead) rises
# in the picture; it comes back when Ctrl is released.
if start; then
    stableShot "$work/standing.png"
    "$xkey" down Control_R || fail "crouching: the right Ctrl not pressed alone"
    changedShot "$work/standing.png" "$work/crouching.png"
    "$xkey" up Control_R
    changedShot "$work/crouching.png" "$work/again.png"
    stop
    read -r _ top _ _ _ < <(box red "$work/standing.png")
    read -r _ crouchedTop _ _ _ < <(box red "$work/crouching.png")
    # Expected rows: 160 - focal * 5 / 60 = 117.7 and 160 - focal * 8 / 60 = 92.3.
    if within "$top" 117 119 && within "$crouchedTop" 92 94; then
        pass "crouching: top edge from row $top to $crouchedTop"
    else
        fail "crouching: top edge from row $top to $crouchedTop, expected 118 to 92"
    fi
    same "$work/standing.png" "$work/again.png" || fail "crouching: the eye did not come back up"
fi

checkMouseLook

# A reshape puts the pointer on the new anchor, half the new size.
if start; then
    xdotool windowsize "$window" 300 200
    waitForPointer 150 100 && pass "reshape: pointer on the anchor" ||
        fail "reshape to 300 x 200: pointer at $(pointer), expected 150 100"
    stop
fi

# floor FILE: the grey level of the floor below the wall.
floor() { convert "$1" -depth 8 -crop 1x1+200+300 txt:- | awk -F'[(,)]' 'NR == 2 { print $3 }'; }

# Command keys: each changes the picture and a second press restores it.
# The floor (colour 0.5, facing up) shows the lights: ambient 0.6 x 0.125
# plus 0.5 x the upward part of each light's direction, 0.577 for lights 0
# and 1, 0.275 for light 2 and 0.130 for light 3. Those give the levels
# below (of 255). Other characters do nothing (w, a, s and d walk, by polling).
if start; then
    stableShot "$work/lit.png"
    level="$(floor "$work/lit.png")"
    within "$level" 141 148 || fail "lights: the floor is at level $level at start, expected 144"
    for keyAndCheck in "1 floor 215 222" "2 floor 68 75" "3 floor 106 113" "4 floor 125 132" \
        "x changed" "c blue" "z outline"; do
        read -r key check low high <<<"$keyAndCheck"
        xdotool key "$key"
        changedShot "$work/lit.png" "$work/pressed.png"
        case "$check" in
        floor)
            level="$(floor "$work/pressed.png")"
            within "$level" "$low" "$high" && pass "key $key: floor at level $level" ||
                fail "key $key: floor at level $level, expected $low to $high"
            ;;
        changed)
            pass "key $key: the picture changed"
            ;;
        blue)
            read -r _ _ _ _ before < <(box blue "$work/lit.png")
            read -r _ _ _ _ after < <(box blue "$work/pressed.png")
            [ "$before" -eq 0 ] && [ "$after" -gt 1000 ] && pass "key $key: the back face shows" ||
                fail "key $key: blue pixels from $before to $after, expected none to many"
            ;;
        outline)
            read -r _ _ _ _ before < <(box red "$work/lit.png")
            read -r _ _ _ _ after < <(box red "$work/pressed.png")
            [ "$after" -gt 0 ] && [ "$after" -lt $((before / 10)) ] && pass "key $key: only the outline" ||
                fail "key $key: red pixels from $before to $after, expected an outline"
            ;;
        esac
        [ "$key" = 1 ] && cp "$work/pressed.png" "$work/light0.png"
        xdotool key "$key"
        changedShot "$work/pressed.png" "$work/again.png"
        same "$work/lit.png" "$work/again.png" || fail "key $key: a second press did not restore the picture"
    done
    # Keys reach the program in order: once the 1 after them shows, the
    # others were handled, and they must have left no trace.
    xdotool key C X Z 0 5 9 b q 1
    changedShot "$work/lit.png" "$work/ignored.png"
    same "$work/light0.png" "$work/ignored.png" && pass "other keys: nothing changed" ||
        fail "other keys: the picture changed"
    stop
fi

checkFocusElsewhere

# Esc ends the program with status 1 and prints nothing after start-up.
if start; then
    xdotool key Escape
    status=0
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$pid" || status=$?
    [ "$status" -eq 1 ] || fail "Esc: exit status $status, expected 1"
    [ "$(cat "$work/stderr")" = "$startLines" ] || fail "Esc: stderr was [$(cat "$work/stderr")]"
    [ ! -s "$work/stdout" ] || fail "Esc: stdout was [$(cat "$work/stdout")]"
    [ "$status" -eq 1 ] && pass "Esc: exit status 1, nothing printed"
fi

finish controls
