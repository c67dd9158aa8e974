#!/usr/bin/env bash
# roomwalk-mapcheck as a map author runs it: the bundled house passes clean,
# and a broken map is refused in the words of the programs' own reader, on
# the line where the programs stop.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
windowed="$(realpath "$2")"
mapcheck="$build/roomwalk-mapcheck"
house="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../house" && pwd)"

# check FOLDER STATUS ARGS...: runs the checker in FOLDER, stderr to $work/err.
check() {
    local folder="$1" status="$2" code=0
    shift 2
    (cd "$folder" && exec "$mapcheck" "$@" 2>"$work/err" >"$work/out") || code=$?
    [ "$code" -eq "$status" ] || fail "mapcheck $*: exit status $code, expected $status [$(cat "$work/err")]"
}

check "$house" 0
grep -Eqx 'roomwalk-mapcheck: map_info/house.txt: note: [0-9]+ surfaces, 7 textures: 0 warnings, 0 errors' \
    "$work/err" &&
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "the bundled house: [$(cat "$work/err")]"
check "$house" 0 --list
head -n 2 "$work/out" | grep -qx 'number of textures: 7' || fail "--list printed [$(head -n 3 "$work/out")]"

# A corner line short of a number, after two comment lines.
mkdir -p "$work/map_info"
printf '0 -1.7 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 1\n# one wall\n\nCOLOR = 1 0 0\nSHININESS = 10\n0 1 0\n0 0\n' \
    >"$work/map_info/house.txt"
readerText=$'error in map_info/house.txt on line 9\nExpected three numbers: x y z\n'
check "$work" 2
printf '%s\n' "roomwalk-mapcheck: map_info/house.txt:9: error: Expected three numbers: x y z" |
    cmp -s - "$work/err" || fail "broken map: [$(cat "$work/err")]"
# The program, which needs a display, prints the reader's own lines inside
# its own progress and failure messages.
if [ -n "${DISPLAY:-}" ]; then
    (cd "$work" && exec "$windowed" 2>"$work/program.err" >/dev/null) || true
    printf '%s' "reading map: map_info/house.txt...${readerText}"$'\nUnable to parse file: map_info/house.txt\n' |
        cmp -s - "$work/program.err" || fail "roomwalk-windowed printed [$(cat "$work/program.err")]"
fi

# Textures made with the real ImageMagick. Its plain output (a V5 header) is
# clean; a picture with an alpha channel becomes 32 bits per pixel, which the
# checker explains with a command, and that command's output is clean.
tex="$work/tex"
mkdir -p "$tex/map_info"
printf '0 -1.7 0 0 0\nNUM TEXTURES = 1\nmap_info/wall.bmp\nNUM SURFACES = 1\nTEXTURE = 0\n0 1 0\n0 0 0\n1 0 0\n1 1 0\n' \
    >"$tex/map_info/house.txt"
convert -size 8x8 gradient:red-blue "$tex/opaque.png"
convert "$tex/opaque.png" "$tex/map_info/wall.bmp"
check "$tex" 0
convert -size 8x8 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel "$tex/clear.png"
convert "$tex/clear.png" "$tex/map_info/wall.bmp"
check "$tex" 2
note="$(grep -F 'map_info/wall.bmp: note: 32 bits per pixel' "$work/err" || true)"
[ -n "$note" ] || fail "32-bit texture: [$(cat "$work/err")]"
command="${note#*rewrite it with: }"
(cd "$tex" && eval "$command") || fail "the suggested command failed: $command"
check "$tex" 0

finish mapcheck
