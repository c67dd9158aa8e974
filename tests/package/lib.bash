# Shared by the package tests: what an installed tree must hold, and the
# installed windowed program started as the desktop starts it.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib/common.bash"
sourceRoot="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# checkTree ROOT PREFIX: ROOT is the folder installed into (DESTDIR or the
# unpacked package), PREFIX the prefix the programs will run from.
checkTree() {
    local root="$1" prefix="$2" tree="$1$2" page name section program size entry
    for program in roomwalk roomwalk-windowed roomwalk-mapcheck; do
        [ -x "$tree/bin/$program" ] || fail "no program bin/$program"
    done
    diff -r "$sourceRoot/house/map_info" "$tree/share/roomwalk/house/map_info" >&2 ||
        fail "the installed house differs from house/map_info"

    # Each page as written, compressed; and every installed program has one.
    for page in "$sourceRoot"/docs/man/*.[1-8]; do
        name="$(basename "$page")"
        section="${name##*.}"
        zcat "$tree/share/man/man$section/$name.gz" 2>/dev/null | cmp -s - "$page" ||
            fail "share/man/man$section/$name.gz is not docs/man/$name"
    done
    for program in "$tree"/bin/*; do
        zcat "$tree/share/man/man1/$(basename "$program").1.gz" >/dev/null 2>&1 ||
            fail "bin/$(basename "$program") has no manual page"
    done

    for size in 16 22 24 32 48 64 128 256; do
        [ "$(identify -format '%m %wx%h' "$tree/share/icons/hicolor/${size}x${size}/apps/roomwalk.png" 2>/dev/null)" = "PNG ${size}x${size}" ] ||
            fail "no ${size}x${size} PNG icon"
    done
    for name in README.md copyright changelog.gz; do
        [ -s "$tree/share/doc/roomwalk/$name" ] || fail "no share/doc/roomwalk/$name"
    done

    for entry in roomwalk roomwalk-windowed; do
        entry="$tree/share/applications/$entry.desktop"
        [ -f "$entry" ] || { fail "no $entry"; continue; }
        desktop-file-validate "$entry" >&2 || fail "desktop-file-validate $(basename "$entry")"
        [ "$(sed -n 's/^Path=//p' "$entry")" = "$prefix/share/roomwalk/house" ] ||
            fail "$(basename "$entry"): Path is not the installed house"
    done
}

# drawn FILE: true when the picture is neither black nor a single colour.
drawn() {
    local colours brightest
    read -r colours brightest < <(identify -format '%k %[fx:maxima]\n' "$1" 2>/dev/null) || return 1
    [ "$colours" -gt 1 ] && awk -v v="$brightest" 'BEGIN { exit !(v > 0) }'
}

# runFromEntry ROOT BINDIR ENTRY: starts the program of a desktop entry from
# its Path, as the desktop would with BINDIR on the PATH (both under ROOT),
# waits for the house to be drawn, presses Esc and expects exit status 1.
runFromEntry() {
    local root="$1" bindir="$2" entry="$3" path program pid window status
    path="$(sed -n 's/^Path=//p' "$entry")"
    program="$(sed -n 's/^Exec=//p' "$entry")"
    program="${program%% *}"
    [ "${program#/}" = "$program" ] && program="$root$bindir/$program" || program="$root$program"
    [ -x "$program" ] || { fail "Exec of $(basename "$entry") is not installed: $program"; return; }
    [ -d "$root$path" ] || { fail "Path of $(basename "$entry") is not installed: $path"; return; }

    # The program keeps the pointer at its anchor, inside its window, where
    # the keys go without a window manager.
    xdotool mousemove 200 160
    (cd "$root$path" && exec "$program" 2>"$work/stderr" >/dev/null) &
    pid=$!
    pids+=("$pid")
    window="$(waitForWindow "$pid")" || { fail "no window: $(cat "$work/stderr")"; return; }
    for _ in $(seq 100); do
        import -window "$window" "$work/shot.png" 2>/dev/null && drawn "$work/shot.png" && break
        rm -f "$work/shot.png"
        sleep 0.1
    done
    [ -f "$work/shot.png" ] || fail "the house was never drawn"

    xdotool key Escape
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    status=0
    kill -0 "$pid" 2>/dev/null && { fail "Esc did not end the program"; kill "$pid"; }
    wait "$pid" || status=$?
    [ "$status" -eq 1 ] || fail "Esc: exit status $status, expected 1"
    # Every texture of the installed house was found: a dot each, no message.
    head -n 1 "$work/stderr" | grep -qx 'reading map: map_info/house.txt\.\.\. done\.' &&
        sed -n 2p "$work/stderr" | grep -qx 'reading textures\.\.*\.\.\. done\.' &&
        [ "$(wc -l <"$work/stderr")" -eq 2 ] || fail "stderr was [$(cat "$work/stderr")]"
}
