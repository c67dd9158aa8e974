#!/usr/bin/env bash
# Textures as a user sees them: one dot per texture on the "reading textures"
# line, each bad file reported in its own words before its dot, and the
# program running on.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
roomwalk="$(realpath "$1")"
windowed="$(realpath "$2")"

le() { # VALUE BYTES: little-endian bytes as printf escapes
    local value="$1" bytes="$2" i
    for ((i = 0; i < bytes; i++)); do printf '\\x%02x' $(((value >> (8 * i)) & 0xFF)); done
}
# bmpHeader WIDTH HEIGHT BITCOUNT: the 54 header bytes of a BMP file.
bmpHeader() {
    printf "BM$(le 0 4)$(le 0 4)$(le 54 4)$(le 40 4)$(le "$1" 4)$(le "$2" 4)$(le 1 2)$(le "$3" 2)"
    head -c 24 /dev/zero
}

mkdir -p "$work/map_info" "$work/textures"
# 2 x 2: each row two pixels and two pad bytes.
{ bmpHeader 2 2 24; printf '\x00\x00\xff\x00\xff\x00\x00\x00\xff\x00\x00\xff\xff\xff\x00\x00'; } \
    >"$work/textures/good.bmp"
{ bmpHeader 2 2 8; printf '\x00\x00\x00\x00'; } >"$work/textures/broken.bmp"
{ bmpHeader 2 2 24; printf '\x00\x00\xff\x00\xff\x00'; } >"$work/textures/short.bmp"
cat >"$work/map_info/house.txt" <<'MAP'
# start at the origin
0 -3 0 0 0
NUM TEXTURES = 5
textures/good.bmp
textures/missing.bmp
textures/broken.bmp
textures/short.bmp
textures/good.bmp
NUM SURFACES = 2
TEXTURE = 0
-1 0 -5
1 0 -5
1 2 -5
-1 2 -5
TEXTURE = 1
-1 0 5
-1 2 5
1 2 5
1 0 5
MAP
expected='reading map: map_info/house.txt... done.
reading textures....Unable to open file: textures/missing.bmp
.Not a valid 24-bit bitmap file: textures/broken.bmp.
.Premature end of file: textures/short.bmp.
.. done.'

for program in "$windowed" "$roomwalk"; do
    name="$(basename "$program")"
    (cd "$work" && exec "$program" 2>"$work/$name.err" >/dev/null) &
    pid=$!
    pids+=("$pid")
    # Loading is over at the second " done."; drawing goes on after it.
    for _ in $(seq 600); do
        [ "$(grep -c ' done\.' "$work/$name.err" 2>/dev/null)" -ge 2 ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    waitForWork "$pid" || fail "$name: ended while it should run"
    # printf keeps the line end that the comparison with $expected must see.
    printf '%s\n' "$expected" | cmp -s - "$work/$name.err" ||
        fail "$name: stderr was [$(cat "$work/$name.err")]"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done

finish textures
