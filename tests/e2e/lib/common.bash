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
# exists; fails when the program ends first or after a minute, which only a
# broken program takes.
waitForWindow() {
    local pid="$1" id
    for _ in $(seq 600); do
        id="$(xdotool search --pid "$pid" --name '^Roomwalk$' 2>/dev/null | head -n 1)" || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# ownServer [openbox]: starts Xvfb on the first free display number and
# exports DISPLAY, so that a test's windows and focus are its own; with
# "openbox", waits until the window manager names its check window on the
# root. Returns 1 when openbox never started (its messages on stderr).
ownServer() {
    local fifo="$work/displayfd" number
    mkfifo "$fifo"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" 2>/dev/null &
    pids+=("$!")
    read -r number <"$fifo"
    export DISPLAY=":$number"
    [ "${1:-}" = openbox ] || return 0
    openbox --sm-disable 2>"$work/openbox.err" &
    pids+=("$!")
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    cat "$work/openbox.err" >&2
    return 1
}

pointer() { xdotool getmouselocation | sed -E 's/x:([0-9]+) y:([0-9]+).*/\1 \2/'; }

# cpuTicks PID: the processor time the process has used so far, in clock
# ticks, all its threads together.
cpuTicks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# waitForWork PID [TICKS]: returns once the process has used another TICKS
# (30) clock ticks of processor time. A running Roomwalk draws frame after
# frame, so this is how a test knows that frames were drawn after an input
# that should change nothing on screen. Fails after a minute, or when the
# process ends.
waitForWork() {
    local pid="$1" ticks="${2:-30}" start
    start="$(cpuTicks "$pid")"
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$(cpuTicks "$pid")" -ge $((start + ticks)) ] && return 0
        sleep 0.1
    done
    return 1
}

# waitForPointer X Y: true once the pointer stands at (X, Y), within a minute.
waitForPointer() {
    for _ in $(seq 600); do
        [ "$(pointer)" = "$1 $2" ] && return 0
        sleep 0.1
    done
    return 1
}

# settledPicture PROGRAM FOLDER NAME: runs PROGRAM in FOLDER until its window
# shows something (not all black) and two screenshots in a row agree, leaves
# that picture in $work/NAME.png (and in $KEEP_SHOTS when set), and stops the
# program. Its messages go to $work/NAME.err. Waits on the picture, never on
# the clock, with a time-out only a broken program reaches.
settledPicture() {
    local program="$1" folder="$2" name="$3" pid window previous="" sum shot="$work/$3.png"
    (cd "$folder" && exec "$program" 2>"$work/$name.err" >/dev/null) &
    pid=$!
    pids+=("$pid")
    window="$(waitForWindow "$pid")" || { fail "$name: no window [$(cat "$work/$name.err")]"; return 1; }
    for _ in $(seq 300); do
        if import -window "$window" "$shot" 2>/dev/null && [ -s "$shot" ]; then
            sum="$(md5sum <"$shot")"
            [ "$sum" = "$previous" ] && [ "$(convert "$shot" -format '%[fx:maxima]' info:)" != 0 ] && break
            previous="$sum"
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -z "${KEEP_SHOTS:-}" ] || cp "$shot" "$KEEP_SHOTS/$name.png"
    [ "$sum" = "$previous" ] || { fail "$name: the picture never settled on something drawn"; return 1; }
}
