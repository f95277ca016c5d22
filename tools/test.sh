#!/usr/bin/env bash
# Sets everything up and runs the whole test suite.
#   tools/test.sh             the normal build (build/)
#   tools/test.sh --sanitize  the same suite built with AddressSanitizer and
#                             UndefinedBehaviorSanitizer, leak checks on
#                             (build-sanitize/); any report fails a test
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --sanitize ]; then
    export ORVIK_BUILD_DIR=${ORVIK_BUILD_DIR:-build-sanitize}
    tools/setup.sh -DORVIK_SANITIZE=ON
    # Leaks inside the toolkit's own libraries are theirs, not ours.
    export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
    tools/setup.sh
fi
build_dir=${ORVIK_BUILD_DIR:-build}
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)"
