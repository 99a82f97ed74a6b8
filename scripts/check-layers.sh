#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when an include runs against the layers: util, words (the program's lines), config ->
# http -> service, warc -> run, archive -> fetch -> backup, album -> app. service and warc never include
# each other, nor do run and archive, nor backup and album; util, words and config include no
# other layer (words and config only util); the transport (http) and the web archive (warc) know
# nothing of the settings, the service or the program's lines.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [util]="util"
    [words]="util words"
    [config]="util config"
    [http]="util http"
    [service]="util words config http service"
    [warc]="util http warc"
    [run]="util words config http service warc run"
    [archive]="util words config http service warc archive"
    [fetch]="util words config http service warc run archive fetch"
    [backup]="util words config http service warc run archive fetch backup"
    [album]="util words config http service warc run archive fetch album"
    [app]="util words config http service warc run archive fetch backup album app"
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
