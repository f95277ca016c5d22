#!/usr/bin/env bash
# Sets everything up, then loads the plug-in as the navigation host does and
# opens the bundled chart.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build_dir=${ORVIK_BUILD_DIR:-build}
"$build_dir/orvik" plugin
echo
"$build_dir/orvik" info samples/harbour_header.CAP
