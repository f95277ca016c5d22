#!/usr/bin/env bash
# Sets everything up and runs the whole test suite.
#   tools/test.sh             the normal build (build/)
#   tools/test.sh --sanitize  the same suite built with AddressSanitizer and
#                             UndefinedBehaviorSanitizer, leak checks on
#                             (build-sanitize/); any report fails a test
#   tools/test.sh --tsan      the tests of the decoding threads, of the
#                             server's workers and catalogue, of the tile
#                             maker's threads and cache, of the cloud
#                             optimized GeoTIFF's worker threads, and the
#                             characterisation cases on several threads,
#                             built with ThreadSanitizer (build-tsan/); any
#                             report fails
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --tsan ]; then
    export ORVIK_BUILD_DIR=${ORVIK_BUILD_DIR:-build-tsan}
    ORVIK_BUILD_TARGETS="chart_tests raster_tests characterisation_tests serve_tests export_tests" tools/setup.sh -DORVIK_TSAN=ON
    # Only the uninstrumented toolkit libraries are suppressed.
    export TSAN_OPTIONS="suppressions=$(pwd)/tests/tsan.supp:halt_on_error=1:exitcode=66:second_deadlock_stack=1"
    cd "$ORVIK_BUILD_DIR"
    tests/raster_tests --gtest_filter='Decode*:LineReaderAlone*:LineCacheAlone*'
    tests/chart_tests --gtest_filter='ParallelDecoding.*:*FaultsAfterOpen.*'
    tests/serve/serve_tests --gtest_filter='TileService.*:TileWorkers.*:ChartCatalogue.*:HttpTransport.*:TileDrawing.*'
    # The tile maker's threads and cache of reductions; the cloud optimized
    # GeoTIFF's overview strips and tile compression.
    tests/export/export_tests --gtest_filter='TileSet*:ReductionCache*:Sizes/CogFileTest.*:CogFile.*'
    for threads in 2 4; do
        ORVIK_THREADS=$threads tests/characterisation/characterisation_tests
    done
    exit 0
fi
if [ "${1:-}" = --sanitize ]; then
    export ORVIK_BUILD_DIR=${ORVIK_BUILD_DIR:-build-sanitize}
    tools/setup.sh -DORVIK_SANITIZE=ON
    # Leaks inside the toolkit's own libraries are theirs, not ours.
    # use_tls=0: the leak check of this compiler's sanitizer reads a bogus
    # dynamic thread-local block in a process that loaded modules and ran
    # worker threads (an orvik export crashed its tracer, "Tracer caught
    # signal 11", in 9 of 40 runs under load); without thread-local data as
    # roots a leak is never missed, only what is held there alone would
    # be reported, and tests/lsan.supp names those of the system's
    # libraries.
    export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0:use_tls=0"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
    tools/setup.sh
fi
build_dir=${ORVIK_BUILD_DIR:-build}
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)"
