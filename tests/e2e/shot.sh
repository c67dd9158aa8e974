#!/usr/bin/env bash
# roomwalk-shot draws what roomwalk-windowed shows: at the window's size and
# the start pose, its picture, drawn without a window or X server, matches
# the window's settled picture under Xvfb, for the bundled house and for an
# imported textured model. Only the rasteriser may tell them apart.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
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

# matches NAME FOLDER INPUT...: the window's picture against roomwalk-shot's.
matches() {
    local name="$1" folder="$2"
    shift 2
    settledPicture "$windowed" "$folder" "$name-window" || return 0
    env -u DISPLAY "$shot" "$@" "$work/$name-shot.png" 2>"$work/$name-shot.err" ||
        { fail "$name: roomwalk-shot failed [$(cat "$work/$name-shot.err")]"; return 0; }
    [ -z "${KEEP_SHOTS:-}" ] || cp "$work/$name-shot.png" "$KEEP_SHOTS/$name-shot.png"
    local size differing share
    size="$(identify -format '%wx%h' "$work/$name-shot.png")"
    [ "$size" = 400x320 ] || fail "$name: roomwalk-shot drew ${size}, not 400x320"
    # Only the colours count: the window has no alpha, the picture does.
    differing="$(compare -metric AE -fuzz "$fuzz" -alpha off "$work/$name-window.png" \
        "$work/$name-shot.png" null: 2>&1)" || true
    share="$(awk -v n="$differing" 'BEGIN { printf "%.5f", n / (400 * 320) }')"
    echo "$name: $differing pixels ($share) differ by more than $fuzz" >&2
    awk -v s="$share" -v most="$mostDiffering" 'BEGIN { exit !(s <= most) }' ||
        fail "$name: $share of the pixels differ from the window's, at most $mostDiffering allowed"
}

matches house "$work/house" "$work/house"
# The model as roomwalk-shot imports it itself, against the house imported
# beforehand and walked.
matches gallery "$work/gallery/house" "$source/docs/gallery/gallery.obj"
finish shot
