#!/usr/bin/env bash
# Every model file of Debian's assimp-testmodels (and models-nonbsd when
# installed) through roomwalk-import, two at a time: each ends with exit
# status 0 or 2 within a generous time and 4 GB, never by a signal; a
# refusal leaves nothing behind; and the files refused are exactly those
# listed below, each for the reason given, so that a new refusal, or a new
# reason, fails. An image or material file that cannot be had is a warning,
# never a refusal. Every house imported is clean for roomwalk-mapcheck, and
# its first view shows something of the model.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
importer="$build/roomwalk-import"
mapcheck="$build/roomwalk-mapcheck"
firstView="$build/tests/e2e_first_view"
share=/usr/share/assimp
[ -d "$share/models" ] || { echo "import_corpus: $share/models missing (assimp-testmodels)" >&2; exit 1; }

# What a model folder holds beside models: images, buffers, material and
# shader files, notes. They are counted, not imported.
sideFile='\.(png|jpe?g|tga|bmp|dds|gif|pcx|bin|mtl|material|txt|md|glsl|vert|frag)$|/(license|readme)$'

# checkHouse FOLDER: "clean" when roomwalk-mapcheck finds the house so and
# its start shows some of it, else the first complaint.
checkHouse() {
    local said shown
    said="$(cd "$1" && "$mapcheck" map_info/house.txt 2>&1)" ||
        { printf '%s\n' "$(grep -m 1 -E ': (warning|error): ' <<<"$said" || echo "$said")"; return 0; }
    shown="$("$firstView" "$1/map_info/house.txt" 2>&1)" || { echo "e2e_first_view: $shown"; return 0; }
    if awk -v shown="$shown" 'BEGIN { exit !(shown > 0) }'; then
        echo clean
    else
        echo "its first view shows nothing of it"
    fi
}

# importOne FILE: "STATUS<TAB>FILE<TAB>CHECK<TAB>REASON", the check what
# roomwalk-mapcheck said of the house ("-" for none), the reason the first
# error's text with the corpus folder as SHARE. The check is never empty:
# read would take two tabs in a row for one.
importOne() {
    local file="$1" folder code=0 reason check=-
    folder="$(mktemp -d "$work/runs/XXXXXX")"
    (
        [ -z "$perFileKilobytes" ] || ulimit -v "$perFileKilobytes"
        exec timeout -k 10 "$perFileSeconds" "$importer" --max-memory 4G "$file" "$folder/house" \
            >"$folder.out" 2>"$folder.err" </dev/null
    ) || code=$?
    reason="$(grep -m 1 ': error: ' "$folder.err" | sed -e 's/^[^:]*: [^:]*: error: //' -e "s|$share|SHARE|g")" || true
    if [ "$code" -ne 0 ] && [ -n "$(ls -A "$folder")" ]; then
        reason="left behind: $(ls -A "$folder")"
    fi
    [ "$code" -ne 0 ] || check="$(checkHouse "$folder/house")"
    printf '%s\t%s\t%s\t%s\n' "$code" "${file#"$share"/}" "$check" "$reason"
    rm -rf "$folder" "$folder.out" "$folder.err"
}
# Far above the slowest file here (half a minute); only a hang reaches it.
perFileSeconds=600
# Assimp's own reading of invalid/OutOfMemory.off takes 15 GB; two of
# them at once, or beside the rest of the suite, would bring in the kernel's
# out-of-memory killer. The importer's own budget, named so that the
# refusal reads the same on any machine, refuses it; the cap stays in case
# the budget fails. The sanitizers reserve terabytes of address space, so their build
# runs without it.
perFileKilobytes=$((4 * 1024 * 1024))
sanitized=0
# grep reads all of ldd's list: with -q it would stop at the first match,
# ldd would die of SIGPIPE, and pipefail would take that for no match.
if ldd "$importer" | grep -e libasan -e libubsan >/dev/null; then
    perFileKilobytes=
    sanitized=1
    echo "import_corpus: a sanitizer build, run without a memory cap per file" >&2
fi
export -f importOne checkHouse
export work importer mapcheck firstView share perFileSeconds perFileKilobytes

mkdir -p "$work/runs"
roots=("$share/models")
[ -d "$share/models-nonbsd" ] && roots+=("$share/models-nonbsd")
find "${roots[@]}" -type f | sort >"$work/all"
grep -viE "$sideFile" "$work/all" >"$work/models" || true
tr '\n' '\0' <"$work/models" | xargs -0 -P 2 -I{} bash -c 'importOne "$1"' _ {} >"$work/results"
sort -t $'\t' -k 2 "$work/results" -o "$work/results"

[ "$(wc -l <"$work/results")" -eq "$(wc -l <"$work/models")" ] || fail "not every file was run"
blind=0
while IFS=$'\t' read -r code file check reason; do
    case "$code" in
    0 | 2) ;;
    124) fail "$file: still running after $perFileSeconds seconds" ;;
    137) fail "$file: killed, out of time or the machine's memory" ;;
    *) fail "$file: exit status $code${reason:+ ($reason)}" ;;
    esac
    case "$reason" in "left behind: "*) fail "$file: refused, and $reason" ;; esac
    case "$check" in
    clean | -) ;;
    "its first view"*) blind=$((blind + 1)) && fail "$file: imported, but $check" ;;
    *) fail "$file: imported, but $check" ;;
    esac
done <"$work/results"

# Under the sanitizers their allocator meets the memory budget before the
# importer's own operator new can name it, so the model the budget is for
# is refused in their words: refused is what counts there.
awk -F '\t' -v sanitized="$sanitized" '$1 == 2 {
    if (sanitized && $2 == "models/invalid/OutOfMemory.off") $4 = "(over the memory budget)"
    print $2 "\t" $4
}' "$work/results" >"$work/refused"
if grep -iE $'\t.*(image|material file)' "$work/refused" >"$work/for-images"; then
    fail "refused for an image or a material file:"
    cat "$work/for-images" >&2
fi
sed -n '/^# Refused:/,$p' "${BASH_SOURCE[0]}" | { grep -v -e '^#' -e '^$' || true; } |
    awk -F '\t' -v OFS='\t' -v sanitized="$sanitized" '
        sanitized && $1 == "models/invalid/OutOfMemory.off" { $2 = "(over the memory budget)" } 1' |
    sort -t $'\t' -k 1 >"$work/expected"
if ! diff "$work/expected" "$work/refused" >"$work/diff"; then
    fail "the refusals changed (< listed here, > now):"
    cat "$work/diff" >&2
fi

total="$(wc -l <"$work/models")"
refused="$(wc -l <"$work/refused")"
echo "$total model files ($(($(wc -l <"$work/all") - total)) side files beside them):" \
    "$((total - refused)) imported, $refused refused; $blind first views show nothing" >&2
cut -f 2 "$work/refused" | sed -E -e 's/^([^:]*):.*/\1/' |
    sort | uniq -c | sort -rn |
    sed 's/^/  refused: /' >&2
finish import_corpus
exit 0

# Refused: the file under /usr/share/assimp, a tab, the reason (SHARE being
# that folder). Lines and points only, no faces, or damaged as Assimp itself
# reports: nothing of these can be shown.
models/AC/SphereWithLight_UTF16LE.ac	cannot read the model: AC3D: No valid AC3D file, magic sequence not found
models/AC/closedLine.ac	the model has no faces to walk
models/AC/nosurfaces.ac	the model has no faces to walk
models/AC/openLine.ac	the model has no faces to walk
models/ASE/ThreeCubesGreen_UTF16BE.ASE	the model has no faces to walk
models/ASE/ThreeCubesGreen_UTF16LE.ASE	the model has no faces to walk
models/BLEND/BlenderDefault_262.blend	cannot read the model: Failure resolving pointer 0x604971f1, no file block falls into this address range
models/COB/dwarf_ascii.cob	cannot read the model: End of file or read limit was reached
models/COB/molecule_ascii.cob	cannot read the model: Cannot parse string "" as a real number: does not start with digit or decimal point followed by digit.
models/CSM/ThomasFechten.csm	the model has no faces to walk
models/Collada/cameras.dae	the model has no faces to walk
models/Collada/cube_UTF16LE.dae	cannot read the model: Unable to read file, malformed XML
models/Collada/library_animation_clips.dae	cannot read the model: Cannot parse string "  0.0 0.0 0.0 1.0  " as a real number: does not start with digit or decimal point followed by digit.
models/Collada/lights.dae	the model has no faces to walk
models/FBX/transparentTest.fbx	cannot read the model: FBX-Tokenize (offset 0x23) block offset is out of range
models/IRR/EpisodeII_TheDwarfesStrikeBack.irr	cannot read the model: XML parse error while loading IRR file SHARE/models/IRR/EpisodeII_TheDwarfesStrikeBack.irr
models/IRR/EpisodeI_ANewDwarf.irr	cannot read the model: XML parse error while loading IRR file SHARE/models/IRR/EpisodeI_ANewDwarf.irr
models/IRR/animMesh.irr	cannot read the model: XML parse error while loading IRR file SHARE/models/IRR/animMesh.irr
models/IRR/box.irr	cannot read the model: XML parse error while loading IRR file SHARE/models/IRR/box.irr
models/IRR/dawfInCellar_ChildOfCellar.irr	cannot read the model: XML parse error while loading IRR file SHARE/models/IRR/dawfInCellar_ChildOfCellar.irr
models/IRR/dawfInCellar_SameHierarchy.irr	cannot read the model: XML parse error while loading IRR file SHARE/models/IRR/dawfInCellar_SameHierarchy.irr
models/IRR/instancing.irr	the model has no faces to walk
models/IRR/multipleAnimators.irr	cannot read the model: XML parse error while loading IRR file SHARE/models/IRR/multipleAnimators.irr
models/IRR/scenegraphAnim.irr	cannot read the model: XML parse error while loading IRR file SHARE/models/IRR/scenegraphAnim.irr
models/IRR/sphere.irr	cannot read the model: XML parse error while loading IRR file SHARE/models/IRR/sphere.irr
models/IRRMesh/cellar.irrmesh	cannot read the model: XML parse error while loading IRRMESH file SHARE/models/IRRMesh/cellar.irrmesh
models/IRRMesh/spider.irrmesh	cannot read the model: XML parse error while loading IRRMESH file SHARE/models/IRRMesh/spider.irrmesh
models/IRRMesh/testFormatDetection.xml	cannot read the model: XML parse error while loading IRRMESH file SHARE/models/IRRMesh/testFormatDetection.xml
models/JT/conrod.jt	cannot read the model: No suitable reader found for the file format of file "SHARE/models/JT/conrod.jt".
models/LWO/LWOB/ConcavePolygon.lwo	cannot read the model: LWO: Unable to build a valid node graph
models/LWO/LWOB/MappingModes/bluewithcylindrictexz.lwo	cannot read the model: LWO: Unable to build a valid node graph
models/LWO/LWOB/formatDetection	cannot read the model: LWO: Unable to build a valid node graph
models/LWO/LWOB/sphere_with_mat_gloss_10pc.lwo	cannot read the model: LWO: Unable to build a valid node graph
models/LWO/LWOB/sphere_with_mat_gloss_50pc.lwo	cannot read the model: LWO: Unable to build a valid node graph
models/M3D/WusonBlitz0.m3d	cannot read the model: No suitable reader found for the file format of file "SHARE/models/M3D/WusonBlitz0.m3d".
models/M3D/WusonBlitz1.m3d	cannot read the model: OBJ: Invalid face index.
models/M3D/WusonBlitz2.m3d	cannot read the model: No suitable reader found for the file format of file "SHARE/models/M3D/WusonBlitz2.m3d".
models/M3D/cube_normals.m3d	the model has no faces to walk
models/M3D/cube_usemtl.m3d	cannot read the model: No suitable reader found for the file format of file "SHARE/models/M3D/cube_usemtl.m3d".
models/M3D/cube_with_vertexcolors.a3d	cannot read the model: No suitable reader found for the file format of file "SHARE/models/M3D/cube_with_vertexcolors.a3d".
models/M3D/cube_with_vertexcolors.m3d	the model has no faces to walk
models/M3D/suzanne.m3d	cannot read the model: No suitable reader found for the file format of file "SHARE/models/M3D/suzanne.m3d".
models/MDL/MDL (HL1)/duplicate_sequence_groups/duplicate_sequence_groups01.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/duplicate_sequence_groups/duplicate_sequence_groups02.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/duplicate_sequence_groups/duplicate_sequence_groups03.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/duplicate_sequence_groups/duplicate_sequence_groups04.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/duplicate_sequence_groups/duplicate_sequence_groups05.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/duplicate_sequence_groups/duplicate_sequence_groups06.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/duplicate_sequence_groups/duplicate_sequence_groups07.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/duplicate_sequence_groups/duplicate_sequence_groups08.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/duplicate_sequence_groups/duplicate_sequence_groups09.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/man01.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/manT.mdl	the model has no faces to walk
models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups01.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups02.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups03.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups04.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups05.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups06.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups07.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups08.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/MDL/MDL (HL1)/unnamed_sequence_groups/unnamed_sequence_groups09.mdl	cannot read the model: Impossible to properly load a model from an MDL sequence file.
models/NFF/NFF/cone.nff	cannot read the model: Cannot parse string "cantfindme.png" as a real number: does not start with digit or decimal point followed by digit.
models/OBJ/box_UTF16BE.obj	the model has no faces to walk
models/OBJ/number_formats.obj	the model has no faces to walk
models/OBJ/point_cloud.obj	cannot read the model: Validation failed: Mesh  contains no faces
models/OBJ/testline.obj	the model has no faces to walk
models/OBJ/testpoints.obj	the model has no faces to walk
models/OFF/invalid.off	the model has no faces to walk
models/OpenGEX/animation_example.ogex	cannot read the model: OpenGEX: Not enough values to fill 4-element color, only 3
models/OpenGEX/camera.ogex	cannot read the model: Validation failed: aiScene::mLights[1] has no corresponding node in the scene graph (light1)
models/OpenGEX/collada.ogex	cannot read the model: Validation failed: aiScene::mLights[3] has no corresponding node in the scene graph (light3)
models/OpenGEX/empty_camera.ogex	cannot read the model: Validation failed: A node of the scene-graph is nullptr
models/OpenGEX/light_issue1262.ogex	the model has no faces to walk
models/PLY/issue623.ply	cannot read the model: Validation failed: Mesh  contains no faces
models/PLY/points.ply	cannot read the model: Validation failed: Mesh  contains no faces
models/PLY/pond.0.ply	cannot read the model: Validation failed: Mesh  contains no faces
models/RAW/WithColor.raw	cannot read the model: Validation failed: A node of the scene-graph is nullptr
models/RAW/WithTexture.raw	cannot read the model: Validation failed: A node of the scene-graph is nullptr
models/STL/triangle_with_empty_solid.stl	cannot read the model: Validation failed: The mesh emptySolid contains no vertices
models/SourceFiles/CameraRollAnim.max	cannot read the model: No suitable reader found for the file format of file "SHARE/models/SourceFiles/CameraRollAnim.max".
models/SourceFiles/CameraRollAnimWithChildObject.max	cannot read the model: No suitable reader found for the file format of file "SHARE/models/SourceFiles/CameraRollAnimWithChildObject.max".
models/SourceFiles/RotatingCube.max	cannot read the model: No suitable reader found for the file format of file "SHARE/models/SourceFiles/RotatingCube.max".
models/SourceFiles/TargetCameraAnim.max	cannot read the model: No suitable reader found for the file format of file "SHARE/models/SourceFiles/TargetCameraAnim.max".
models/TER/RealisticTerrain.ter	cannot read the model: End of file or read limit was reached
models/TER/RealisticTerrain_Large.ter	cannot read the model: End of file or read limit was reached
models/WRL/MotionCaptureROM.WRL	cannot read the model: No suitable reader found for the file format of file "SHARE/models/WRL/MotionCaptureROM.WRL".
models/WRL/Wuson.wrl	cannot read the model: BLEND: BLENDER magic bytes are missing, couldn't find GZIP header either
models/X/OV_GetNextToken	cannot read the model: Opening brace expected.
models/glTF/BoxTextured-glTF-Binary/BoxTextured.glb	cannot read the model: No suitable reader found for the file format of file "SHARE/models/glTF/BoxTextured-glTF-Binary/BoxTextured.glb".
models/glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb	the model has no faces to walk
models/glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf	cannot read the model: Mesh "Mesh" has no faces
models/glTF2/MissingBin/BoxTextured.gltf	cannot read the model: GLTF: could not open referenced file "BoxTextured0.bin"
models/glTF2/RecursiveNodes/RecursiveNodes.gltf	cannot read the model: GLTF: Object at index 0 in array "nodes" has recursive reference to itself
models/glTF2/SchemaFailures/sceneWrongType.gltf	cannot read the model: Member "scene" was not of type "uint" when reading the document
models/glTF2/TestNoRootNode/NoScene.gltf	cannot read the model: GLTF: No scene
models/glTF2/TestNoRootNode/SceneWithoutNodes.gltf	the model has no faces to walk
models/glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_00.gltf	the model has no faces to walk
models/glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_01.gltf	the model has no faces to walk
models/glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_02.gltf	the model has no faces to walk
models/glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_03.gltf	the model has no faces to walk
models/glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_07.gltf	the model has no faces to walk
models/glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_08.gltf	the model has no faces to walk
models/glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_09.gltf	the model has no faces to walk
models/glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_10.gltf	the model has no faces to walk
models/glTF2/issue_3269/texcoord_crash.gltf	cannot read the model: GLTF: Invalid attribute in mesh: TopRightMesh primitive: 0attrib: TEXCOORD_1. All indices for indexed attribute semantics must start with 0 and be continuous positive integers: TEXCOORD_0, TEXCOORD_1, etc.
models/glTF2/wrongTypes/badArray.gltf	cannot read the model: Member "primitives" was not of type "array" when reading meshes[0] (Mesh)
models/glTF2/wrongTypes/badExtension.gltf	material 0's KHR_texture_transform is not an object
models/glTF2/wrongTypes/badNumber.gltf	cannot read the model: Member "scale" was not of type "number" when reading materials[0] (Texture)
models/glTF2/wrongTypes/badObject.gltf	cannot read the model: Member "pbrMetallicRoughness" was not of type "object" when reading materials[0] (Texture)
models/glTF2/wrongTypes/badString.gltf	cannot read the model: Member "name" was not of type "string" when reading scenes[0]
models/glTF2/wrongTypes/badUint.gltf	cannot read the model: Member "index" was not of type "uint" when reading materials[0] (Texture)
models/invalid/OutOfMemory.off	the model needs more memory than the 4 GiB budget (--max-memory): it asked for 15.1 GiB at once
models/invalid/empty.3ds	cannot read the model: StreamReader: File is empty or EOF is already reached
models/invalid/empty.ase	cannot read the model: File is empty
models/invalid/empty.lwo	cannot read the model: LWO: The file is too small to contain the IFF header
models/invalid/empty.md5mesh	cannot read the model: Failed to read valid contents out of this MD5* file
models/invalid/empty.obj	cannot read the model: OBJ-file is too small.
models/invalid/empty.off	cannot read the model: File is empty
models/invalid/empty.ply	cannot read the model: File SHARE/models/invalid/empty.ply is empty.
models/invalid/empty.raw	cannot read the model: File is empty
models/invalid/empty.smd	cannot read the model: File is empty
models/invalid/empty.x	cannot read the model: XFile is too small.
models/invalid/emptyIrrMesh.xml	cannot read the model: IRRMESH: Unable to read a mesh from this file
models/invalid/malformed.obj	cannot read the model: OBJ: Invalid face index.
