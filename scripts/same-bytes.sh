#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a fixed set of commands against the sample service and keeps, in a form that compares
# byte for byte, everything they wrote and said: so that a change meant to leave behaviour alone
# can be shown to. Run it with the build before the change and the build after, then diff -r the
# two output folders.
#
#   bash scripts/same-bytes.sh KORVELIN_CLI SAMPLE_SERVICE OUT [PORT]
#
# What depends on the clock (start times, record ids, dates, digests over them) is masked; log
# lines and WARC records are sorted, since downloads finish in any order; list pages fetched
# ahead past the end of a blog (how many depends on timing) are left out.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 KORVELIN_CLI SAMPLE_SERVICE OUT [PORT]" >&2; exit 2; }
cli=$(realpath "$1")
service_bin=$(realpath "$2")
out=$3
port=${4:-18451}
host="http://127.0.0.1:$port"
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$out"
mkdir -p "$out/raw" "$out/work"
out=$(realpath "$out")

# alpha: 120 articles of 2 pictures each and a 12-picture album; beta: 30 articles.
"$service_bin" --port "$port" --page-size 20 --album-page-size 5 \
    --generate alpha:120:12:2 --generate beta:30 >"$out/raw/service.log" 2>&1 &
service=$!
trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true' EXIT
for _ in $(seq 300); do grep -q listening "$out/raw/service.log" && break; sleep 0.1; done
grep -q listening "$out/raw/service.log" || { echo "same-bytes: no service" >&2; exit 1; }

common=(--blog-host "$host" --photo-host "$host")
# step NAME DIR ARGS...: runs korvelin-cli in DIR, keeping its output and exit code.
step() {
    local name=$1 dir=$2
    shift 2
    mkdir -p "$dir"
    local rc=0
    (cd "$dir" && "$cli" --dir . "${common[@]}" "$@" >"$out/raw/$name.stdout" \
        2>"$out/raw/$name.stderr") || rc=$?
    echo "$rc" >"$out/raw/$name.exit"
}

one="$out/work/one"
both="$out/work/both"
step 1-backup-warc-pictures "$one" --jobs 4 --warc --with-pictures backup alpha
step 2-backup-two-blogs "$both" --jobs 4 --warc backup alpha beta
sleep 1.1  # the album's web archive is named after a second of its own
step 3-album "$one" --jobs 4 --warc album alpha
step 4-verify "$one" verify alpha
# Damage: one page gone and one line of the record gone.
rm -f "$(find "$one/alpha/html" -maxdepth 1 -name '*.html' | sort | sed -n 7p)"
sed -i '12d' "$one/alpha/saved.tsv"
step 5-verify-repair "$one" --jobs 4 verify --repair alpha
step 6-verify-after "$one" verify alpha

python3 "$here/same-bytes-normalise.py" "$out/raw" "$out/work" "$out/compare"
echo "same-bytes: $out/compare"
