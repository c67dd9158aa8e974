#!/usr/bin/env bash
# A home's walk against the designer's own 3D view: Sweet Home 3D's classes
# make a room closed by an arched wall, red outside and green inside, and
# draw it through Java3D from its saved observer; roomwalk-shot draws the
# imported house from the same pose. Each picture is cut into 80 x 60 cells
# of red, green or neither, and the two must agree in all but 2 % of the
# cells, a cell at a border forgiven when its class is next door in the
# other picture: a pose 30 cm or 3 degrees off, or the arc bulging the
# wrong way, disagrees in 5 to 13 %. Then the L-shaped house from its
# observer, by its colours as well: the mean difference of their 16 x 16
# block means within 8 of 255 (3.2 with the designer's lights answered, 16
# under the walk's own lights as they come), their mean luminance within a
# tenth. Skipped (77) without the designer, javac, Java3D's native library,
# or when Java3D cannot draw.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
sources="$(dirname "${BASH_SOURCE[0]}")/sh3d"
jar=/usr/share/sweethome3d/sweethome3d.jar
j3dNative=/usr/lib/jni/libj3dcore-ogl.so
if [ ! -f "$jar" ] || [ ! -f "$j3dNative" ] || ! command -v javac >/dev/null; then
    echo "sh3d_view: skipped, needs the sweethome3d package, javac and libjava3d-jni" >&2
    exit 77
fi
classpath="$jar:/usr/share/java/j3dcore.jar:/usr/share/java/j3dutils.jar:/usr/share/java/vecmath.jar"
javac -d "$work" -cp "$classpath" "$sources/MakeHome.java" "$sources/ShowHome.java" ||
    fail "MakeHome or ShowHome does not compile"
java -Djava.awt.headless=true -cp "$classpath:$work" MakeHome "$work/arch.sh3d" arch >/dev/null ||
    fail "the designer's classes did not save the home"

# Java3D draws through GLX: on a server of our own, whatever DISPLAY says.
ownServer
if ! timeout 300 java -Dsun.java2d.opengl=false --add-exports java.desktop/sun.awt=ALL-UNNAMED \
    -Djava.library.path="$(dirname "$j3dNative")" -cp "$classpath:$work" \
    ShowHome "$work/arch.sh3d" "$work/designer.png" 800 600 >"$work/java.err" 2>&1 ||
    [ "$(identify -format '%k' "$work/designer.png" 2>/dev/null || echo 0)" -le 1 ]; then
    echo "sh3d_view: skipped, Java3D cannot draw here [$(tail -n 3 "$work/java.err")]" >&2
    exit 77
fi
"$build/roomwalk-import" "$work/arch.sh3d" "$work/house" >/dev/null 2>&1 || fail "import failed"
# At 4:3, the designer's 63 degrees across make 49 up and down: the
# full-screen field of view (50).
"$build/roomwalk-shot" --fullscreen --size 800x600 "$work/house" "$work/walk.png" ||
    fail "roomwalk-shot failed"

# cells IMAGE: "x y class" for each cell, r for red, g for green, o for
# neither (the sky, the ground, the windows' frames and glass).
cells() {
    convert "$1" -background '#e6e6e6' -flatten -scale 80x60! -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 { r = $3; g = $4; b = $5
            print $1, $2, (r > g + 40 && r > b + 40) ? "r" : (g > r + 40 && g > b + 40) ? "g" : "o" }'
}
cells "$work/designer.png" >"$work/designer.cells"
cells "$work/walk.png" >"$work/walk.cells"
[ "$(grep -c ' r$' "$work/designer.cells")" -gt 500 ] || fail "the designer's view shows no red wall"
disagree="$(awk 'NR == FNR { a[$1, $2] = $3; next } { b[$1, $2] = $3 }
    function near(m, x, y, c,  dx, dy) {
        for (dx = -1; dx <= 1; dx++) for (dy = -1; dy <= 1; dy++)
            if (((x + dx, y + dy) in m) && m[x + dx, y + dy] == c) return 1
        return 0 }
    END { for (k in a) { split(k, p, SUBSEP); n++
              if (a[k] != b[k] && (!near(b, p[1], p[2], a[k]) || !near(a, p[1], p[2], b[k]))) bad++ }
          printf "%d", 10000 * bad / n }' "$work/designer.cells" "$work/walk.cells")"
[ "$disagree" -le 200 ] ||
    fail "the walk disagrees with the designer's view in $disagree hundredths of a per cent of cells"

java -Djava.awt.headless=true -cp "$classpath:$work" MakeHome "$work/house.sh3d" >/dev/null ||
    fail "the designer's classes did not save the house"
timeout 300 java -Dsun.java2d.opengl=false --add-exports java.desktop/sun.awt=ALL-UNNAMED \
    -Djava.library.path="$(dirname "$j3dNative")" -cp "$classpath:$work" \
    ShowHome "$work/house.sh3d" "$work/house-designer.png" 800 600 >"$work/java.err" 2>&1 ||
    fail "the designer's view did not draw the house [$(tail -n 3 "$work/java.err")]"
"$build/roomwalk-import" "$work/house.sh3d" "$work/house2" >/dev/null 2>&1 || fail "import failed"
"$build/roomwalk-shot" --fullscreen --size 800x600 "$work/house2" "$work/house-walk.png" ||
    fail "roomwalk-shot failed"
read -r difference ratio < <("$(dirname "${BASH_SOURCE[0]}")/../../scripts/picture-difference" \
    "$work/house-designer.png" "$work/house-walk.png")
awk -v d="$difference" -v r="$ratio" 'BEGIN { exit !(d <= 8 && r >= 0.9 && r <= 1.1) }' ||
    fail "the house's walk differs from the designer's view by $difference, luminance $ratio"
finish sh3d_view
