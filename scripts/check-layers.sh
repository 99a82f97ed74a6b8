#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when an include runs against the layers: util, config -> page -> run, archive -> backup,
# album -> app. run and archive never include each other, nor do backup and album; util and
# config include no other layer.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [util]="util"
    [config]="util config"
    [page]="util config page"
    [run]="util config page run"
    [archive]="util config page archive"
    [backup]="util config page run archive backup"
    [album]="util config page run archive album"
    [app]="util config page run archive backup album app"
)

status=0
for layer in "${!allowed[@]}"; do
    [ -d "$layer" ] || continue
    while IFS= read -r hit; do
        file=${hit%%:*}
        target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$hit")
        [ -n "${allowed[$target]+x}" ] || continue  # not a project layer (e.g. a local header)
        if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
            echo "layer violation: $file includes $target/ (${layer}/ may include: ${allowed[$layer]})"
            status=1
        fi
    done < <(grep -rHE '^#include "[^/"]+/' "$layer" --include='*.h' --include='*.cpp' || true)
done
[ "$status" -eq 0 ] && echo "layers: every include runs one way"
exit "$status"
