#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a screenshot of the contents page a backup writes: docs/contents.png. Starts the sample
# service with pictures inside its articles, runs korvelin-cli backup --with-pictures into a
# temporary folder and opens the page in headless Chromium. Needs a build (scripts/test.sh or
# scripts/demo.sh) and chromium (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
port=18093
build/tools/sample-service/korvelin-sample-service --port $port --generate alice:24 \
    --article-pictures --page-size 10 >"$work/service.log" &
service=$!
trap 'kill $service 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do
    grep -q listening "$work/service.log" && break
    sleep 0.1
done
build/app/cli/korvelin-cli backup alice --dir "$work" --blog-host "http://127.0.0.1:$port" \
    --with-pictures -q
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile" --window-size=720,900 \
    --screenshot="$PWD/docs/contents.png" "file://$work/alice/contents%20page.html" 2>/dev/null
echo "docs/contents.png"
