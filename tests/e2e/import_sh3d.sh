#!/usr/bin/env bash
# roomwalk-import on a home exactly as Sweet Home 3D writes it: the
# designer's own classes (Debian's sweethome3d, run headless) make and save
# it. The house imports clean with every piece of furniture (its window's
# pane left out as glass, as the one note on it says), its walls'
# corners stand where the designer's outline puts them, the walk starts at
# the observer's eye and the stored viewpoint is named, and the walk shows
# something. A room closed by an arched wall, with round and arched
# windows, imports clean too, its arc joined where the designer joins it.
# Skipped (77) without the designer and a Java compiler.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
windowed="$(realpath "$2")"
importer="$build/roomwalk-import"
mapcheck="$build/roomwalk-mapcheck"
jar=/usr/share/sweethome3d/sweethome3d.jar
if [ ! -f "$jar" ] || ! command -v javac >/dev/null; then
    echo "import_sh3d: skipped, needs the sweethome3d package and javac" >&2
    exit 77
fi
classpath="$jar:/usr/share/java/j3dcore.jar:/usr/share/java/j3dutils.jar:/usr/share/java/vecmath.jar"
javac -d "$work" -cp "$classpath" "$(dirname "${BASH_SOURCE[0]}")/sh3d/MakeHome.java" ||
    fail "MakeHome does not compile"
java -Djava.awt.headless=true -cp "$classpath:$work" MakeHome "$work/home.sh3d" >"$work/outline" ||
    fail "the designer's classes did not save the home"

java -Djava.awt.headless=true -cp "$classpath:$work" MakeHome "$work/arch.sh3d" arch \
    >"$work/arch-outline" || fail "the designer's classes did not save the arched home"

# importClean HOME HOUSE: imported, and mapcheck finds nothing to say.
importClean() {
    if "$importer" "$1" "$2" >"$work/out" 2>"$work/err"; then
        (cd "$2" && "$mapcheck" 2>"$work/check") || fail "mapcheck [$(cat "$work/check")]"
        grep -q ': 0 warnings, 0 errors$' "$work/check" || fail "mapcheck [$(cat "$work/check")]"
    else
        fail "import of $1 failed [$(cat "$work/err")]"
    fi
}

# Each corner of the designer's outline of each wall, straight or arched,
# is a corner of the house at floor level, within a tenth of a millimetre.
outlineCornersStand() {
    awk 'function at(x, z,  s) { s = sprintf("%.4f %.4f", x, z); gsub(/-0\.0000/, "0.0000", s); return s }
         NR == FNR { want[NR] = at($1 / 100, $2 / 100); n = NR; next }
         NF == 3 && $2 == 0 { have[at($1, $3)] = 1 }
         END { for (i = 1; i <= n; i++) if (!(want[i] in have)) { print want[i]; missing++ }
               exit missing > 0 }' "$1" "$2/map_info/house.txt" >"$work/missing" ||
        fail "outline corners missing from $2: $(tr '\n' ';' <"$work/missing")"
}

house="$work/house"
importClean "$work/home.sh3d" "$house"
# The panes of the catalogue's windows are glass: one note says how many
# faces were left out. otherNotes: the notes but that one.
glassNote='note: [0-9]* faces of glass'
otherNotes() { grep -v "$glassNote" "$1" || true; }
grep -q "$glassNote" "$work/err" || fail "no glass left out [$(cat "$work/err")]"
# Every piece read: no note leaves one out; the viewpoint is listed.
[ "$(otherNotes "$work/err")" = "roomwalk-import: $work/home.sh3d: note: viewpoint \"Bedroom\"" ] ||
    fail "notes [$(cat "$work/err")]"
# The observer at (100, 450), eye 170 cm up, yaw 1.2 pi, pitch 0.2 rad.
start="$(sed -n 3p "$house/map_info/house.txt")"
[ "$start" = "-1 -1.7 -4.5 11.459156 36.000008" ] || fail "start line [$start]"

outlineCornersStand "$work/outline" "$house"
[ "$(wc -l <"$work/outline")" -ge 28 ] || fail "the designer's outline is short [$(cat "$work/outline")]"

# The table's top, set red on its model's material "lighttannew", is red
# and stays within the table (1.5 x 0.75 m, 0.74 m high, at 1.8, 2.5); its
# legs, "black" in its model with no material file to say so, are the only
# near-black in the house; the green baseboard runs along the front wall's
# inside (z 0.1 to 0.11), at most 10 cm high, and not across the door (x
# 1.04 to 1.96).
# Colours are shaded for the way each face looks under the walk's lights,
# so red and green are told by their hue.
awk 'function outOfTable() { return $1 < 0.95 || $1 > 2.65 || $3 < 1.65 || $3 > 3.35 || $2 < 0 || $2 > 0.75 }
     /^COLOR = / { dark = $3 < 0.15 && $4 < 0.15 && $5 < 0.15
                   colour = $3 > 0.3 && $4 < 0.05 && $5 < 0.05 ? "red" : \
                            $4 > 0.3 && $3 < 0.05 && $5 < 0.05 ? "green" : ""; next }
     /^EMISSION = / { if ($3 + $4 + $5 > 0) dark = 0; next } # the sky lights itself
     /^(SHININESS|SPECULAR)/ { next }
     /=/ { colour = ""; dark = 0; next }
     NF == 3 && colour == "red" { red++; if (outOfTable()) bad++ }
     NF == 3 && dark { black++; if (outOfTable()) bad++ }
     NF == 3 && colour == "green" {
         green++; if ($2 > 0.1 || $3 < 0.1 || $3 > 0.11 || ($1 > 1.05 && $1 < 1.95)) bad++ }
     END { printf "%d red, %d black, %d green corners, %d out of place\n", red, black, green, bad
           exit !(red > 0 && black > 0 && green > 0 && bad == 0) }' "$house/map_info/house.txt" \
    >"$work/looks" || fail "the table's red top and black legs or the baseboard: $(cat "$work/looks")"

# The arc's outline runs through 23 corners a side, two of them joints.
importClean "$work/arch.sh3d" "$work/arch"
outlineCornersStand "$work/arch-outline" "$work/arch"
[ "$(wc -l <"$work/arch-outline")" -ge 58 ] ||
    fail "the designer's arched outline is short [$(cat "$work/arch-outline")]"
# Every piece and every cut-out shape read: no note but the windows' glass.
grep -q "$glassNote" "$work/err" || fail "no glass left out of the arched home [$(cat "$work/err")]"
[ -z "$(otherNotes "$work/err")" ] || fail "notes on the arched home [$(cat "$work/err")]"

"$importer" --viewpoint Bedroom "$work/home.sh3d" "$work/bedroom" >/dev/null 2>&1 ||
    fail "--viewpoint Bedroom refused"
start="$(sed -n 3p "$work/bedroom/map_info/house.txt" 2>/dev/null)"
[ "$start" = "-5.5 -1.7 -2.5 11.459156 324" ] || fail "viewpoint start line [$start]"

if settledPicture "$windowed" "$house" home; then
    [ "$(identify -format '%k' "$work/home.png")" -gt 1 ] || fail "the walk is one colour"
fi
finish import_sh3d
