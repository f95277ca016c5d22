#!/usr/bin/env bash
# Sets everything up and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build_dir=${ORVIK_BUILD_DIR:-build}
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)"
