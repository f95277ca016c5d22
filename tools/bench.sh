#!/usr/bin/env bash
# Sets everything up and runs the benchmarks (not part of the tests).
#   bash tools/bench.sh              default run: charts of 2000×1500,
#                                    10000×8000 and 20000×16000 pixels
#   bash tools/bench.sh --quick      the two small sizes, fewer runs
#   bash tools/bench.sh --full       more runs of each case
#   bash tools/bench.sh --out FILE   also writes the table to FILE
#   bash tools/bench.sh --micro ...  Google Benchmark cases of Orvik alone;
#                                    the rest goes to Google Benchmark
# One table compares Orvik with GDAL (when libgdal-dev is installed) and with
# the machine's floor. The benchmark charts are made once and kept in
# $ORVIK_BENCH_CACHE (default: a folder in the temporary directory).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build_dir=${ORVIK_BUILD_DIR:-build}
if [ "${1:-}" = "--micro" ]; then
    shift
    exec "$build_dir/orvik_bench_micro" "$@"
fi
exec "$build_dir/orvik_bench" "$@"
