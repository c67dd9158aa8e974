#!/usr/bin/env bash
# roomwalk-export as a user runs it from the house's folder: each format is
# written with one summary line, an existing output is refused and kept, and
# --force replaces it.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
export="$build/roomwalk-export"
house="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../house" && pwd)"

# run STATUS ARGS...: runs the exporter in the house folder, stderr to $work/err.
run() {
    local status="$1" code=0
    shift
    (cd "$house" && exec "$export" "$@" 2>"$work/err" >"$work/out") || code=$?
    [ "$code" -eq "$status" ] || fail "roomwalk-export $*: exit status $code, expected $status [$(cat "$work/err")]"
}

out="$work/models"
mkdir "$out"
# .gltf and .obj of one name would share the folder of images, so two names.
for name in house.glb house.gltf walk.obj; do
    run 0 "$out/$name"
    printf '%s\n' "roomwalk-export: $out/$name: note: 2842 surfaces, 37 materials, 7 textures" |
        cmp -s - "$work/err" ||
        fail "$name: [$(cat "$work/err")]"
    [ -s "$out/$name" ] || fail "$name is empty"
done
for folder in house-textures walk-textures; do
    [ "$(find "$out/$folder" -name '*.png' | wc -l)" -eq 7 ] || fail "seven PNG files expected in $folder"
done
# Nothing but the outputs: no temporary folder is left.
[ "$(ls -A "$out" | sort | tr '\n' ' ')" = "house-textures house.bin house.glb house.gltf walk-textures walk.mtl walk.obj " ] ||
    fail "left in the folder: $(ls -A "$out")"

before="$(md5sum <"$out/house.glb")"
run 2 "$out/house.glb"
printf '%s\n' "roomwalk-export: $out/house.glb: error: exists; add --force to replace it" |
    cmp -s - "$work/err" ||
    fail "existing output: [$(cat "$work/err")]"
[ "$(md5sum <"$out/house.glb")" = "$before" ] || fail "the existing output changed"
run 0 --force map_info/house.txt "$out/house.glb"

finish export
