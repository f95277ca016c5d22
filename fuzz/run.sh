#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them.
#   fuzz/run.sh                 build only
#   fuzz/run.sh TARGET SECONDS  run one target (header_fuzzer,
#                               full_open_fuzzer, fault_fuzzer,
#                               writer_roundtrip_fuzzer, command_fuzzer)
#   fuzz/run.sh all SECONDS     run the five, one after another
# Corpora grow in build-fuzz/corpus/TARGET; crashes land in
# build-fuzz/crashes/. Each run may take 1 GiB of resident memory (ASan's
# own included); the targets keep at most 64 MiB of decoded lines a chart,
# so a file that makes them take more is a finding. Needs clang and
# libclang-rt-14-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m "${ORVIK_FUZZ_BUILD:-build-fuzz}")
jobs=${ORVIK_FUZZ_JOBS:-1}  # ORVIK_BUILD_JOBS sets the build's parallelism
CC=clang CXX=clang++ cmake -S . -B "$build" -DORVIK_FUZZ=ON -DORVIK_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${ORVIK_BUILD_JOBS:-$(nproc)}" --target header_fuzzer full_open_fuzzer fault_fuzzer writer_roundtrip_fuzzer \
    command_fuzzer orvik_fuzz_seeds
[ $# -ge 2 ] || exit 0

seeds="$build/seeds"
mkdir -p "$seeds" "$build/crashes"
"$build/orvik_fuzz_seeds" "$seeds" >/dev/null
cp "$root"/samples/*.CAP "$seeds/" 2>/dev/null || true

run() {
    local target=$1 seconds=$2 corpus="$build/corpus/$1"
    mkdir -p "$corpus" "$build/logs/$target"
    local seed_dirs=("$seeds")
    [ "$target" = writer_roundtrip_fuzzer ] && seed_dirs=()
    # With several jobs libFuzzer writes fuzz-N.log into the current folder.
    cd "$build/logs/$target"
    "$build/fuzz/$target" "$corpus" "${seed_dirs[@]}" "$root/fuzz/regressions" \
        -dict="$root/fuzz/chart.dict" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=65536 \
        -timeout=20 -jobs="$jobs" -workers="$jobs" -artifact_prefix="$build/crashes/$target-" \
        -print_final_stats=1
    cd "$root"
}
if [ "$1" = all ]; then
    for t in header_fuzzer full_open_fuzzer fault_fuzzer writer_roundtrip_fuzzer command_fuzzer; do run "$t" "$2"; done
else
    run "$1" "$2"
fi
