#!/usr/bin/env bash
# Every manual page in docs/man passes mandoc's lint with nothing to report,
# style remarks included; a tool's page is covered once it is put there.
set -euo pipefail
pages=("$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"/docs/man/*.[1-8])
[ -e "${pages[0]}" ] || { echo "FAIL: no manual pages in docs/man" >&2; exit 1; }
status=0
output="$(mandoc -T lint "${pages[@]}" 2>&1)" || status=$?
if [ "$status" -ne 0 ] || [ -n "$output" ]; then
    printf '%s\n' "$output" >&2
    echo "FAIL: mandoc -T lint, exit status $status" >&2
    exit 1
fi
echo "manpages: ${#pages[@]} pages lint clean"
