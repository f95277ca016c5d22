#!/bin/sh
# The icon in the tree is exactly what the icon generator writes.
set -eu
source_dir="$1"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
python3 "$source_dir/tools/make_icon.py" "$out"
if cmp -s "$out" "$source_dir/plugin/orvik_icon.xpm"; then
    echo "icon as generated"
else
    echo "plugin/orvik_icon.xpm differs from what tools/make_icon.py writes"
    exit 1
fi
