#!/usr/bin/env bash
# The bundled house on screen: a screenshot of the running windowed program
# must show a picture, neither black nor a single colour.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
windowed="$(realpath "$2")"
sourceRoot="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

cp -R "$sourceRoot/house/." "$work/"
(cd "$work" && exec "$windowed" 2>"$work/stderr") &
pid=$!
pids+=("$pid")
window="$(waitForWindow "$pid")" || { fail "no window: $(cat "$work/stderr")"; finish screenshot; }
# The first frame may wait for Mesa to compile its shaders: take pictures
# until one shows more than one colour (a minute is for a broken program).
for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    import -window "$window" "$work/shot.png" 2>/dev/null &&
        [ "$(identify -format '%k' "$work/shot.png")" -gt 1 ] && break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null || fail "ended while it should run: $(cat "$work/stderr")"
[ -f "$work/shot.png" ] || { fail "no screenshot"; finish screenshot; }
# KEEP_SHOT=PATH keeps the picture for a person to look at.
[ -z "${KEEP_SHOT:-}" ] || cp "$work/shot.png" "$KEEP_SHOT"
read -r width height colours brightest < <(identify -format '%w %h %k %[fx:maxima]\n' "$work/shot.png")
# The share of pixels that are not black.
covered="$(convert "$work/shot.png" -fill white +opaque black -colorspace gray -format '%[fx:mean]' info:)"
echo "screenshot ${width}x${height}: $colours colours, brightest $brightest, $covered not black" >&2

[ "$width x $height" = "400 x 320" ] || fail "window is ${width}x${height}"
awk -v v="$brightest" 'BEGIN { exit !(v > 0) }' || fail "the picture is black"
[ "$colours" -gt 1 ] || fail "the picture is one colour"
# The house fills much of the view from its start pose, not a stray pixel.
awk -v v="$covered" 'BEGIN { exit !(v >= 0.1) }' || fail "only $covered of the picture is drawn"
finish screenshot
