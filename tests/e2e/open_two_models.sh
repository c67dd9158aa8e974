#!/usr/bin/env bash
# roomwalk-open with two models: one import of both into one house, walked
# in the cache, and the same two again walked at once.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/lib/open.bash"
build="$(dirname "$(realpath "$1")")"
setUpOpen "$build"

# roomwalk-import takes one model until several land (its usage line then
# reads MODEL...); until then this case is skipped (ctest's SKIP_RETURN_CODE
# for this test is 77). Remove this once the importer takes several.
if ! "$build/roomwalk-import" --help | head -n 1 | grep -qF 'MODEL...'; then
    echo "open_two_models: skipped, roomwalk-import takes one model"
    exit 77
fi

mkdir -p "$work/models"
triangle "$work/models/floor.obj" 1
triangle "$work/models/wall.obj" 2
openFiles "$work/models/floor.obj" "$work/models/wall.obj"
walked="$(lastWalk)"
[ "$status" -eq 7 ] && [[ "$walked" =~ ^roomwalk-windowed\ $cache/[0-9a-f]{64}$ ]] &&
    [ "$(count "$work/imports")" -eq 1 ] && grep -q 'floor.obj .*wall.obj' "$work/imports" &&
    echo "ok: two models imported in one call and walked" ||
    fail "two models: status $status, walked [$walked], imports [$(cat "$work/imports" 2>/dev/null)] [$(cat "$work/err")]"
before="$(houseFiles)"
openFiles "$work/models/floor.obj" "$work/models/wall.obj"
[ "$status" -eq 7 ] && [ "$(lastWalk)" = "$walked" ] && [ "$(count "$work/imports")" -eq 1 ] &&
    [ "$(houseFiles)" = "$before" ] && echo "ok: the same two again: walked at once" ||
    fail "the same two again: status $status, $(count "$work/imports") imports"
finish open_two_models
