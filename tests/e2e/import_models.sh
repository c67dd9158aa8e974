#!/usr/bin/env bash
# roomwalk-import on files nobody here wrote: Debian's assimp-testmodels. A
# handful of them (OBJ with MTL and images, glTF 2.0 text, binary and
# embedded, Collada) import into houses that the map checker passes clean
# and that roomwalk-windowed shows; every file made to be broken is refused
# by name with exit status 2 and nothing left behind.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
windowed="$(realpath "$2")"
importer="$build/roomwalk-import"
mapcheck="$build/roomwalk-mapcheck"
models=/usr/share/assimp/models
[ -d "$models" ] || { echo "import_models: $models missing (assimp-testmodels)" >&2; exit 1; }

# walk FOLDER NAME: the settled picture of roomwalk-windowed there is
# neither black nor one colour.
walk() {
    settledPicture "$windowed" "$1" "$2" || return 0
    [ "$(identify -format '%k' "$work/$2.png")" -gt 1 ] || fail "$2: the picture is one colour"
}

# import_ok NAME MODEL [OPTIONS...]: imports, checks the map, walks it.
import_ok() {
    local name="$1" model="$2" out="$work/houses/$1"
    shift 2
    mkdir -p "$work/houses"
    if ! "$importer" "$@" "$model" "$out" >"$work/$name.out" 2>"$work/$name.import.err"; then
        fail "$name: import failed [$(cat "$work/$name.import.err")]"
        return
    fi
    grep -q "^Walk it:  cd $out && roomwalk-windowed$" "$work/$name.out" ||
        fail "$name: no walking instructions [$(cat "$work/$name.out")]"
    (cd "$out" && "$mapcheck" 2>"$work/$name.check") ||
        fail "$name: mapcheck [$(cat "$work/$name.check")]"
    grep -q ': 0 warnings, 0 errors$' "$work/$name.check" || fail "$name: mapcheck [$(cat "$work/$name.check")]"
    walk "$out" "$name"
    echo "$name: $(head -n 1 "$work/$name.out" | sed 's/^[^:]*: //')" >&2
}

import_ok spider "$models/OBJ/spider.obj" --scale 0.02
import_ok wuson "$models/OBJ/WusonOBJ.obj"
import_ok box-gltf "$models/glTF2/BoxTextured-glTF/BoxTextured.gltf"
import_ok box-glb "$models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"
import_ok box-embedded "$models/glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf"
import_ok duck "$models/Collada/duck.dae"
import_ok camera "$models/glTF2/cameras/Cameras.gltf"
# The duck carries a camera and a light: the walk starts at the camera and
# the light is left out with a note.
grep -q 'note: 1 lights left out' "$work/duck.import.err" || fail "duck: no note on its light"
# Its camera node is translated by (0.5, 0.5, 3), which Assimp 5.2 also
# copies into the camera's own position: the eye is there, not twice as far.
grep -qx -- '-0.5 -0.5 -3 0 0' "$work/houses/camera/map_info/house.txt" ||
    fail "camera: the start line is not the file's camera"

# Files Assimp reads only in part, or whose material file is missing: what
# it read is imported, with its words as a warning each; --strict refuses
# them.
while IFS='|' read -r model words; do
    out="$work/in-part"
    rm -rf "$out"
    code=0
    "$importer" "$models/$model" "$out" >"$work/in-part.out" 2>"$work/in-part.err" || code=$?
    [ "$code" -eq 0 ] || fail "$model: exit status $code [$(cat "$work/in-part.err")]"
    grep -qF "roomwalk-import: $models/$model: warning: $words" \
        "$work/in-part.err" || fail "$model: no warning [$(cat "$work/in-part.err")]"
    rm -rf "$out"
    code=0
    "$importer" --strict "$models/$model" "$out" >/dev/null 2>"$work/in-part.err" || code=$?
    [ "$code" -eq 2 ] && [ ! -e "$out" ] || fail "$model: --strict gave $code [$(cat "$work/in-part.err")]"
done <<'EOF'
glTF2/IndexOutOfRange/IndexOutOfRange.gltf|Assimp read it only in part: Some faces had out-of-range indices. Those faces were dropped.
glTF2/IncorrectVertexArrays/Cube.gltf|Assimp read it only in part: The number of vertices was not compatible with the TRIANGLES mode. Some vertices were dropped.
glTF/IncorrectVertexArrays/Cube_v1.gltf|Assimp read it only in part: The number of vertices was not compatible with the TRIANGLES mode. Some vertices were dropped.
invalid/malformed2.obj|Assimp read it only in part: Obj: Ignoring empty face
OBJ/cube_mtllib_after_g.obj|OBJ: Unable to locate material file cube_mtllib_after_g.mat; its faces take the default material
EOF

# Every file made to be broken beyond that: Assimp's invalid folder and
# glTF 2.0's broken samples (a missing buffer, wrong types, nodes that are
# their own parents). OutOfMemory.off, which Assimp reads into 15 GB, is
# left to import_corpus, which caps each file's memory.
mkdir -p "$work/refused"
refused=0
while IFS= read -r model; do
    out="$work/refused/house"
    code=0
    "$importer" "$model" "$out" >"$work/refused.out" 2>"$work/refused.err" || code=$?
    refused=$((refused + 1))
    [ "$code" -eq 2 ] || fail "$model: exit status $code, expected 2 [$(cat "$work/refused.err")]"
    grep -q "^roomwalk-import: $model: error: " "$work/refused.err" ||
        fail "$model: the message does not name it [$(cat "$work/refused.err")]"
    [ -z "$(ls -A "$work/refused")" ] || fail "$model: left $(ls -A "$work/refused")"
    rm -rf "${work:?}/refused/"* "$work/refused/".[!.]* 2>/dev/null || true
done < <(find "$models/invalid" "$models/glTF2/MissingBin" "$models/glTF2/SchemaFailures" \
    "$models/glTF2/wrongTypes" "$models/glTF2/RecursiveNodes" -type f ! -name '*.bin' \
    ! -name '*.png' ! -name malformed2.obj ! -name readme.txt ! -name OutOfMemory.off | sort)
echo "refused $refused broken files" >&2
[ "$refused" -ge 20 ] || fail "only $refused broken files found"

# Written for a person, not a terminal: no progress bar in a pipe or a file.
"$importer" "$models/Collada/duck.dae" "$work/houses/quiet" >/dev/null 2>"$work/quiet.err" ||
    fail "quiet import failed"
grep -q $'\r' "$work/quiet.err" && fail "a progress bar went to a file"

# On a terminal a long import draws its bar on the standard error stream and
# wipes it before the summary. A wall of 200,000 textured triangles takes
# long enough here; a faster machine that draws no bar passes too.
if command -v script >/dev/null; then
    awk 'BEGIN {
        print "mtllib wall.mtl"; print "usemtl tiles"; n = 316
        for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "v %g %g 0\nvt %d %d\n", i / 2, j / 2, i, j
        for (j = 0; j < n; j++) for (i = 0; i < n; i++) {
            a = j * (n + 1) + i + 1; b = a + 1; c = b + n + 1; d = a + n + 1
            printf "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, a, a, c, c, d, d
        } }' >"$work/wall.obj"
    printf 'newmtl tiles\nKd 1 1 1\nmap_Kd tile.png\n' >"$work/wall.mtl"
    convert -size 64x64 gradient:red-blue "$work/tile.png"
    script -qfec "'$importer' --max-surfaces 0 '$work/wall.obj' '$work/houses/wall'" /dev/null >"$work/pty.txt" </dev/null ||
        fail "import on a terminal failed [$(cat "$work/pty.txt")]"
    if grep -aq '\] *[0-9]*%' "$work/pty.txt"; then
        grep -aq $'\r \{40,\}\r[^\r]*wall.obj: 199712 triangles read' "$work/pty.txt" ||
            fail "the bar is not wiped before the summary [$(tail -c 300 "$work/pty.txt")]"
        echo "a terminal saw the progress bar" >&2
    fi
    grep -aq '99856 textured surfaces share 1 baked images' "$work/pty.txt" ||
        fail "a tiled wall does not share one image [$(tail -c 300 "$work/pty.txt")]"
fi

# Stopped while it writes (SIGTERM: a job in the background ignores Ctrl-C):
# the half-written house goes, and the process ends by the signal. Should the import finish before the signal
# lands, the house must be whole instead; either way nothing else is left.
if [ -f "$work/wall.obj" ]; then
    mkdir -p "$work/stopped"
    "$importer" "$work/wall.obj" "$work/stopped/house" >/dev/null 2>"$work/stopped.err" &
    importPid=$!
    for _ in $(seq 3000); do
        compgen -G "$work/stopped/.house.import-*" >/dev/null && break
        kill -0 "$importPid" 2>/dev/null || break
        sleep 0.01
    done
    kill -TERM "$importPid" 2>/dev/null || true
    code=0
    wait "$importPid" || code=$?
    left="$(ls -A "$work/stopped")"
    if [ "$code" -eq 143 ]; then
        [ -z "$left" ] || fail "a stopped import left $left"
        grep -qx 'roomwalk-import: error: stopped; nothing written' "$work/stopped.err" ||
            fail "stopped: [$(cat "$work/stopped.err")]"
    else
        [ "$code" -eq 0 ] && [ "$left" = house ] && [ -s "$work/stopped/house/map_info/house.txt" ] ||
            fail "an import that outran the signal: status $code, left $left"
    fi
fi

if command -v mandoc >/dev/null; then
    man="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/docs/man/roomwalk-import.1"
    mandoc -T lint "$man" >"$work/lint" 2>&1 || fail "mandoc -T lint: $(cat "$work/lint")"
fi
finish import_models
