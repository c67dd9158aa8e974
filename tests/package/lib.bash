# Shared by the package tests: what an installed tree must hold, and the
# installed windowed program started as the desktop starts it.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib/common.bash"
sourceRoot="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# checkTree ROOT PREFIX: ROOT is the folder installed into (DESTDIR or the
# unpacked package), PREFIX the prefix the programs will run from.
checkTree() {
    local root="$1" prefix="$2" tree="$1$2" page name section program size entry
    for program in roomwalk roomwalk-windowed roomwalk-mapcheck roomwalk-import roomwalk-export \
        roomwalk-open roomwalk-shot roomwalk-thumbnailer roomwalk-tour; do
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
    checkCopyright "$tree/share/doc/roomwalk/copyright"
    checkOpenEntry "$tree/share/applications/roomwalk-open.desktop"
    checkThumbnailerEntry "$tree/share/thumbnailers/roomwalk.thumbnailer" \
        "$tree/share/applications/roomwalk-open.desktop"
    checkMimeTypes "$tree/share/mime/packages/roomwalk.xml"

    for entry in roomwalk roomwalk-windowed; do
        entry="$tree/share/applications/$entry.desktop"
        [ -f "$entry" ] || { fail "no $entry"; continue; }
        desktop-file-validate "$entry" >&2 || fail "desktop-file-validate $(basename "$entry")"
        [ "$(sed -n 's/^Path=//p' "$entry")" = "$prefix/share/roomwalk/house" ] ||
            fail "$(basename "$entry"): Path is not the installed house"
    done
}

# checkCopyright FILE: machine-readable, all of it under the Expat licence,
# whose text is LICENSE's, word for word.
checkCopyright() {
    local copyright="$1"
    head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not machine-readable"
    [ "$(grep '^License:' "$copyright" | sort -u)" = "License: Expat" ] ||
        fail "copyright licences: $(grep '^License:' "$copyright" | tr '\n' ' ')"
    # The text follows the last "License: Expat", that of the licence's own
    # paragraph.
    diff <(awk '/^License: Expat$/ { text = ""; on = 1; next } on { text = text $0 "\n" }
                END { printf "%s", text }' "$copyright" | sed -e 's/^ \.$//' -e 's/^ //') \
        <(sed -n '/^Permission/,$p' "$sourceRoot/LICENSE") >&2 ||
        fail "the Expat text in copyright is not LICENSE's"
}

# The media types that roomwalk-open's entry offers to open.
openTypes=(model/gltf-binary model/gltf+json model/obj model/vnd.collada+xml model/3mf model/stl
    application/x-extension-ifc application/x-extension-ifczip)

# checkOpenEntry FILE: roomwalk-open's entry takes files of every model type
# and stays out of the menu, where it would start without one.
checkOpenEntry() {
    local entry="$1" types type
    [ -f "$entry" ] || { fail "no $entry"; return; }
    desktop-file-validate "$entry" >&2 || fail "desktop-file-validate roomwalk-open.desktop"
    [ "$(sed -n 's/^Exec=//p' "$entry")" = "roomwalk-open %F" ] || fail "roomwalk-open.desktop: Exec"
    grep -qx 'NoDisplay=true' "$entry" || fail "roomwalk-open.desktop shows in the menu"
    types=";$(sed -n 's/^MimeType=//p' "$entry")"
    for type in "${openTypes[@]}"; do
        [[ "$types" == *";$type;"* ]] || fail "roomwalk-open.desktop lacks $type"
    done
}

# checkThumbnailerEntry FILE OPEN_ENTRY: the thumbnailer's entry runs the
# installed thumbnailer as file managers fill in its fields, for exactly the
# media types that roomwalk-open's entry opens.
checkThumbnailerEntry() {
    local entry="$1" openEntry="$2"
    [ -f "$entry" ] || { fail "no $entry"; return; }
    [ "$(sed -n '1p' "$entry")" = "[Thumbnailer Entry]" ] || fail "roomwalk.thumbnailer: no [Thumbnailer Entry]"
    [ "$(sed -n 's/^TryExec=//p' "$entry")" = roomwalk-thumbnailer ] || fail "roomwalk.thumbnailer: TryExec"
    [ "$(sed -n 's/^Exec=//p' "$entry")" = "roomwalk-thumbnailer -s %s %i %o" ] ||
        fail "roomwalk.thumbnailer: Exec"
    [ "$(sed -n 's/^MimeType=//p' "$entry")" = "$(sed -n 's/^MimeType=//p' "$openEntry")" ] ||
        fail "roomwalk.thumbnailer's media types are not roomwalk-open.desktop's"
}

# thumbnailFromEntry ROOT BINDIR ENTRY MODEL: runs the installed thumbnailer
# as the entry's Exec says, the way GNOME's thumbnail factory does: in bwrap
# with no display, only /usr, the installed programs and the model readable,
# the output's folder writable. A PNG of the asked size must come out.
thumbnailFromEntry() {
    local root="$1" bindir="$2" entry="$3" model="$4" word command=() code=0
    mkdir -p "$work/thumbnail/out" "$work/thumbnail/home"
    for word in $(sed -n 's/^Exec=//p' "$entry"); do
        case "$word" in
        %s) command+=(128) ;;
        %i) command+=(/in/"$(basename "$model")") ;;
        %o) command+=(/out/thumb.png) ;;
        *) command+=("$word") ;;
        esac
    done
    env -u DISPLAY -u WAYLAND_DISPLAY bwrap --ro-bind /usr /usr --symlink usr/lib /lib \
        --symlink usr/lib64 /lib64 --symlink usr/bin /bin --proc /proc --dev /dev --tmpfs /tmp \
        --unshare-all --die-with-parent --clearenv --setenv PATH "$root$bindir:/usr/bin" \
        --setenv HOME /home/user --bind "$work/thumbnail/home" /home/user \
        --ro-bind "$root$bindir" "$root$bindir" --ro-bind "$model" "/in/$(basename "$model")" \
        --bind "$work/thumbnail/out" /out "${command[@]}" 2>"$work/thumbnail.err" || code=$?
    [ "$code" -eq 0 ] || fail "the installed thumbnailer: exit status $code [$(cat "$work/thumbnail.err")]"
    [ "$(identify -format '%m %wx%h' "$work/thumbnail/out/thumb.png" 2>/dev/null)" = "PNG 128x102" ] ||
        fail "the installed thumbnailer wrote no 128x102 PNG"
    [ -z "$(ls -A "$work/thumbnail/home")" ] || fail "the installed thumbnailer wrote in the home"
}

# ifcHeader SCHEMA: the start of a STEP file (ISO 10303-21) of that schema.
ifcHeader() {
    printf "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
    printf "FILE_NAME('x','2026-12-15T10:00:00',(''),(''),'w','w','');\nFILE_SCHEMA(('%s'));\nENDSEC;\n" "$1"
}

# checkMimeTypes FILE: well-formed (and valid, where a schema of the format
# is installed), taken by update-mime-database without a word, and a
# database built from it with Debian's names types IFC files by name and by
# content, but not other STEP files.
checkMimeTypes() {
    local xml="$1" mime="$work/mime/share/mime" schema file expected got
    [ -f "$xml" ] || { fail "no $xml"; return; }
    schema="$(ls /usr/share/xml/shared-mime-info/*.xsd /usr/share/mime/*.xsd 2>/dev/null | head -n 1)" || true
    if [ -n "$schema" ]; then
        xmllint --noout --schema "$schema" "$xml" >&2 || fail "$(basename "$xml") against $schema"
    else
        xmllint --noout "$xml" >&2 || fail "$(basename "$xml") is not well-formed XML"
        echo "note: no schema of shared-mime-info installed; checked by update-mime-database" >&2
    fi
    mkdir -p "$mime/packages" "$work/typed"
    cp /usr/share/mime/packages/freedesktop.org.xml "$xml" "$mime/packages/"
    got="$(XDG_DATA_DIRS="$work/mime/share" update-mime-database "$mime" 2>&1)"
    [ -z "$got" ] || fail "update-mime-database: $got"
    ifcHeader IFC2X3 >"$work/typed/house.ifc"
    ifcHeader IFC4 >"$work/typed/house-without-extension"
    ifcHeader AUTOMOTIVE_DESIGN >"$work/typed/part-without-extension"
    printf 'PK\003\004' >"$work/typed/HOUSE.IFCZIP"
    while read -r file expected; do
        got="$(XDG_DATA_DIRS="$work/mime/share" XDG_DATA_HOME="$work/mime/none" GIO_USE_VFS=local \
            gio info -a standard::content-type "$work/typed/$file" | sed -n 's/.*content-type: //p')"
        [ "$got" = "$expected" ] || fail "$file is typed $got, expected $expected"
    done <<TYPES
house.ifc application/x-extension-ifc
house-without-extension application/x-extension-ifc
part-without-extension text/plain
HOUSE.IFCZIP application/x-extension-ifczip
TYPES
}

# checkMetainfo TREE VERSION: the AppStream file validates without errors or
# warnings, its newest release is VERSION, and its screenshot is the
# bundled house's picture in the sources.
checkMetainfo() {
    local tree="$1" version="$2" files metainfo status=0 url
    files=("$tree"/share/metainfo/*.metainfo.xml)
    metainfo="${files[0]}"
    [ "${#files[@]}" -eq 1 ] && [ -f "$metainfo" ] || { fail "not one metainfo file: ${files[*]}"; return; }
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.txt" 2>&1 || status=$?
    cat "$work/appstream.txt" >&2
    [ "$status" -eq 0 ] && ! grep -qE '^[EW]: ' "$work/appstream.txt" ||
        fail "appstreamcli validate: status $status"
    [ "$(basename "$metainfo")" = "$(xmllint --xpath 'string(/component/id)' "$metainfo").metainfo.xml" ] ||
        fail "$(basename "$metainfo") is not named by its id"
    [ "$(xmllint --xpath 'string(//releases/release[1]/@version)' "$metainfo")" = "$version" ] ||
        fail "the metainfo's newest release is not $version"
    [ "$(xmllint --xpath 'string(/component/project_license)' "$metainfo")" = MIT ] ||
        fail "the metainfo's project_license is not MIT"
    url="$(xmllint --xpath 'string(//screenshot[@type="default"]/image)' "$metainfo")"
    [ "$url" != "${url%/docs/house.png}" ] && [ -f "$sourceRoot/docs/house.png" ] ||
        fail "the screenshot $url is not docs/house.png"
}

# drawn FILE: true when the picture is neither black nor a single colour.
drawn() {
    local colours brightest
    read -r colours brightest < <(identify -format '%k %[fx:maxima]\n' "$1" 2>/dev/null) || return 1
    [ "$colours" -gt 1 ] && awk -v v="$brightest" 'BEGIN { exit !(v > 0) }'
}

# drawnThenEsc PID: waits for the program's window and a drawn house in it,
# presses Esc and expects exit status 1; its messages are in $work/stderr.
drawnThenEsc() {
    local pid="$1" window status
    window="$(waitForWindow "$pid")" || { fail "no window: $(cat "$work/stderr")"; return; }
    rm -f "$work/shot.png"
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
}

# runFromEntry ROOT BINDIR ENTRY: starts the program of a desktop entry from
# its Path, as the desktop would with BINDIR on the PATH (both under ROOT),
# waits for the house to be drawn, presses Esc and expects exit status 1.
runFromEntry() {
    local root="$1" bindir="$2" entry="$3" path program pid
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
    drawnThenEsc "$pid"
    # Every texture of the installed house was found: a dot each, no message.
    head -n 1 "$work/stderr" | grep -qx 'reading map: map_info/house.txt\.\.\. done\.' &&
        sed -n 2p "$work/stderr" | grep -qx 'reading textures\.\.*\.\.\. done\.' &&
        [ "$(wc -l <"$work/stderr")" -eq 2 ] || fail "stderr was [$(cat "$work/stderr")]"
}

# runOpenFromEntry ROOT BINDIR ENTRY MODEL: opens MODEL as a file manager
# does with the entry's Exec line (BINDIR on the PATH, no terminal, a
# notify-send that only logs), twice: the first time the model is imported
# into a cache of the test's own and walked, the second it is walked with
# the cache's files untouched. Each walk ends by Esc with status 1.
runOpenFromEntry() {
    local root="$1" bindir="$2" entry="$3" model="$4" word command=() pid before="" round
    for word in $(sed -n 's/^Exec=//p' "$entry"); do
        [ "$word" = %F ] && command+=("$model") || command+=("$word")
    done
    [ "${command[*]}" = "roomwalk-open $model" ] || { fail "Exec of $(basename "$entry"): ${command[*]}"; return; }
    mkdir -p "$work/desk"
    printf '#!/bin/sh\necho "$*" >>"%s/notes"\n' "$work" >"$work/desk/notify-send"
    chmod +x "$work/desk/notify-send"
    for round in first second; do
        xdotool mousemove 200 160
        (XDG_CACHE_HOME="$work/open-cache" PATH="$work/desk:$root$bindir:$PATH" \
            exec "${command[@]}" 2>"$work/stderr" >/dev/null) &
        pid=$!
        pids+=("$pid")
        drawnThenEsc "$pid"
        grep -qx 'reading map: map_info/house.txt\.\.\. done\.' "$work/stderr" ||
            fail "$round opening of $(basename "$model"): stderr was [$(cat "$work/stderr")]"
        if [ -z "$before" ]; then
            before="$(find "$work/open-cache" -name .walked -prune -o -printf '%P %s %T@ %i\n' | sort)"
            [ "$(ls "$work/open-cache/roomwalk" | wc -l)" -eq 1 ] || fail "not one house in the cache"
        else
            [ "$(find "$work/open-cache" -name .walked -prune -o -printf '%P %s %T@ %i\n' | sort)" = "$before" ] ||
                fail "the second opening imported the model again"
        fi
    done
}
