#!/usr/bin/env bash
# Sets everything up and runs the benchmarks (not part of the tests). The
# benchmark charts are made once and kept in $ORVIK_BENCH_CACHE
# (default /tmp/orvik-bench-charts). Extra arguments go to Google Benchmark,
# for example --benchmark_filter=Render.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build_dir=${ORVIK_BUILD_DIR:-build}
"$build_dir/orvik_bench" "$@"
