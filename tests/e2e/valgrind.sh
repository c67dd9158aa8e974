#!/usr/bin/env bash
# Memcheck on start-up with broken maps and with broken textures: no invalid
# read or write and no use of uninitialised values. Skipped in the sanitizer
# build, whose programs cannot run under valgrind.
set -euo pipefail
windowed="$(realpath "$2")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# grep reads all of ldd's output: with -q it could stop early and, under
# pipefail, ldd's broken pipe would fail the test.
if ldd "$windowed" | grep libasan >/dev/null; then
    echo "valgrind: skipped, $(basename "$windowed") is built with AddressSanitizer"
    exit 0
fi
source "$here/lib/common.bash"
memcheck=(valgrind --tool=memcheck --leak-check=no --track-origins=yes --error-exitcode=99
    --suppressions="$here/valgrind.supp")

# errorsIn LOG: prints memcheck's error count, or "none" when it wrote no
# summary; the whole summary line goes to the test's output.
errorsIn() {
    grep -h 'ERROR SUMMARY' "$1" | tail -n 1 | sed "s/^==[0-9]*==/$(basename "$1" .log):/" >&2
    sed -nE 's/.*ERROR SUMMARY: ([0-9]+) errors.*/\1/p' "$1" | tail -n 1 | grep . || echo none
}

mkdir -p "$work/map_info"
# Broken maps end start-up at once, after the window and GL context exist.
writeMap() {
    case "$1" in
        binary) printf 'BM\x3a\0\0\0\x01\x02\xff\xfe\0garbage\n' ;;
        truncated-huge-counts)
            printf '0 -3 0 0 0\nNUM TEXTURES = 1\na.bmp\nNUM SURFACES = 2000000000\n'
            printf 'COLOR = 1 1 1\nSHININESS = 5\n0 0 0\n1 0' ;;
    esac >"$work/map_info/house.txt"
}
mkdir -p "$work/map_info"
for name in binary truncated-huge-counts; do
    writeMap "$name"
    status=0
    (cd "$work" && exec "${memcheck[@]}" --log-file="$work/vg-$name.log" "$windowed" \
        2>"$work/stderr" >/dev/null) || status=$?
    [ "$status" -eq 255 ] || fail "map $name: exit status $status, expected 255"
    grep -q 'Unable to parse file: map_info/house.txt' "$work/stderr" ||
        fail "map $name: stderr was [$(cat "$work/stderr")]"
    [ "$(errorsIn "$work/vg-$name.log")" = 0 ] || {
        fail "map $name: memcheck found errors"
        cat "$work/vg-$name.log" >&2
    }
done

# Broken textures: every kind of bad file, next to a good one, and surfaces
# that use them (and an index past the list). Start-up must go on.
bmp() { # WIDTH HEIGHT BITS PIXEL_BYTES: a BMP header and that many pixel bytes
    local le
    le() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
    printf 'BM'; le 0; le 0; le 54; le 40; le "$1"; le "$2"
    printf '\x01\x00'; printf "\\x$(printf %02x "$3")\\x00"; head -c 24 /dev/zero
    head -c "$4" /dev/urandom
}
mkdir -p "$work/textures/folder.bmp"
bmp 4 4 24 48 >"$work/textures/good.bmp"
{ bmp 2 2 24 16; printf 'trailing bytes'; } >"$work/textures/trailing.bmp"
bmp 2 2 8 16 >"$work/textures/8-bit.bmp"
bmp 7 5 24 50 >"$work/textures/truncated.bmp"
# Memcheck keeps state for every byte of a block, so a 7.5 GB buffer takes
# gigabytes under it; 4000 x 4000 is the same path (HostileBitmap tests the
# 50000 x 50000 header).
bmp 4000 4000 24 0 >"$work/textures/huge.bmp"
bmp 0 4 24 0 >"$work/textures/zero-width.bmp"
printf 'not an image\n' >"$work/textures/text.bmp"
textures=(good missing folder trailing 8-bit truncated huge zero-width text)
{
    printf '0 -3 0 0 0\nNUM TEXTURES = %d\n' "${#textures[@]}"
    for t in "${textures[@]}"; do printf 'textures/%s.bmp\n' "$t"; done
    printf 'NUM SURFACES = %d\n' $((${#textures[@]} + 1))
    for i in $(seq 0 "${#textures[@]}"); do
        printf 'TEXTURE = %d\n-5 0 -%d\n-5 4 -%d\n5 4 -%d\n5 0 -%d\n' "$i" "$i" "$i" "$i" "$i"
    done
} >"$work/map_info/house.txt"
(cd "$work" && exec "${memcheck[@]}" --log-file="$work/vg-textures.log" "$windowed" \
    2>"$work/stderr" >/dev/null) &
pid=$!
pids+=("$pid")
# Loading under memcheck is slow; wait for both " done." lines, then let a
# few frames draw the textured surfaces (a second of the program's own work)
# before Esc ends the program.
for _ in $(seq 600); do
    [ "$(grep -c ' done\.' "$work/stderr" 2>/dev/null)" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
waitForWork "$pid" 100 || true
window="$(xdotool search --pid "$pid" --name '^Roomwalk$' 2>/dev/null | head -n 1)" || true
if [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
fi
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill "$pid" 2>/dev/null || true # if Esc was lost: memcheck reports all the same
wait "$pid" 2>/dev/null || true
# Each reader message comes just before its texture's dot.
expected="reading map: map_info/house.txt... done.
reading textures....Unable to open file: textures/missing.bmp
.Not a valid 24-bit bitmap file: textures/folder.bmp.
..Not a valid 24-bit bitmap file: textures/8-bit.bmp.
.Premature end of file: textures/truncated.bmp.
.Premature end of file: textures/huge.bmp.
.Not a valid 24-bit bitmap file: textures/zero-width.bmp.
.Not a valid 24-bit bitmap file: textures/text.bmp.
. done."
[ "$(cat "$work/stderr")" = "$expected" ] || fail "textures: stderr was [$(cat "$work/stderr")]"
[ "$(errorsIn "$work/vg-textures.log")" = 0 ] || { fail "textures: memcheck found errors"; cat "$work/vg-textures.log" >&2; }

finish valgrind
