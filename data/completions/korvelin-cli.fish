# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for korvelin-cli

complete -c korvelin-cli -f
complete -c korvelin-cli -n __fish_use_subcommand -a backup -d 'Save the new articles of a blog'
complete -c korvelin-cli -n __fish_use_subcommand -a album -d 'Download the default photo album'
complete -c korvelin-cli -n __fish_use_subcommand -a verify -d 'Check a backup without a request'

complete -c korvelin-cli -s h -l help -d 'Print the help and exit'
complete -c korvelin-cli -s V -l version -d 'Print the version and the license, and exit'
complete -c korvelin-cli -s q -l quiet -d 'Print only failures and the summary'
complete -c korvelin-cli -s v -l verbose -d 'Also print each request, each retry and the settings'
complete -c korvelin-cli -l dir -x -a '(__fish_complete_directories)' -d 'Folder for the backups and their settings'
complete -c korvelin-cli -l config -r -F -d "Settings file read over DIR/korvelin.ini and the user's file"
complete -c korvelin-cli -l refresh -n '__fish_seen_subcommand_from album' -d 'Download every picture again'
complete -c korvelin-cli -l with-pictures -n '__fish_seen_subcommand_from backup verify' -d 'Keep the pictures inside articles'
complete -c korvelin-cli -l warc -n '__fish_seen_subcommand_from backup album' -d 'Keep every request and answer in a web archive file'
complete -c korvelin-cli -l wacz -n '__fish_seen_subcommand_from backup album' -d 'Keep the web archive and package it as a WACZ file'
complete -c korvelin-cli -l repair -n '__fish_seen_subcommand_from verify' -d 'Fetch again what is missing or incomplete'
complete -c korvelin-cli -l blog-host -x -a 'http:// https://' -d 'Blog service address: scheme and host'
complete -c korvelin-cli -l photo-host -x -a 'http:// https://' -d 'Photo service address: scheme and host'
complete -c korvelin-cli -l jobs -x -d 'Downloads at once (1 to 64)'
complete -c korvelin-cli -l timeout -x -d 'Seconds to wait for a connection or for data'
complete -c korvelin-cli -l retries -x -d 'Further tries after a transient failure (0 to 20)'
complete -c korvelin-cli -l retry-delay -x -d 'Seconds before the first retry'
complete -c korvelin-cli -l retry-after-cap -x -d 'Longest Retry-After honoured, in seconds'
complete -c korvelin-cli -l max-time -x -d 'Longest one download may take, in seconds'
complete -c korvelin-cli -l refusal-timeout -x -d 'Seconds without a successful request before giving up'
complete -c korvelin-cli -l lookahead -x -d 'List pages fetched ahead of the walk (1 to 32)'
complete -c korvelin-cli -l max-list-pages -x -d 'Most list pages a backup reads'
complete -c korvelin-cli -l max-articles -x -d 'Most addresses one run takes in'
complete -c korvelin-cli -l max-page-size -x -d 'Largest list or article page, in MiB'
complete -c korvelin-cli -l max-picture-size -x -d 'Largest picture, in MiB'
