#!/usr/bin/env bash
# Start-up as a user sees it: the messages on standard error, the exit
# status, where the window stands and where the pointer is put.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
roomwalk="$(realpath "$1")"
windowed="$(realpath "$2")"

# expectExit PROGRAM STATUS EXPECTED_STDERR: runs to its end in $work.
expectExit() {
    local program="$1" status="$2" expected="$3" code=0
    (cd "$work" && exec "$program" 2>"$work/stderr" >/dev/null) || code=$?
    [ "$code" -eq "$status" ] || fail "$(basename "$program"): exit status $code, expected $status"
    # printf keeps the trailing newlines that $(...) would drop.
    printf '%s' "$expected" | cmp -s - "$work/stderr" ||
        fail "$(basename "$program"): stderr was [$(cat "$work/stderr")]"
}

for program in "$roomwalk" "$windowed"; do
    rm -rf "$work/map_info"
    expectExit "$program" 255 $'reading map: map_info/house.txt...\nUnable to parse file: map_info/house.txt\n'

    mkdir -p "$work/map_info"
    printf '# start line with four numbers\n1 2 3 4\n' >"$work/map_info/house.txt"
    expectExit "$program" 255 $'reading map: map_info/house.txt...error in map_info/house.txt on line 2\nExpected five numbers: x y z azimuth angle\n\nUnable to parse file: map_info/house.txt\n'
done

# geometry ID: prints "X Y WIDTH HEIGHT" of a window, in root coordinates.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# A program with a valid map keeps running with its window open.
printf '0 -3 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 0\n' >"$work/map_info/house.txt"
screen="$(xdpyinfo | awk '/dimensions:/ {print $2}')"
screenW="${screen%x*}"
screenH="${screen#*x}"
for program in "$windowed" "$roomwalk"; do
    name="$(basename "$program")"
    # The pointer over the bare root, away from where the window opens: keys
    # would go to nobody, so Roomwalk must not take the pointer. The full-screen
    # window comes under the pointer wherever it is.
    xdotool mousemove 1000 900
    (cd "$work" && exec "$program" 2>"$work/$name.err") &
    pid=$!
    pids+=("$pid")
    if ! window="$(waitForWindow "$pid")"; then
        fail "$name: no window"
        continue
    fi
    # Frames are drawn without end; once the program has worked a while it
    # has drawn many, and must still run.
    waitForWork "$pid" || fail "$name: ended while it should run"
    [ "$(cat "$work/$name.err")" = $'reading map: map_info/house.txt... done.\nreading textures... done.' ] ||
        fail "$name: stderr was [$(cat "$work/$name.err")]"
    if [ "$name" = roomwalk-windowed ]; then
        read -r x y w h < <(geometry "$window")
        [ "$x $y $w $h" = "10 10 400 320" ] || fail "$name: window at $x $y size $w x $h"
        [ "$(pointer)" = "1000 900" ] || fail "$name: took the pointer to $(pointer) without the focus"
        # Over the window it has the keys, and the pointer goes to the anchor.
        xdotool mousemove 20 20
        expectedPointer="200 160"
    else
        # Without a window manager freeglut's full-screen fallback leaves the
        # window one pixel off the corner; the size must be the screen's.
        for _ in $(seq 600); do
            read -r x y w h < <(geometry "$window")
            [ "$w $h" = "$screenW $screenH" ] && break
            sleep 0.1
        done
        { [ "$w $h" = "$screenW $screenH" ] && [ "$x" -le 1 ] && [ "$y" -le 1 ]; } ||
            fail "$name: window at $x $y size $w x $h, screen $screen"
        expectedPointer="$((screenW / 2)) $((screenH / 2))"
    fi
    waitForPointer $expectedPointer || fail "$name: pointer at $(pointer), expected $expectedPointer"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done

finish startup
