#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a WARC with an independent reader: warcio from the npm registry, installed into
# CACHE_DIR on first use. Exits 77 (skipped) when node and npm are missing or warcio cannot be
# installed.
#   check-warc.sh CACHE_DIR WARC [EXPECTED_TSV]
#   check-warc.sh CACHE_DIR --sample PROGRAM   (PROGRAM OUTDIR writes the WARC to check)
set -euo pipefail
readonly SKIP=77 WARCIO_VERSION=2.4.11
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 CACHE_DIR (WARC [EXPECTED_TSV] | --sample PROGRAM)" >&2; exit 2; }
cache=$1
shift

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "skipped: node and npm are not installed (scripts/install-deps.sh installs them)"
    exit $SKIP
fi
mkdir -p "$cache"
# Checks running side by side install once.
exec 9>"$cache/.install.lock"
flock 9
installed=$(node -p "require('$cache/node_modules/warcio/package.json').version" 2>/dev/null || true)
if [ "$installed" != "$WARCIO_VERSION" ]; then
    if ! npm install --prefix "$cache" --no-audit --no-fund "warcio@$WARCIO_VERSION" \
        >"$cache/npm-install.log" 2>&1; then
        cat "$cache/npm-install.log"
        echo "skipped: warcio $WARCIO_VERSION could not be installed from the npm registry"
        exit $SKIP
    fi
fi
exec 9>&-

if [ "$1" = --sample ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    warc=$("$2" "$work")
    expected=$work/expected.tsv
else
    warc=$1
    expected=${2:-}
fi
node "$here/check-warc.mjs" "$cache" "$warc" $expected
