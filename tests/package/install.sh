#!/usr/bin/env bash
# `cmake --install` into a temporary root: the tree a user gets by hand, and
# the windowed program started from its desktop entry there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build="$(realpath "$1")"
prefix=/opt/roomwalk

DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >/dev/null ||
    { fail "cmake --install"; finish install; }
checkTree "$work/root" "$prefix"
thumbnailFromEntry "$work/root" "$prefix/bin" "$work/root$prefix/share/thumbnailers/roomwalk.thumbnailer" \
    "$sourceRoot/docs/gallery/gallery.obj"
runFromEntry "$work/root" "$prefix/bin" "$work/root$prefix/share/applications/roomwalk-windowed.desktop"
finish install
