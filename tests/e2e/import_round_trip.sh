#!/usr/bin/env bash
# The bundled house there and back: roomwalk-export writes it as binary glTF,
# roomwalk-import reads that into a new house, and roomwalk-windowed shows
# both from their start poses alike, pixel for pixel within a small
# tolerance. The start pose travels as the file's camera.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
windowed="$(realpath "$2")"
house="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../house" && pwd)"

# Run in the house's folder: texture names are relative to it.
(cd "$house" && "$build/roomwalk-export" map_info/house.txt "$work/house.glb") \
    2>"$work/export.err" || fail "export: $(cat "$work/export.err")"
"$build/roomwalk-import" "$work/house.glb" "$work/imported" >"$work/import.out" 2>"$work/import.err" ||
    fail "import: $(cat "$work/import.err")"
cat "$work/import.out" >&2
# Every surface of the house is a flat quad of one look: each comes back as
# the pair of triangles it was exported as.
surfaces="$(grep -m1 '^NUM SURFACES' "$house/map_info/house.txt")"
grep -qx "$surfaces" "$work/imported/map_info/house.txt" ||
    fail "$surfaces became $(grep '^NUM SURFACES' "$work/imported/map_info/house.txt")"
(cd "$work/imported" && "$build/roomwalk-mapcheck" 2>"$work/check") || fail "mapcheck: $(cat "$work/check")"

if settledPicture "$windowed" "$house" original &&
    settledPicture "$windowed" "$work/imported" imported; then
    # Channels that differ by more than 8 of 255, counted per pixel.
    off="$(convert "$work/original.png" "$work/imported.png" -compose difference -composite \
        -separate -evaluate-sequence max -threshold 3.2% -format '%[fx:round(mean*w*h)]' info:)"
    covered="$(convert "$work/original.png" -fill white +opaque black -colorspace gray -format '%[fx:mean]' info:)"
    echo "round trip: $off pixels differ by more than 8 steps; $covered of the picture drawn" >&2
    [ "$off" -eq 0 ] || fail "$off pixels differ between the house and its round trip"
    awk -v v="$covered" 'BEGIN { exit !(v >= 0.5) }' || fail "only $covered of the picture is drawn"
fi
finish import_round_trip
