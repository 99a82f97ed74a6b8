#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The completions offer every option korvelin-cli --help lists and the three commands; each file
# is valid for its shell (zsh and fish when installed), and bash completes a command and options.
# Usage: check-completions.sh PATH-TO-korvelin-cli
set -euo pipefail
cli=$1
dir="$(dirname "$0")/../data/completions"
status=0

options=$(LC_ALL=C.UTF-8 LANGUAGE='' "$cli" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u)
[ -n "$options" ] || { echo "no options in --help"; exit 1; }
for file in korvelin-cli.bash _korvelin-cli korvelin-cli.fish; do
    for option in $options; do
        name=${option#--}
        # fish names long options without their dashes: -l name
        if ! grep -qE -- "(--|-l )${name}([^a-z-]|$)" "$dir/$file"; then
            echo "$file: $option is missing"
            status=1
        fi
    done
    for command in backup album verify; do
        grep -qw "$command" "$dir/$file" || { echo "$file: command $command is missing"; status=1; }
    done
done

bash -n "$dir/korvelin-cli.bash"
if command -v zsh >/dev/null; then zsh -n "$dir/_korvelin-cli"; else echo "zsh not installed: its syntax is not checked"; fi
if command -v fish >/dev/null; then fish -n "$dir/korvelin-cli.fish"; else echo "fish not installed: its syntax is not checked"; fi

# bash: what a user gets after typing these words.
# shellcheck source=/dev/null
source "$dir/korvelin-cli.bash"
complete_line() {
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _korvelin_cli
    echo "${COMPREPLY[*]}"
}
expect() {
    local got
    got=$(complete_line "$1")
    [ "$got" = "$2" ] || { echo "bash: '$1' completes to '$got', expected '$2'"; status=1; }
}
expect "korvelin-cli ba" "backup"
expect "korvelin-cli --jobs 4 " "backup album verify"
expect "korvelin-cli backup al" ""
expect "korvelin-cli --with-p" "--with-pictures"
[ "$status" -eq 0 ] && echo "completions: every option and command, in bash, zsh and fish"
exit "$status"
