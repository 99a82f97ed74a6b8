#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang and runs each for SECONDS (default 60).
#   bash fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in gbk urls content pics ini html; do
    mkdir -p "$work/$target"
    cp fuzz/corpus/$target/* "$work/$target/"
    log="$work/$target.log"
    if ! build-fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 -max_len=4096 \
        -artifact_prefix="$work/$target-" "$work/$target" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz_$target: CRASH (input kept in $work, copied to build-fuzz/)"
        cp "$work/$target-"* build-fuzz/ 2>/dev/null || true
        exit 1
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    echo "fuzz_$target: $runs executions in ${seconds}s, no crash"
done
