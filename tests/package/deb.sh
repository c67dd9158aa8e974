#!/usr/bin/env bash
# The Debian package as CPack builds it (scripts/package): its control
# fields, lintian, and the windowed program of the unpacked package started
# from its desktop entry. Nothing is installed on the machine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build="$(realpath "$1")"
version="$2"
deb="$work/roomwalk_${version}_$(dpkg --print-architecture).deb"

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; finish deb; }
[ -f "$deb" ] || { fail "cpack wrote no $(basename "$deb")"; finish deb; }

[ "$(dpkg-deb -f "$deb" Package)" = roomwalk ] || fail "Package is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is $(dpkg-deb -f "$deb" Version)"
# Computed from the programs' libraries by dpkg-shlibdeps.
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libglut libgl1 libx11-6 libegl1; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# Errors, warnings and a failed check fail; informational and pedantic
# remarks are shown only.
status=0
lintian --display-info --pedantic "$deb" >"$work/lintian.txt" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.txt" >&2 || true
[ "$status" -eq 0 ] || fail "lintian exit status $status"
grep -qE '^[EW]: ' "$work/lintian.txt" && fail "lintian reports errors or warnings"

dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/doc/roomwalk/changelog.gz" | head -n 1 | grep -qF "roomwalk ($version)" ||
    fail "the changelog's last entry is not version $version"
checkTree "$work/root" /usr
checkMetainfo "$work/root/usr" "$version"
# The caches of desktop entries and media types are Debian's business, by
# file triggers of desktop-file-utils and shared-mime-info on the folders.
scripts="$(dpkg-deb -I "$deb" | grep -oE '\b(pre|post)(inst|rm)\b' | tr '\n' ' ')" || true
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"
runFromEntry "$work/root" /usr/bin "$work/root/usr/share/applications/roomwalk-windowed.desktop"
# A model's thumbnail in a file manager.
thumbnailFromEntry "$work/root" /usr/bin "$work/root/usr/share/thumbnailers/roomwalk.thumbnailer" \
    "$sourceRoot/docs/gallery/gallery.obj"
# A model double-clicked in a file manager, twice.
runOpenFromEntry "$work/root" /usr/bin "$work/root/usr/share/applications/roomwalk-open.desktop" \
    "$sourceRoot/docs/gallery/gallery.obj"
finish deb
