#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Korvelin needs.
#   install-deps.sh build          only what building the programs and their package needs
#   install-deps.sh demo           that and the sample service's library, for scripts/demo.sh
#   install-deps.sh [PACKAGE...]   everything: building, the tests, the demo, the screenshots
#                                  and the window, plus the packages named
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive

# The programs (-DBUILD_TESTING=OFF), their translations, man pages and Debian package.
build=(cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-tools-dev qt6-l10n-tools libcurl4-openssl-dev libicu-dev libncurses-dev
    zlib1g-dev libdeflate-dev libssl-dev libzip-dev help2man dpkg-dev)
# The tests with the sample service and the benchmark, the fuzzers, the package's checks, the
# contents page in a browser, Qt's own Chinese texts, the power-cut test's file systems, GNU
# parallel for the README's shard line, clang-format for the code's format.
tests=(libgtest-dev libcpp-httplib-dev
    clang libclang-rt-14-dev
    lintian appstream desktop-file-utils zsh fish qt6-translations-l10n
    python3 chromium chromium-driver fonts-wqy-microhei bsdutils
    xfsprogs e2fsprogs parallel clang-format-14)
# node and npm for the web archive checks (tests/warc: warcio and ReplayWeb.page, fetched from
# the npm registry on first use; chromium and chromium-driver replay); a node installed from
# elsewhere brings its own npm and conflicts with Debian's, so it is kept.
command -v npm >/dev/null || tests+=(nodejs npm)

if [ "${1:-}" = build ]; then
    packages=("${build[@]}")
elif [ "${1:-}" = demo ]; then
    packages=("${build[@]}" libcpp-httplib-dev)
else
    packages=("${build[@]}" "${tests[@]}" "$@")
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q -o DPkg::Lock::Timeout=300 "${packages[@]}"
