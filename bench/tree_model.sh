#!/usr/bin/env bash
# tree_model.sh FOLDER [LEAVES]: writes FOLDER/tree.obj, tree.mtl and two
# images: a tree as furniture libraries ship them, LEAVES leaves (default
# 93,654, so 187,308 triangles with the trunk's few) of two triangles each,
# scattered through a crown and each showing its own patch of one 512 x 512
# leaf atlas, and a trunk that repeats its bark ten times round and twenty
# up. The same arguments always give the same files.
set -euo pipefail
folder="$1"
leaves="${2:-93654}"
mkdir -p "$folder"
# The atlas: 16 cells of 128 x 128, each its own green with veins.
awk 'BEGIN {
    print "P3\n512 512\n255"
    for (y = 0; y < 512; y++) for (x = 0; x < 512; x++) {
        cell = int(y / 128) * 4 + int(x / 128); cx = x % 128; cy = y % 128
        vein = 127 + 127 * sin(cx / 9.0 + cy * cy / 2000.0)
        blade = 127 + 127 * sin(cy / 7.0 + cx / 23.0)
        printf "%d %d %d\n", 30 + 6 * cell + vein / 5, 80 + 5 * cell + blade / 4, 20 + 3 * (15 - cell)
    } }' >"$folder/leaves.ppm"
awk 'BEGIN {
    print "P3\n64 64\n255"
    for (y = 0; y < 64; y++) for (x = 0; x < 64; x++) {
        f = 127 + 127 * sin(x / 5.0 + y / 17.0)
        printf "%d %d %d\n", 70 + f / 4, 50 + f / 5, 30 + f / 8
    } }' >"$folder/bark.ppm"
# As JPEG, as the libraries ship their images.
for image in leaves bark; do
    convert "$folder/$image.ppm" -quality 90 "$folder/$image.jpg"
    rm "$folder/$image.ppm"
done
printf 'newmtl leaf\nKd 1 1 1\nmap_Kd leaves.jpg\nnewmtl bark\nKd 1 1 1\nmap_Kd bark.jpg\n' \
    >"$folder/tree.mtl"
# Park and Miller's generator: its products stay below 2^46, exact in awk's
# doubles, where a 32-bit multiplier loses the low bits and falls into a
# short cycle that stacks thousands of copies of a few leaves.
awk -v leaves="$leaves" 'function rnd() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }
BEGIN {
    seed = 7; print "mtllib tree.mtl"; print "usemtl leaf"
    for (n = 0; n < leaves; n++) {
        # A point in the crown, a sphere of radius 2.5 at 4.5 up.
        do { x = 2 * rnd() - 1; y = 2 * rnd() - 1; z = 2 * rnd() - 1 } while (x * x + y * y + z * z > 1)
        cx = 2.5 * x; cy = 4.5 + 2.5 * y; cz = 2.5 * z
        a = 6.2832 * rnd(); b = 6.2832 * rnd(); s = 0.04 + 0.04 * rnd()
        ux = s * cos(a); uy = s * sin(a) * cos(b); uz = s * sin(a) * sin(b)
        vx = -s * sin(a); vy = s * cos(a) * cos(b); vz = s * cos(a) * sin(b)
        printf "v %.4f %.4f %.4f\nv %.4f %.4f %.4f\nv %.4f %.4f %.4f\nv %.4f %.4f %.4f\n",
            cx, cy, cz, cx + ux, cy + uy, cz + uz, cx + ux + vx, cy + uy + vy, cz + uz + vz,
            cx + vx, cy + vy, cz + vz
        cell = int(16 * rnd()); u0 = (cell % 4) / 4 + 0.2 * rnd() / 4; v0 = int(cell / 4) / 4 + 0.2 * rnd() / 4
        printf "vt %.5f %.5f\nvt %.5f %.5f\nvt %.5f %.5f\nvt %.5f %.5f\n",
            u0, v0, u0 + 0.05, v0, u0 + 0.05, v0 + 0.05, u0, v0 + 0.05
        i = 4 * n + 1
        printf "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", i, i, i + 1, i + 1, i + 2, i + 2, i, i, i + 2, i + 2, i + 3, i + 3
    }
    print "usemtl bark"
    base = 4 * leaves
    for (k = 0; k <= 16; k++) {
        a = 6.2832 * k / 16
        printf "v %.4f 0 %.4f\nv %.4f 3 %.4f\nvt %.4f 0\nvt %.4f 20\n", 0.3 * cos(a), -0.3 * sin(a), 0.3 * cos(a), -0.3 * sin(a), 10 * k / 16, 10 * k / 16
    }
    for (k = 0; k < 16; k++) {
        i = base + 2 * k + 1
        printf "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", i, i, i + 2, i + 2, i + 3, i + 3, i, i, i + 3, i + 3, i + 1, i + 1
    }
}' >"$folder/tree.obj"
