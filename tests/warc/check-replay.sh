#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Backs up a sample blog with --wacz, stops the service and replays an article from the archive
# alone, then from its WACZ package alone, in ReplayWeb.page (npm pack into CACHE_DIR on first
# use) in headless Chromium. Exits 77 (skipped) when node, npm, chromium or chromedriver are
# missing or the package cannot be had.
#   check-replay.sh CACHE_DIR SAMPLE_SERVICE KORVELIN_CLI
set -euo pipefail
readonly SKIP=77 VERSION=2.5.3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/sample-service.sh"
[ $# -eq 3 ] || { echo "usage: $0 CACHE_DIR SAMPLE_SERVICE KORVELIN_CLI" >&2; exit 2; }
cache=$1 service_program=$2 cli=$3

for tool in node npm chromium chromedriver; do
    command -v "$tool" >/dev/null || {
        echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
        exit $SKIP
    }
done

# The player's two bundles are all replay needs; the package's dependencies are not installed.
player=$cache/replaywebpage-$VERSION
mkdir -p "$cache"
exec 9>"$cache/.install.lock"
flock 9
if [ ! -f "$player/sw.js" ] || [ ! -f "$player/ui.js" ]; then
    rm -rf "$player" && mkdir -p "$player"
    if ! (cd "$player" && npm pack --silent "replaywebpage@$VERSION" >pack.log 2>&1 &&
        tar xzf "replaywebpage-$VERSION.tgz" --strip-components=1 package/ui.js package/sw.js); then
        cat "$player/pack.log" 2>/dev/null || true
        rm -rf "$player"
        echo "skipped: replaywebpage $VERSION could not be had from the npm registry"
        exit $SKIP
    fi
fi
exec 9>&-

work=$(mktemp -d)
service=
cleanup() {
    [ -z "$service" ] || kill "$service" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_sample_service "$service_program" "$work/service.log" --generate alice:3
"$cli" backup alice --dir "$work" --blog-host "$host" --photo-host "$host" --wacz -q
# From here on only the archive can show the page.
kill "$service" && wait "$service" 2>/dev/null || true
service=

# The newest article: its address and its title as the service's page has it.
IFS=$'\t' read -r _ address _ numbered < <(grep -v '^#' "$work/alice/saved.tsv" | head -n 1)
title=${numbered#* }
for archive in "$work"/alice/warc/*.warc.gz "$work"/alice/warc/*.wacz; do
    node "$here/check-replay.mjs" "$player" "$archive" "$address" "$title"
done
