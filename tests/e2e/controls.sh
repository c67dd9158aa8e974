#!/usr/bin/env bash
# The controls as a user drives them: keys and the mouse through xdotool,
# the view measured from screenshots of a known scene.
#
# The scene: a red wall of 20 x 10 world units, 60 units straight ahead of
# the start and centred on the eye, a grey floor that every light reaches,
# and a blue quad beside the wall that shows its back to the viewer. The
# wall's emission keeps it pure red whatever the lights, so its edges give
# the pose: its width the distance, its edges the heading and the pitch.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
windowed="$(realpath "$2")"
cleanupExtra='xdotool keyup w Up Shift_L Control_L Control_R 2>/dev/null || true'
pass() { echo "ok: $*"; }

mkdir -p "$work/map_info"
cat >"$work/map_info/house.txt" <<'EOF'
0 -3 0 0 0
NUM TEXTURES = 0
NUM SURFACES = 3
COLOR = 1 0 0
EMISSION = 1 0 0
SHININESS = 0
-5 5.5 -30
-5 0.5 -30
5 0.5 -30
5 5.5 -30
COLOR = 0.5 0.5 0.5
SHININESS = 0
-20 0 -40
-20 0 20
20 0 20
20 0 -40
COLOR = 0 0 1
EMISSION = 0 0 1
SHININESS = 0
-6 5.5 -30
-6 0.5 -30
-11 0.5 -30
-11 5.5 -30
EOF
startLines=$'reading map: map_info/house.txt... done.\nreading textures... done.'

# Pixels per unit of tangent in the 400 x 320 window: 160 / tan(35 / 2 degrees).
focal=507.46

calc() { awk "BEGIN { printf \"%.3f\\n\", $* }"; }
# within VALUE LOW HIGH
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
now() { date +%s.%N; }

# start: runs roomwalk-windowed in $work, sets $pid and $window, and waits
# for the first picture.
start() {
    xdotool mousemove 200 160
    (cd "$work" && exec "$windowed" 2>"$work/stderr" >"$work/stdout") &
    pid=$!
    pids+=("$pid")
    window="$(waitForWindow "$pid")" || { fail "no window"; return 1; }
    for _ in $(seq 50); do
        shot "$work/first.png" && [ "$(box red "$work/first.png" | cut -d' ' -f5)" -gt 0 ] && return 0
        sleep 0.1
    done
    fail "the wall was never drawn"
    return 1
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

shot() {
    import -window "$window" "$1" 2>/dev/null
}

# stableShot FILE: a screenshot once two in a row agree, so that the frames
# after the last input have been drawn.
stableShot() {
    local previous="$work/previous.png"
    shot "$previous"
    for _ in $(seq 30); do
        sleep 0.15
        shot "$1"
        [ "$(compare -metric AE "$previous" "$1" null: 2>&1)" = 0 ] && return 0
        cp "$1" "$previous"
    done
    fail "the picture never settled"
}

# box COLOUR FILE: "left top right bottom count" of the pixels of a pure
# colour; right and bottom are the edges after the last pixel.
box() {
    convert "$2" -fuzz 25% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%@ %[fx:round(mean*w*h)]' info: 2>/dev/null |
        awk -F'[x+ ]' '{ print $3, $4, $3 + $1, $4 + $2, $5 }'
}

same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# distance FILE: how far ahead the wall stands, from its width.
distance() {
    local left top right bottom count
    read -r left top right bottom count < <(box red "$1")
    calc "$focal * 20 / ($right - $left)"
}

# walk KEYS...: holds the keys for SECONDS; prints the shortest and longest
# time they can have been held.
walk() {
    local seconds="$1" t0 t1 t2 t3
    shift
    t0="$(now)"
    xdotool keydown "$@"
    t1="$(now)"
    sleep "$seconds"
    t2="$(now)"
    xdotool keyup "$@"
    t3="$(now)"
    echo "$(calc "$t2 - $t1") $(calc "$t3 - $t0")"
}

# checkWalk NAME SPEED SECONDS KEYS...: walks from the start and compares the
# distance covered with SPEED world units per second over the time held.
checkWalk() {
    local name="$1" speed="$2" seconds="$3" before after shortest longest moved low high
    shift 3
    start || return 0
    stableShot "$work/before.png"
    before="$(distance "$work/before.png")"
    read -r shortest longest < <(walk "$seconds" "$@")
    stableShot "$work/after.png"
    after="$(distance "$work/after.png")"
    stop
    moved="$(calc "$before - $after")"
    # Timing slack: a frame may straddle the press or the release, and the
    # width is read to a pixel (half a unit at this distance).
    low="$(calc "$speed * $shortest * 0.9 - 0.6")"
    high="$(calc "$speed * $longest * 1.1 + 0.6")"
    if within "$moved" "$low" "$high"; then
        pass "$name: moved $moved world units in $shortest to $longest s"
    else
        fail "$name: moved $moved world units in $shortest to $longest s, expected $low to $high"
    fi
}

checkWalk "W for a second" 15 1 w
checkWalk "Up with Shift" 5.25 2 Shift_L Up
checkWalk "W with Ctrl" 3.75 2 Control_L w

# Crouching: while Ctrl is held the eye drops from 6 to 3 world units, so
# the wall's top edge (11 units up, 60 ahead) rises in the picture; it comes
# back when Ctrl is released.
if start; then
    stableShot "$work/standing.png"
    xdotool keydown Control_R
    stableShot "$work/crouching.png"
    xdotool keyup Control_R
    stableShot "$work/again.png"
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

# Mouse look: 100 pixels right turn the view 15 degrees, the pointer goes
# back to the anchor, and 100 pixels left turn it back exactly.
if start; then
    stableShot "$work/ahead.png"
    xdotool mousemove 300 160
    stableShot "$work/turned.png"
    [ "$(pointer)" = "200 160" ] || fail "mouse look: pointer at $(pointer), not back on the anchor"
    read -r _ _ right _ _ < <(box red "$work/turned.png")
    # The wall's right edge is atan(10 / 60) right of the heading.
    yaw="$(calc "atan2(10, 60) * 57.29578 - atan2($right - 200, $focal) * 57.29578")"
    if within "$yaw" 14.6 15.4; then
        pass "mouse look: 100 pixels right turned the view $yaw degrees"
    else
        fail "mouse look: 100 pixels right turned the view $yaw degrees, expected 15"
    fi
    xdotool mousemove 100 160
    stableShot "$work/back.png"
    same "$work/ahead.png" "$work/back.png" || fail "mouse look: 100 pixels left did not turn back"

    xdotool mousemove 200 260
    stableShot "$work/down.png"
    read -r _ _ _ bottom _ < <(box red "$work/down.png")
    # The wall's bottom edge is atan(5 / 60) below the eye.
    pitch="$(calc "atan2(160 - $bottom, $focal) * 57.29578 + atan2(5, 60) * 57.29578")"
    if within "$pitch" 14.6 15.4; then
        pass "mouse look: 100 pixels down tilted the view $pitch degrees"
    else
        fail "mouse look: 100 pixels down tilted the view $pitch degrees, expected 15"
    fi
    stop
fi

# A reshape puts the pointer on the new anchor, half the new size.
if start; then
    xdotool windowsize "$window" 300 200
    for _ in $(seq 30); do
        [ "$(pointer)" = "150 100" ] && break
        sleep 0.1
    done
    [ "$(pointer)" = "150 100" ] && pass "reshape: pointer on the anchor" ||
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
        stableShot "$work/pressed.png"
        case "$check" in
        floor)
            level="$(floor "$work/pressed.png")"
            within "$level" "$low" "$high" && pass "key $key: floor at level $level" ||
                fail "key $key: floor at level $level, expected $low to $high"
            ;;
        changed)
            same "$work/lit.png" "$work/pressed.png" && fail "key $key: the picture did not change" ||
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
        xdotool key "$key"
        stableShot "$work/again.png"
        same "$work/lit.png" "$work/again.png" || fail "key $key: a second press did not restore the picture"
    done
    for key in C X Z 0 5 9 b q; do
        xdotool key "$key"
    done
    stableShot "$work/ignored.png"
    same "$work/lit.png" "$work/ignored.png" && pass "other keys: nothing changed" ||
        fail "other keys: the picture changed"
    stop
fi

# Another window with the focus: what the user types there does nothing to
# Roomwalk, the pointer is left alone, and when the focus comes back the view
# does not jump by the way the mouse went meanwhile.
if start; then
    stableShot "$work/ahead.png"
    xmessage -geometry +600+400 -title roomwalk-other "another window" &
    other=$!
    pids+=("$other")
    otherWindow=""
    for _ in $(seq 50); do
        otherWindow="$(xdotool search --name '^roomwalk-other$' 2>/dev/null | head -n 1)" || true
        [ -n "$otherWindow" ] && break
        sleep 0.1
    done
    [ -n "$otherWindow" ] || fail "focus: the other window never showed"
    xdotool windowfocus --sync "$otherWindow"
    walk 1 w >/dev/null
    xdotool key 1 x c z Escape
    xdotool mousemove 300 220
    sleep 0.5
    stableShot "$work/elsewhere.png"
    kill -0 "$pid" 2>/dev/null || fail "focus: Esc typed into another window ended Roomwalk"
    same "$work/ahead.png" "$work/elsewhere.png" && pass "focus elsewhere: keys and mouse did nothing" ||
        fail "focus elsewhere: the picture changed"
    [ "$(pointer)" = "300 220" ] || fail "focus elsewhere: the pointer was moved to $(pointer)"

    # With the focus on the root, keys go to the window under the pointer.
    xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id/ { print $4 }')"
    xdotool mousemove 650 450
    walk 0.5 w >/dev/null
    stableShot "$work/over-other.png"
    same "$work/ahead.png" "$work/over-other.png" && pass "pointer over another window: W did nothing" ||
        fail "pointer over another window: the picture changed"

    xdotool mousemove 300 220
    sleep 0.5
    stableShot "$work/regained.png"
    [ "$(pointer)" = "200 160" ] || fail "focus regained: pointer at $(pointer), expected the anchor"
    same "$work/ahead.png" "$work/regained.png" && pass "focus regained: the view did not jump" ||
        fail "focus regained: the view jumped"
    walk 0.5 w >/dev/null
    stableShot "$work/walked.png"
    same "$work/ahead.png" "$work/walked.png" && fail "focus regained: W does not walk" ||
        pass "focus regained: W walks again"
    kill "$other" 2>/dev/null || true
    stop
fi

# Esc ends the program with status 1 and prints nothing after start-up.
if start; then
    xdotool key Escape
    status=0
    for _ in $(seq 50); do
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
