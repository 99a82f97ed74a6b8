#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a screenshot of the contents page a backup writes: docs/contents.png. Starts the sample
# service with pictures inside its articles, runs korvelin-cli backup --with-pictures into a
# temporary folder and opens the page in headless Chromium. Needs a build (scripts/test.sh or
# scripts/demo.sh) and chromium (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
source scripts/sample-service.sh
trap '[ -z "${service:-}" ] || kill "$service" 2>/dev/null || true; rm -rf "$work"' EXIT
start_sample_service build/tools/sample-service/korvelin-sample-service "$work/service.log" \
    --generate alice:24 --article-pictures --page-size 10
build/app/cli/korvelin-cli backup alice --dir "$work" --blog-host "$host" \
    --with-pictures -q
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile" --window-size=720,900 \
    --screenshot="$PWD/docs/contents.png" "file://$work/alice/contents%20page.html" 2>/dev/null
echo "docs/contents.png"
