#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built manual pages read right under a UTF-8 locale: Chinese arrives as Chinese, not as
# "?"; every option and settings key the program's --help names is in its page; and the
# hand-written synopsis of korvelin-cli names every option that belongs to one command.
# Usage: check-man.sh PAGE.1.gz PROGRAM [PAGE.1.gz PROGRAM ...]
set -euo pipefail
status=0
while [ $# -ge 2 ]; do
    page=$1 program=$2
    shift 2
    name=$(basename "$page" .1.gz)
    text=$(LANG=C.UTF-8 LC_ALL=C.UTF-8 MANWIDTH=100 MANPAGER=cat man -l "$page" 2>&1)
    help=$(LC_ALL=C.UTF-8 LANGUAGE='' env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help)
    fail() {
        echo "$name: $*"
        status=1
    }
    grep -q '??' <<<"$text" && fail "text lost to '?': $(grep -m1 '??' <<<"$text")"
    # Whatever --help writes in Chinese the page shows as such.
    for word in $(grep -oP '\p{Han}+' <<<"$help" | sort -u); do
        grep -qF -- "$word" <<<"$text" || fail "'$word' from --help is missing"
    done
    for word in $(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | sort -u); do
        grep -qF -- "$word" <<<"$text" || fail "$word is missing"
    done
    # The keys: the first word of each line under the heading "Keys of ...:".
    keys=$(awk '/^Keys of /{on=1; next} on && /^  [A-Z]/{print $1} on && /^[^ ]/{on=0}' <<<"$help")
    [ -n "$keys" ] || fail "--help lists no settings keys"
    for key in $keys; do
        grep -qw -- "$key" <<<"$text" || fail "key $key is missing"
    done
    # An option whose help begins with a command ("backup, album: ...") goes in the synopsis.
    synopsis=$(awk '/^SYNOPSIS/{on=1; next} on && /^[A-Z]/{exit} on' <<<"$text")
    for option in $(grep -oE -- '^ +--[a-z-]+ +(backup|album|verify)[,:]' <<<"$help" |
        grep -oE -- '--[a-z-]+'); do
        grep -qF -- "$option" <<<"$synopsis" || fail "$option is missing from the synopsis"
    done
done
[ "$status" -eq 0 ] && echo "manual pages: UTF-8, every option and key, the synopsis"
exit "$status"
