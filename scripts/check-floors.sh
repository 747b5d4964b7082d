#!/usr/bin/env sh
# Checks that the include graph between the folders of src/ has no cycle:
# every folder may include only folders on floors below its own. Prints the
# folders of a cycle and exits 1 when there is one.
#
# Usage: scripts/check-floors.sh [SRC_DIR]
set -eu
src=${1:-$(dirname "$0")/../src}
pairs=$(mktemp)
trap 'rm -f "$pairs" "$pairs.err"' EXIT
for dir in "$src"/*/; do
    from=$(basename "$dir")
    # Every folder is a node, also one that includes nothing of another.
    printf '%s %s\n' "$from" "$from" >>"$pairs"
    grep -ho '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]*/' "$dir"*.cpp "$dir"*.h 2>/dev/null |
        sed 's/.*"\([a-z_]*\)\/$/\1/' | sort -u | while read -r to; do
        [ "$to" = "$from" ] || printf '%s %s\n' "$from" "$to" >>"$pairs"
    done
done
if ! tsort "$pairs" >/dev/null 2>"$pairs.err"; then
    echo "check-floors: the folders of src/ include each other in a circle:" >&2
    grep -v 'input contains a loop' "$pairs.err" | sed 's/^tsort: //; s/^/  /' >&2
    exit 1
fi
