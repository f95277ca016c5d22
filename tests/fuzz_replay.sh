#!/bin/sh
# Replays the fuzz targets' regression files and the seed charts through
# the targets, outside the fuzzer: what once crashed must stay fixed, and
# the seeds must open and draw. Arguments: the build folder and the source
# folder.
set -eu
build="$1"
source="$2"
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
"$build/orvik_fuzz_seeds" "$seeds" >/dev/null
cp "$source"/samples/*.CAP "$seeds/"
"$build/header_fuzzer_replay" "$seeds" "$source/fuzz/regressions"
# A file that takes memory out of proportion fails here as under the fuzzer.
"$build/full_open_fuzzer_replay" --rss-limit-mb 1024 "$seeds" "$source/fuzz/regressions"
"$build/fault_fuzzer_replay" --rss-limit-mb 1024 "$seeds" "$source/fuzz/regressions"
# The writer round trip takes any bytes as its parameters.
head -c 4096 /dev/urandom > "$seeds/random-parameters"
"$build/writer_roundtrip_fuzzer_replay" "$seeds/random-parameters" "$source/fuzz/regressions"
# The commands' own code (scan reports, export, tiles) on the same files.
"$build/command_fuzzer_replay" --rss-limit-mb 1024 "$seeds" "$source/fuzz/regressions"
