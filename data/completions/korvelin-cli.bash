# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for korvelin-cli

_korvelin_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local switches="-h --help -V --version -q --quiet -v --verbose --refresh --with-pictures
        --warc --wacz --repair"
    local valued="--dir --config --blog-host --photo-host --jobs --timeout --retries
        --retry-delay --retry-after-cap --max-time --refusal-timeout --lookahead --list-page-size
        --max-list-pages --max-articles --max-page-size --max-picture-size --max-rate
        --user-agent -i --input-file --shard"
    COMPREPLY=()

    case $prev in
        --dir)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        --config | -i | --input-file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        --blog-host | --photo-host)
            compopt -o nospace 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -W "http:// https://" -- "$cur")
            return ;;
    esac
    # Any other option that takes a value: a number, nothing to offer.
    [[ " ${valued//$'\n'/ } " == *" $prev "* ]] && return

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$switches $valued" -- "$cur")
        return
    fi
    # The command is the first word that is neither an option nor an option's value.
    local i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ " ${valued//$'\n'/ } " == *" $word "* ]]; then
            ((i++))
        elif [[ $word != -* ]]; then
            return  # the command is there; the user names are the user's to type
        fi
    done
    mapfile -t COMPREPLY < <(compgen -W "backup album verify" -- "$cur")
}

complete -F _korvelin_cli korvelin-cli
