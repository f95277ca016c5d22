#!/usr/bin/env bash
# Sets everything up, then loads the plug-in as the navigation host does:
# reports the plug-in, opens the sample chart made at build time and draws
# it in the day, dusk and night colours (out/sample-*.png).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build_dir=${ORVIK_BUILD_DIR:-build}
orvik="$build_dir/orvik"
mkdir -p out
"$orvik" plugin
echo
"$orvik" --quiet info --full "$build_dir/samples/sample.CAP"
echo
# The whole chart at its native resolution: title block, rose and names.
# --force: a second run replaces the pictures of the first.
for scheme in day dusk night; do
    "$orvik" --quiet render --scheme "$scheme" --size 1600x1200 -o "out/sample-$scheme.png" --force
done
"$orvik" --quiet thumb --size 200x150 -o out/sample-thumb.png --force
