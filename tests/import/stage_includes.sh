#!/usr/bin/env bash
# The importer's stages call one way: a file of tools/import/STAGE/ includes
# the faces of the stages it comes after, never of one after it, and a
# folder's *_internal.h is included only inside that folder (and by that
# stage's tests under tests/import/STAGE/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
import="$root/tools/import"
[ -d "$import/run" ] || { echo "FAIL: no importer stages in $import" >&2; exit 1; }
# Each stage may use the ones before it. run/ drives them all, and hands
# the watch what its child runs.
stages=(watch prepare read sh3d reduce bake write run)

indexOf() {
    local i
    for i in "${!stages[@]}"; do
        [ "${stages[$i]}" = "$1" ] && echo "$i" && return
    done
    echo -1
}

# The stage folder that holds a header of that name, or nothing.
stageOfHeader() {
    local found
    found="$(cd "$import" && ls -d -- */"$1" 2>/dev/null | head -n 1)"
    [ -n "$found" ] && echo "${found%%/*}"
    return 0
}

faults=0
files=0
fault() {
    echo "FAIL: $*" >&2
    faults=$((faults + 1))
}

while IFS= read -r file; do
    relative="${file#"$root"/}"
    files=$((files + 1))
    from=""
    case "$relative" in
    tools/import/*/*) from="${relative#tools/import/}" && from="${from%%/*}" ;;
    tests/import/*/*) from="${relative#tests/import/}" && from="${from%%/*}" ;;
    esac
    while IFS= read -r header; do
        to="$(stageOfHeader "$header")"
        [ -z "$to" ] || [ "$to" = "$from" ] && continue
        if [[ "$header" == *_internal.h ]]; then
            fault "$relative includes $to/$header, private to $to/"
        elif [[ "$relative" == tools/import/* ]] && [ "$(indexOf "$to")" -ge "$(indexOf "$from")" ]; then
            fault "$relative ($from/) includes $to/$header, of a stage after it"
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find "$root/tools" "$root/tests" "$root/bench" "$root/fuzz" -name '*.cpp' -o -name '*.h' | sort)

[ "$faults" -eq 0 ] || exit 1
echo "stage_includes: ${#stages[@]} stages, $files files, every include goes one way"
