#!/usr/bin/env bash
# roomwalk-shot draws what roomwalk-windowed shows: at the window's size and
# the start pose, its picture, drawn without a window or X server, matches
# the window's settled picture under Xvfb, for the bundled house and for an
# imported textured model; with --fullscreen, at the screen's size, it
# matches roomwalk's. Only the rasteriser may tell them apart.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
full="$(realpath "$1")"
build="$(dirname "$full")"
windowed="$(realpath "$2")"
shot="$build/roomwalk-shot"
source="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Pixels whose colour differs by more than the fuzz, as a share of all; the
# windowed program's first frame and the offscreen one go through the same
# calls on the same Mesa, so this allows for a rasteriser's edge pixels only.
fuzz=6%
mostDiffering=0.005

mkdir "$work/house" "$work/gallery"
cp -R "$source/house/." "$work/house/"
"$build/roomwalk-import" "$source/docs/gallery/gallery.obj" "$work/gallery/house" >/dev/null 2>&1 ||
    fail "gallery.obj: the import failed"

# matches NAME PROGRAM FOLDER SIZE SHOT-ARGUMENT...: PROGRAM's picture in
# FOLDER against roomwalk-shot's at SIZE, the size of the program's window.
# Only the window's part on the screen can be captured: roomwalk's window
# stands one pixel in from the corner of a screen without a window manager,
# so the picture is cut to the same part, from its top left corner.
matches() {
    local name="$1" program="$2" folder="$3" size="$4" shown differing share
    shift 4
    settledPicture "$program" "$folder" "$name-window" || return 0
    env -u DISPLAY "$shot" --size "$size" "$@" "$work/$name-shot.png" 2>"$work/$name-shot.err" ||
        { fail "$name: roomwalk-shot failed [$(cat "$work/$name-shot.err")]"; return 0; }
    [ "$(identify -format '%wx%h' "$work/$name-shot.png")" = "$size" ] ||
        fail "$name: roomwalk-shot did not draw ${size}"
    shown="$(identify -format '%wx%h' "$work/$name-window.png")"
    convert "$work/$name-shot.png" -crop "$shown+0+0" +repage "$work/$name-shot.png"
    [ -z "${KEEP_SHOTS:-}" ] || cp "$work/$name-shot.png" "$KEEP_SHOTS/$name-shot.png"
    # Only the colours count: the window has no alpha, the picture does.
    differing="$(compare -metric AE -fuzz "$fuzz" -alpha off "$work/$name-window.png" \
        "$work/$name-shot.png" null: 2>&1)" || true
    share="$(awk -v n="$differing" -v s="$shown" 'BEGIN { split(s, d, "x"); printf "%.5f", n / (d[1] * d[2]) }')"
    echo "$name, $shown of $size shown: $differing pixels ($share) differ by more than $fuzz" >&2
    awk -v s="$share" -v most="$mostDiffering" 'BEGIN { exit !(s <= most) }' ||
        fail "$name: $share of the pixels differ from the window's, at most $mostDiffering allowed"
}

matches house "$windowed" "$work/house" 400x320 "$work/house"
# The model as roomwalk-shot imports it itself, against the house imported
# beforehand and walked.
matches gallery "$windowed" "$work/gallery/house" 400x320 "$source/docs/gallery/gallery.obj"
screen="$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p')"
matches fullscreen "$full" "$work/house" "$screen" --fullscreen "$work/house"
finish shot
