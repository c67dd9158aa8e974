#!/usr/bin/env bash
# The committed house is what the generator writes today, byte for byte:
# run scripts/house after changing the generator.
set -euo pipefail
generator="$(dirname "$(realpath "$1")")/generate-house"
house="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../house" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$generator" "$work/map_info"
if ! diff -r "$house/map_info" "$work/map_info" >"$work/diff"; then
    head -n 20 "$work/diff" >&2
    echo "FAIL: house/map_info differs from the generator's output: run scripts/house" >&2
    exit 1
fi
echo "house_generated: house/map_info is up to date"
