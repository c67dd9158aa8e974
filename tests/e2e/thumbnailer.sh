#!/usr/bin/env bash
# roomwalk-thumbnailer as a file manager runs it: inside bwrap with no
# display, only /usr (and the build's programs) readable besides the input,
# the output's folder writable and a private, empty home and /tmp. A model
# gives a PNG of the asked size, transparent in the corners with the model
# in the middle; a broken model or one over the import's memory budget gives
# no file and a non-zero status. Nothing is left in the home, /tmp or beside
# the output. The build is bound at a place of its own in the sandbox, so
# that where the project is cloned (under /tmp too) changes nothing.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
source="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
models=/usr/share/assimp/models
command -v bwrap >/dev/null || { fail "bwrap is missing (bubblewrap)"; finish thumbnailer; }
# Containers often forbid the user namespaces bwrap needs: that is the
# machine's limit, not the thumbnailer's.
if ! bwrap --unshare-all --ro-bind / / true 2>/dev/null; then
    echo "thumbnailer: skipped, bwrap cannot make a sandbox on this machine" >&2
    exit 77
fi

mkdir "$work/in" "$work/out" "$work/home" "$work/tmp"
cp "$source/docs/gallery/"* "$work/in/"
cp -R "$source/house" "$work/in/house"
head -c 4096 /dev/urandom >"$work/in/broken.glb"
# Sizes made up to ask for far more than any machine's budget at once.
printf 'OFF\n2000000000 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n' >"$work/in/huge.off"
# Asks for about 1 GiB at once: within the importer's own budget on most
# machines, over a thumbnail's.
printf 'OFF\n80000000 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n' >"$work/in/big.off"
# A house folder over the surfaces a thumbnail draws: 20001 small squares.
mkdir -p "$work/in/crowd/map_info"
awk 'BEGIN {
    n = 20001
    print "0 1 5 0 0"; print "NUM TEXTURES = 0"; print "NUM SURFACES = " n
    for (i = 0; i < n; i++) {
        x = i % 200; z = int(i / 200)
        print "COLOR = 0.5 0.5 0.5"; print "SHININESS = 0"
        print x, 0, z; print x, 0, z + 0.5; print x + 0.5, 0, z + 0.5; print x + 0.5, 0, z
    }
}' >"$work/in/crowd/map_info/house.txt"

# thumbnail INPUT SIZE: runs the thumbnailer in the sandbox on INPUT (a path
# under $work/in) into $work/out/thumb.png; its status is the thumbnailer's.
thumbnail() {
    rm -f "$work/out/thumb.png"
    env -u DISPLAY -u WAYLAND_DISPLAY bwrap --ro-bind /usr /usr --symlink usr/lib /lib \
        --symlink usr/lib64 /lib64 --symlink usr/bin /bin --proc /proc --dev /dev \
        --unshare-all --die-with-parent --clearenv --setenv PATH /usr/bin \
        --setenv HOME /home/user --bind "$work/home" /home/user --bind "$work/tmp" /tmp \
        --ro-bind "$build" /build --ro-bind "$work/in" /in --bind "$work/out" /out \
        /build/roomwalk-thumbnailer -s "$2" "/in/$1" /out/thumb.png 2>"$work/err"
}

# nothingLeft NAME: the home, /tmp and the output's folder hold nothing but
# the thumbnail.
nothingLeft() {
    local left
    left="$(cd "$work" && find home tmp out -mindepth 1 ! -path out/thumb.png)"
    [ -z "$left" ] || fail "$1: left behind: $left"
}

# Models drawn: input, asked size, expected picture size (the window's shape).
while read -r input size expected; do
    code=0
    thumbnail "$input" "$size" || code=$?
    [ "$code" -eq 0 ] || { fail "$input: exit status $code [$(cat "$work/err")]"; continue; }
    [ -f "$work/out/thumb.png" ] || { fail "$input: no thumbnail"; continue; }
    read -r got corners < <(identify -format \
        '%wx%h %[fx:max(max(p{0,0}.a,p{w-1,0}.a),max(p{0,h-1}.a,p{w-1,h-1}.a))]\n' \
        "$work/out/thumb.png")
    middle="$(convert "$work/out/thumb.png" -gravity center -crop 40%x40%+0+0 -alpha extract \
        -format '%[fx:mean]' info:)"
    echo "$input at $size: $got, corner alpha $corners, middle covered $middle" >&2
    [ "$got" = "$expected" ] || fail "$input: ${got}, expected ${expected}"
    [ "$corners" = 0 ] || fail "$input: the corners are not transparent (alpha $corners)"
    awk -v m="$middle" 'BEGIN { exit !(m >= 0.5) }' || fail "$input: only $middle of the middle is drawn"
    nothingLeft "$input"
done <<'CASES'
gallery.obj 128 128x102
gallery.obj 256 256x204
house 96 96x76
CASES

# Under AddressSanitizer its allocator ends the importer at a refused
# request before the budget can say so (see import_budgets.sh): there only
# the refusal itself is checked.
# Not grep -q, which could leave ldd to die of SIGPIPE and fail the pipe.
sanitized=false
ldd "$build/roomwalk-import" | grep libasan >/dev/null && sanitized=true

# Refused: input, a pattern of the importer's reason.
while read -r input pattern; do
    [ "$sanitized" = true ] && [[ "$input" = *.off ]] && pattern="error:"
    code=0
    thumbnail "$input" 128 || code=$?
    [ "$code" -ne 0 ] || fail "$input: exit status 0"
    [ ! -e "$work/out/thumb.png" ] || fail "$input: a thumbnail was written"
    grep -Eq -- "$pattern" "$work/err" || fail "$input: [$(cat "$work/err")] does not say [$pattern]"
    grep -q "^roomwalk-thumbnailer: /in/$input\(/map_info/house.txt\)\?: error: " "$work/err" ||
        fail "$input: the thumbnailer does not name the file [$(cat "$work/err")]"
    nothingLeft "$input"
done <<CASES
broken.glb roomwalk-import: /in/broken.glb: error:
huge.off roomwalk-import: /in/huge.off: error: the model needs more memory than the .* budget
big.off roomwalk-import: /in/big.off: error: the model needs more memory than the 768 MiB budget
crowd roomwalk-thumbnailer: /in/crowd/map_info/house.txt: error: 20001 surfaces, more than the 20000 a picture here draws
missing.obj roomwalk-thumbnailer: /in/missing.obj: error:
CASES
# The importer gets a thumbnail's budgets, whatever its own defaults: a
# stand-in beside a copy of the thumbnailer logs its arguments first.
mkdir "$work/bin"
cp "$build/roomwalk-thumbnailer" "$work/bin/"
cat >"$work/bin/roomwalk-import" <<SCRIPT
#!/bin/bash
printf '%s\n' "\$*" >"$work/args"
exec "$build/roomwalk-import" "\$@"
SCRIPT
chmod +x "$work/bin/roomwalk-import"
HOME="$work/home" "$work/bin/roomwalk-thumbnailer" -s 64 "$work/in/gallery.obj" "$work/out/thumb.png" \
    2>"$work/err" || fail "with a logging importer: [$(cat "$work/err")]"
budgets="--max-memory 768M --max-read-time 6 --max-surfaces 20000 --max-texels 4"
[[ "$(cat "$work/args")" == "$budgets "* ]] ||
    fail "the importer was run as [$(cat "$work/args")], not with [$budgets]"

# An import that never ends, deaf to SIGTERM, is ended with its own
# children by the thumbnail's deadline: only the deadline can end it.
cat >"$work/bin/roomwalk-import" <<SCRIPT
#!/bin/bash
trap '' TERM
mkdir -p "\${@: -1}"
while :; do sleep 1 & wait; done
SCRIPT
rm -rf "$work/out" && mkdir "$work/out"
code=0
HOME="$work/home" "$work/bin/roomwalk-thumbnailer" -s 64 "$work/in/gallery.obj" "$work/out/thumb.png" \
    2>"$work/err" || code=$?
[ "$code" -eq 2 ] || fail "a never-ending import: exit status $code"
grep -qx "roomwalk-thumbnailer: $work/in/gallery.obj: error: not drawn: importing it took longer than 7 s" \
    "$work/err" || fail "a never-ending import: [$(cat "$work/err")]"
[ -z "$(ls -A "$work/out")" ] || fail "a never-ending import: left $(ls -A "$work/out")"
pgrep -f -- "$work/out/" >/dev/null && fail "a never-ending import: a process stayed behind"

# A stop once the import is done, while the house is drawn, ends the
# thumbnailer with nothing left beside the output. Should it have finished
# first, its thumbnail is all there may be: either way nothing else.
rm -rf "$work/out" && mkdir "$work/out"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" TMPDIR="$work/tmp" \
    "$build/roomwalk-thumbnailer" -s 256 "$models/IFC/AC14-FZK-Haus.ifc" "$work/out/thumb.png" \
    2>"$work/err" &
stoppee=$!
while kill -0 "$stoppee" 2>/dev/null &&
    [ -z "$(find "$work/out" -path '*/house/map_info/house.txt' 2>/dev/null)" ]; do
    sleep 0.01
done
kill -TERM "$stoppee" 2>/dev/null || true
code=0
wait "$stoppee" || code=$?
echo "stopped while drawing: exit status $code" >&2
case "$code" in
    0) [ -f "$work/out/thumb.png" ] || fail "stopped too late, yet no thumbnail" ;;
    143) [ ! -e "$work/out/thumb.png" ] || fail "stopped while drawing, yet a thumbnail was written" ;;
    *) fail "stopped while drawing: exit status $code [$(cat "$work/err")]" ;;
esac
nothingLeft "stopped while drawing"
finish thumbnailer
