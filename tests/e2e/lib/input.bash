# The input checks that run both on a bare X server (controls.sh) and under
# a window manager (openbox.sh): a known scene, the program started in it,
# keys pressed by keycode and the pointer moved, the view measured from
# screenshots. The caller sets windowed, roomwalk and xkey (the programs)
# and wm (empty without a window manager) after sourcing common.bash.
#
# The scene: a red wall of 20 x 10 world units, 60 units straight ahead of
# the start and centred on the eye, a grey floor that every light reaches,
# and a blue quad beside the wall that shows its back to the viewer. The
# wall's emission keeps it pure red whatever the lights, so its edges give
# the pose: its width the distance, its edges the heading and the pitch.
cleanupExtra='"$xkey" up w Up Shift_L Shift_R Control_L Control_R >/dev/null 2>&1 || true'
pass() { echo "ok: $*"; }

mkdir -p "$work/map_info"
cat >"$work/map_info/house.txt" <<'MAP'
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
MAP
startLines=$'reading map: map_info/house.txt... done.\nreading textures... done.'

# Pixels per unit of tangent in the 400 x 320 window: 160 / tan(35 / 2 degrees).
focal=507.46

calc() { awk "BEGIN { printf \"%.3f\\n\", $* }"; }
# within VALUE LOW HIGH
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
now() { date +%s.%N; }

# shot FILE: the program's window as it is on screen. import waits for a
# click when the window has gone, so a program that has ended fails here.
shot() {
    kill -0 "$pid" 2>/dev/null || return 1
    timeout 60 import -window "$window" "$1" 2>/dev/null
}

same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# box COLOUR FILE: "left top right bottom count" of the pixels of a pure
# colour; right and bottom are the edges after the last pixel.
box() {
    convert "$2" -fuzz 25% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%@ %[fx:round(mean*w*h)]' info: 2>/dev/null |
        awk -F'[x+ ]' '{ print $3, $4, $3 + $1, $4 + $2, $5 }'
}

# start [PROGRAM]: runs roomwalk-windowed (or PROGRAM) in $work, sets $pid
# and $window, and waits for the first picture of the wall. The first frames
# of a fresh machine wait for Mesa to compile its shaders, hence the minute.
start() {
    local program="${1:-$windowed}"
    xdotool mousemove 200 160
    (cd "$work" && exec "$program" 2>"$work/stderr" >"$work/stdout") &
    pid=$!
    pids+=("$pid")
    window="$(waitForWindow "$pid")" || { fail "no window"; return 1; }
    # A window manager may keep a new window from taking the focus; the
    # checks start from a focused Roomwalk, as a user who clicked on it.
    [ -z "$wm" ] || focusWindow "$window"
    for _ in $(seq 600); do
        shot "$work/first.png" && [ "$(box red "$work/first.png" | cut -d' ' -f5)" -gt 0 ] && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the wall was never drawn"
    return 1
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# stableShot FILE: a screenshot once two in a row agree. Alone it shows a
# settled picture only where nothing is pending; after an input that must
# change the picture, changedShot waits for the change first.
stableShot() {
    local previous="$work/previous.png"
    shot "$previous" || { fail "no picture: the program has ended"; return 1; }
    for _ in $(seq 200); do
        sleep 0.15
        shot "$1" || break
        same "$previous" "$1" && return 0
        cp "$1" "$previous"
    done
    fail "the picture never settled"
    return 1
}

# changedShot BEFORE FILE: waits until the picture differs from BEFORE (the
# program may be compiling a shader for a new state first), then until it
# settles, and leaves that picture in FILE.
changedShot() {
    for _ in $(seq 600); do
        shot "$2" || break
        same "$1" "$2" || { stableShot "$2"; return; }
        sleep 0.1
    done
    fail "the picture never changed from $(basename "$1")"
    return 1
}

# distance FILE: how far ahead the wall stands, from its width.
distance() {
    local left top right bottom count
    read -r left top right bottom count < <(box red "$1")
    calc "$focal * 20 / ($right - $left)"
}

# walk SECONDS KEYS...: holds the keys (by keycode, each alone) for SECONDS;
# prints the shortest and longest time they can have been held.
walk() {
    local seconds="$1" t0 t1 t2 t3
    shift
    t0="$(now)"
    "$xkey" down "$@" || fail "keys $* not pressed alone"
    t1="$(now)"
    sleep "$seconds"
    t2="$(now)"
    "$xkey" up "$@" || fail "keys $* not released"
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
    changedShot "$work/before.png" "$work/after.png"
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

# Mouse look: 100 pixels right turn the view 15 degrees, the pointer goes
# back to the anchor, and 100 pixels left turn it back exactly.
checkMouseLook() {
    local yaw pitch right bottom
    start || return 0
    stableShot "$work/ahead.png"
    xdotool mousemove 300 160
    changedShot "$work/ahead.png" "$work/turned.png"
    waitForPointer 200 160 || fail "mouse look: pointer at $(pointer), not back on the anchor"
    read -r _ _ right _ _ < <(box red "$work/turned.png")
    # The wall's right edge is atan(10 / 60) right of the heading.
    yaw="$(calc "atan2(10, 60) * 57.29578 - atan2($right - 200, $focal) * 57.29578")"
    if within "$yaw" 14.6 15.4; then
        pass "mouse look: 100 pixels right turned the view $yaw degrees"
    else
        fail "mouse look: 100 pixels right turned the view $yaw degrees, expected 15"
    fi
    xdotool mousemove 100 160
    changedShot "$work/turned.png" "$work/back.png"
    same "$work/ahead.png" "$work/back.png" || fail "mouse look: 100 pixels left did not turn back"

    xdotool mousemove 200 260
    changedShot "$work/back.png" "$work/down.png"
    read -r _ _ _ bottom _ < <(box red "$work/down.png")
    # The wall's bottom edge is atan(5 / 60) below the eye.
    pitch="$(calc "atan2(160 - $bottom, $focal) * 57.29578 + atan2(5, 60) * 57.29578")"
    if within "$pitch" 14.6 15.4; then
        pass "mouse look: 100 pixels down tilted the view $pitch degrees"
    else
        fail "mouse look: 100 pixels down tilted the view $pitch degrees, expected 15"
    fi
    stop
}

# focusWindow ID: gives a window the focus as a user would, through the
# window manager when there is one.
focusWindow() {
    if [ -n "$wm" ]; then
        xdotool windowactivate --sync "$1"
    else
        xdotool windowfocus --sync "$1"
    fi
}

# startOther: another program that takes the focus when given it (plain
# xclock refuses it); sets $other and $otherWindow.
startOther() {
    xclock -geometry 120x120+600+400 -title roomwalk-other -xrm 'xclock.input: true' &
    other=$!
    pids+=("$other")
    otherWindow=""
    for _ in $(seq 600); do
        otherWindow="$(xdotool search --name '^roomwalk-other$' 2>/dev/null | head -n 1)" || true
        [ -n "$otherWindow" ] && return 0
        sleep 0.1
    done
    fail "focus: the other window never showed"
    return 1
}

# Another window with the focus: what the user types there does nothing to
# Roomwalk, the pointer is left alone, also when Roomwalk's window changes
# size, and when the focus comes back the view does not jump by the way the
# mouse went meanwhile. Nothing on screen shows that frames were drawn while
# nothing should change, so the checks wait for the program's own work.
checkFocusElsewhere() {
    start || return 0
    stableShot "$work/ahead.png"
    startOther || { stop; return 0; }
    focusWindow "$otherWindow"
    "$xkey" down w
    waitForWork "$pid" || fail "focus elsewhere: Roomwalk stopped drawing"
    "$xkey" up w
    xdotool key 1 x c z Escape
    xdotool mousemove 300 220
    waitForWork "$pid" || fail "focus elsewhere: Esc typed into another window ended Roomwalk"
    stableShot "$work/elsewhere.png"
    same "$work/ahead.png" "$work/elsewhere.png" && pass "focus elsewhere: keys and mouse did nothing" ||
        fail "focus elsewhere: the picture changed"
    [ "$(pointer)" = "300 220" ] && pass "focus elsewhere: the pointer stayed" ||
        fail "focus elsewhere: the pointer was moved to $(pointer)"

    # A new size means a new anchor, but the pointer stays with the user.
    xdotool windowsize "$window" 300 200
    changedShot "$work/elsewhere.png" "$work/resized.png"
    waitForWork "$pid"
    [ "$(pointer)" = "300 220" ] && pass "resized without the focus: the pointer stayed" ||
        fail "resized without the focus: the pointer was moved to $(pointer)"

    if [ -z "$wm" ]; then
        # With the focus on the root, keys go to the window under the pointer.
        focusWindow "$(xwininfo -root | awk '/Window id/ { print $4 }')"
        xdotool mousemove 650 450
        "$xkey" down w
        waitForWork "$pid"
        "$xkey" up w
        stableShot "$work/over-other.png"
        same "$work/resized.png" "$work/over-other.png" && pass "pointer over another window: W did nothing" ||
            fail "pointer over another window: the picture changed"
        # Back over Roomwalk, which gets the keys again.
        xdotool mousemove 100 80
    else
        focusWindow "$window"
    fi
    waitForPointer 150 100 || fail "focus regained: pointer at $(pointer), expected the new anchor"
    waitForWork "$pid"
    stableShot "$work/regained.png"
    same "$work/resized.png" "$work/regained.png" && pass "focus regained: the view did not jump" ||
        fail "focus regained: the view jumped"
    "$xkey" down w
    changedShot "$work/regained.png" "$work/walked.png" && pass "focus regained: W walks again"
    "$xkey" up w
    kill "$other" 2>/dev/null || true
    stop
}
