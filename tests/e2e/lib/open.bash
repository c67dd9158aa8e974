# Shared by open.sh and open_two_models.sh: roomwalk-open with the real
# importer, in a folder of the test's own. roomwalk-open looks for its
# programs beside its own executable, so $bin holds a copy of it with
# stand-ins: walkers that log the folder they were started in to $work/walks
# and end with status 7, and an importer that logs each import to
# $work/imports and, while $work/hold exists, waits for $work/go first.
# $work/desk holds a notify-send that logs its arguments to $work/notes
# (one line a call, newlines as spaces) and prints an id; $work/xonly an
# xmessage that logs to $work/xmessages.
setUpOpen() {
    local build="$1" walker
    bin="$work/bin"
    mkdir -p "$bin" "$work/desk" "$work/xonly"
    cp "$build/roomwalk-open" "$bin/"
    for walker in roomwalk roomwalk-windowed; do
        cat >"$bin/$walker" <<SCRIPT
#!/bin/bash
printf '%s %s\n' "\${0##*/}" "\$PWD" >>"$work/walks"
exit 7
SCRIPT
    done
    cat >"$bin/roomwalk-import" <<SCRIPT
#!/bin/bash
if [ "\$1" != --version ] && [ "\$1" != --help ]; then
    printf '%s\n' "\$*" >>"$work/imports"
    # Held until the test has seen what a slow import shows.
    for ((i = 0; i < 600; i++)); do
        [ -e "$work/hold" ] && [ ! -e "$work/go" ] || break
        sleep 0.1
    done
fi
exec "$build/roomwalk-import" "\$@"
SCRIPT
    cat >"$work/desk/notify-send" <<SCRIPT
#!/bin/bash
line="\$*"
printf '%s\n' "\${line//\$'\n'/ }" >>"$work/notes"
for arg; do [ "\$arg" != --print-id ] || echo 41; done
SCRIPT
    cat >"$work/xonly/xmessage" <<SCRIPT
#!/bin/bash
line="\$*"
printf '%s\n' "\${line//\$'\n'/ }" >>"$work/xmessages"
SCRIPT
    chmod +x "$bin"/* "$work/desk/notify-send" "$work/xonly/xmessage"
    export XDG_CACHE_HOME="$work/cache"
    # Desktop or not is each case's choice.
    unset ROOMWALK_CACHE_SIZE DISPLAY WAYLAND_DISPLAY
    cache="$work/cache/roomwalk"
}

# openFiles ARGS...: runs roomwalk-open with its output in $work/out and
# $work/err; sets $status.
openFiles() {
    status=0
    "$bin/roomwalk-open" "$@" >"$work/out" 2>"$work/err" || status=$?
}

lastWalk() { tail -n 1 "$work/walks" 2>/dev/null || true; }
count() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# houseFiles: every file of the cache but the walk stamps, with its size,
# time and inode, so that a rewrite shows.
houseFiles() {
    find "$cache" -name .walked -prune -o -printf '%P %s %T@ %i\n' | sort
}

# bytesOf FOLDER: what roomwalk-open counts of a house, its files' sizes.
bytesOf() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }

# triangle FILE X: an OBJ triangle whose house has the same size for any
# one-digit X.
triangle() { printf 'v 0 0 0\nv %s 0 0\nv 0 1 0\nf 1 2 3\n' "$2" >"$1"; }
