#!/usr/bin/env bash
# roomwalk-open as a file manager and a terminal start it, with the real
# importer and its cache in the test's folder (lib/open.bash): which folder
# is walked for a house, a map and a model; a second open that imports
# nothing and leaves the cache's files alone; a changed model imported anew;
# the size limit letting the least recently walked house go; a broken model
# ending with status 2 and the importer's message, shown on the desktop
# (notify-send, else xmessage) only when there is no terminal; and a slow
# import shown as working, then replaced.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/lib/open.bash"
build="$(dirname "$(realpath "$1")")"
setUpOpen "$build"
pass() { echo "ok: $*"; }
keyFolder='[0-9a-f]{64}'

house="$work/hall"
mkdir -p "$house/map_info"
cp "$(dirname "${BASH_SOURCE[0]}")/../../house/map_info/house.txt" "$house/map_info/"
model="$work/models/box.obj"
mkdir -p "$work/models"
triangle "$model" 1

# Houses are walked where they are, with the walker's exit status.
for given in "$house" "$house/map_info/house.txt"; do
    openFiles "$given"
    [ "$status" -eq 7 ] && [ "$(lastWalk)" = "roomwalk-windowed $house" ] &&
        pass "${given#"$work"/}: walked in hall" ||
        fail "${given#"$work"/}: status $status, walked [$(lastWalk)] [$(cat "$work/err")]"
done
[ "$(count "$work/imports")" -eq 0 ] || fail "a house was imported"

# A model: imported once into the cache and walked there.
openFiles "$model"
walked="$(lastWalk)"
[ "$status" -eq 7 ] && [[ "$walked" =~ ^roomwalk-windowed\ $cache/$keyFolder$ ]] &&
    [ -f "${walked#* }/map_info/house.txt" ] && pass "a model: imported and walked in the cache" ||
    fail "a model: status $status, walked [$walked] [$(cat "$work/err")]"
before="$(houseFiles)"
mkdir -p "$work/elsewhere"
cp "$model" "$work/elsewhere/"
while IFS='|' read -r walker label args; do
    # shellcheck disable=SC2086
    openFiles $args
    [ "$status" -eq 7 ] && [ "$(lastWalk)" = "$walker ${walked#* }" ] &&
        [ "$(count "$work/imports")" -eq 1 ] && [ "$(houseFiles)" = "$before" ] &&
        pass "again, $label: walked at once, the cache untouched" ||
        fail "again, $label: status $status, walked [$(lastWalk)], $(count "$work/imports") imports"
done <<CASES
roomwalk-windowed|the same file|$model
roomwalk|full screen|--fullscreen $model
roomwalk-windowed|a copy elsewhere|$work/elsewhere/box.obj
CASES

triangle "$model" 2
openFiles "$model"
[ "$status" -eq 7 ] && [ "$(count "$work/imports")" -eq 2 ] &&
    [ "$(lastWalk | cut -d' ' -f2)" != "${walked#* }" ] && [ -d "${walked#* }" ] &&
    pass "a changed model: imported anew beside the old house" ||
    fail "a changed model: status $status, $(count "$work/imports") imports, walked [$(lastWalk)]"

# The size limit, in a cache of its own: a, b, a again, then c over the
# limit takes b, the least recently walked; with a limit below any house,
# the house walked now stays alone.
export XDG_CACHE_HOME="$work/cache2" cache="$work/cache2/roomwalk"
triangle "$work/models/a.obj" 4
triangle "$work/models/b.obj" 5
triangle "$work/models/c.obj" 6
folder() { openFiles "$work/models/$1.obj" && lastWalk | cut -d' ' -f2; }
a="$(folder a)" b="$(folder b)"
folder a >/dev/null
ROOMWALK_CACHE_SIZE=$(($(bytesOf "$a") + $(bytesOf "$b") * 3 / 2)) folder c >/dev/null
c="$(lastWalk | cut -d' ' -f2)"
[ -d "$a" ] && [ ! -e "$b" ] && [ -d "$c" ] && [ "$(ls -A "$cache" | wc -l)" -eq 2 ] &&
    pass "over the size: the least recently walked house went" ||
    fail "over the size: left $(ls -A "$cache" | tr '\n' ' ')"
ROOMWALK_CACHE_SIZE=1 folder a >/dev/null
[ "$(ls -A "$cache")" = "$(basename "$a")" ] && [ "$status" -eq 7 ] &&
    pass "a limit below one house: the house walked stays alone" ||
    fail "a limit below one house: left $(ls -A "$cache" | tr '\n' ' '), status $status"
export XDG_CACHE_HOME="$work/cache" cache="$work/cache/roomwalk"

# A broken model: status 2, the importer's message, nothing left behind.
printf 'not a model at all' >"$work/models/broken.glb"
before="$(ls -A "$cache")"
openFiles "$work/models/broken.glb"
grep -q 'broken.glb: error: cannot read the model' "$work/err" &&
    grep -qx "roomwalk-open: $work/models/broken.glb: error: roomwalk-import could not make a house of it" "$work/err" &&
    [ "$status" -eq 2 ] && [ "$(ls -A "$cache")" = "$before" ] && [ ! -s "$work/notes" ] &&
    pass "a broken model: status 2 with the importer's message, nothing written or shown" ||
    fail "a broken model: status $status, stderr [$(cat "$work/err")], cache [$(ls -A "$cache")]"

# On a desktop (no terminal, a display) the same failure is shown, by
# notify-send, else by xmessage; a terminal keeps it on the terminal.
DISPLAY=:9 PATH="$work/desk:$PATH" openFiles "$work/models/broken.glb"
grep -q -- '--urgency=critical Roomwalk could not import broken.glb .*cannot read the model' "$work/notes" &&
    [ "$status" -eq 2 ] && pass "on a desktop: the failure shown with the importer's message" ||
    fail "on a desktop: status $status, notes [$(cat "$work/notes" 2>/dev/null)]"
DISPLAY=:9 PATH="$work/xonly" openFiles "$work/models/broken.glb"
# The dialog waits for a click, so roomwalk-open leaves it running: wait for
# what it was given, a minute at most.
for _ in $(seq 600); do
    grep -q 'Roomwalk could not import broken.glb .*cannot read the model' "$work/xmessages" \
        2>/dev/null && break
    sleep 0.1
done
grep -q 'Roomwalk could not import broken.glb .*cannot read the model' "$work/xmessages" &&
    pass "without notify-send: the failure shown by xmessage" ||
    fail "without notify-send: xmessage got [$(cat "$work/xmessages" 2>/dev/null)]"
DISPLAY=:9 PATH="$work/desk:$PATH" openFiles "$work/models/gone.glb"
tail -n 1 "$work/notes" | grep -q 'Roomwalk could not open gone.glb No such file' &&
    pass "on a desktop: a file not there is shown too" ||
    fail "on a desktop, a file not there: notes [$(tail -n 1 "$work/notes")]"
notes="$(count "$work/notes")"
status=0
DISPLAY=:9 PATH="$work/desk:$PATH" script -qec "'$bin/roomwalk-open' '$work/models/broken.glb'" \
    /dev/null </dev/null >"$work/terminal" || status=$?
grep -q 'cannot read the model' "$work/terminal" && [ "$status" -eq 2 ] &&
    [ "$(count "$work/notes")" -eq "$notes" ] && pass "on a terminal: the failure stays there" ||
    fail "on a terminal: status $status, $(($(count "$work/notes") - notes)) notes, [$(cat "$work/terminal")]"

# A slow import on a desktop: held until the working note is there, which
# the end replaces.
triangle "$work/models/slow.obj" 3
touch "$work/hold"
DISPLAY=:9 PATH="$work/desk:$PATH" "$bin/roomwalk-open" "$work/models/slow.obj" >"$work/out" 2>"$work/err" &
opener=$!
pids+=("$opener")
for _ in $(seq 600); do
    grep -q 'Importing slow.obj…' "$work/notes" && break
    sleep 0.1
done
touch "$work/go"
status=0
wait "$opener" || status=$?
grep -q -- '--print-id Importing slow.obj…' "$work/notes" &&
    tail -n 1 "$work/notes" | grep -q -- '--replace-id=41 --transient .*Imported slow.obj' &&
    [ "$status" -eq 7 ] && pass "a slow import: shown as working, then replaced" ||
    fail "a slow import: status $status, notes [$(cat "$work/notes")]"
finish open
