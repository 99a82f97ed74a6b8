#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, builds, starts the sample service with a generated blog, runs a full backup and
# then an incremental one, and says where the files are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh demo
# Only what the demo runs: the command line and the sample service, not the tests or the window.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DKORVELIN_BUILD_TESTS=OFF
cmake --build build --target korvelin-cli korvelin-sample-service

out="$root/demo-out"
rm -rf "$out" && mkdir -p "$out"
source scripts/sample-service.sh
trap '[ -z "${service:-}" ] || kill "$service" 2>/dev/null || true' EXIT
start_sample_service build/tools/sample-service/korvelin-sample-service "$out/service.log" \
    --generate demo:500:40 --latency-ms 10

cli=(build/app/cli/korvelin-cli --dir "$out" --blog-host "$host" --photo-host "$host" --jobs 16)
echo "== full backup of 'demo' (500 articles)"
"${cli[@]}" backup demo | tail -n 3
echo "== incremental backup (nothing new: one request)"
"${cli[@]}" backup demo
echo "== default album (40 pictures)"
"${cli[@]}" album demo | tail -n 1
echo
echo "Articles:    $out/demo/html/ ($(ls "$out/demo/html" | wc -l) pages)"
echo "Index page:  $out/demo/demo.html"
echo "Contents:    $out/demo/contents page.html"
echo "Pictures:    $out/demo/pic/"
echo "Resume file: $out/config.ini"
