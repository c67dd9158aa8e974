#!/usr/bin/env bash
# Every manual page in docs/man passes mandoc's lint with nothing to report,
# style remarks included; a tool's page is covered once it is put there.
set -euo pipefail
pages=("$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"/docs/man/*.[1-8])
[ -e "${pages[0]}" ] || { echo "FAIL: no manual pages in docs/man" >&2; exit 1; }
status=0
output="$(mandoc -T lint "${pages[@]}" 2>&1)" || status=$?
# mandoc looks cross-references up among the installed pages only; one to a
# page of ours is sound, whether or not the package is installed here.
ours=()
for page in "${pages[@]}"; do
    name="${page##*/}"
    ours+=("referenced manual not found: Xr ${name%.*} ${name##*.}( \\([0-9]+ times\\))?$")
done
remarks="$(printf '%s\n' "$output" | grep -v -E "$(IFS='|'; echo "${ours[*]}")" | grep -v '^$' || true)"
if [ -z "$remarks" ] && [ -n "$output" ]; then
    output=""
    status=0
fi
if [ "$status" -ne 0 ] || [ -n "$output" ]; then
    printf '%s\n' "$output" >&2
    echo "FAIL: mandoc -T lint, exit status $status" >&2
    exit 1
fi
echo "manpages: ${#pages[@]} pages lint clean"
